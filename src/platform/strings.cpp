/*
 * Trims text in two ways. One searches for the bytes of a given set; trim_blanks instead walks the
 * text from the front, decoding with utf8_sequence_at and testing code points with
 * is_unicode_blank, since a Unicode blank may take several bytes.
 */
#include "platform/strings.h"

namespace korvel {

// The result points into the memory behind text and is valid only as long as that is.
std::string_view trim_chars_view(std::string_view text, std::string_view chars) {
  const std::size_t b = text.find_first_not_of(chars);
  if (b == std::string_view::npos) return {};
  return text.substr(b, text.find_last_not_of(chars) - b + 1);
}

std::string trim_chars(std::string_view text, std::string_view chars) {
  return std::string(trim_chars_view(text, chars));
}

std::string trim_ascii_blanks(std::string_view text) { return trim_chars(text, kAsciiBlanks); }

// i must lie inside s, as its byte is read unchecked; cp is left alone when the result is 0.
std::size_t utf8_sequence_at(std::string_view s, std::size_t i, char32_t* cp) {
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = b(i);
  if (c < 0x80) {
    if (cp) *cp = c;
    return 1;
  }
  std::size_t len;
  unsigned char lo = 0x80, hi = 0xBF;  // the allowed range of the second byte
  if (c >= 0xC2 && c <= 0xDF) {
    len = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    len = 3;
    if (c == 0xE0) lo = 0xA0;  // no overlong forms
    if (c == 0xED) hi = 0x9F;  // no surrogates
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4;
    if (c == 0xF0) lo = 0x90;  // no overlong forms
    if (c == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
  } else {
    return 0;
  }
  // Must come before the later bytes are read, or a cut-off sequence would be read past its end.
  if (s.size() - i < len) return 0;
  if (b(i + 1) < lo || b(i + 1) > hi) return 0;
  for (std::size_t k = 2; k < len; ++k)
    if ((b(i + k) & 0xC0) != 0x80) return 0;
  if (cp) {
    // The mask drops the length bits of the first byte: for E2 82 AC len is 3, the mask is 0x0F,
    // and v goes 0x2, 0x82, 0x20AC.
    char32_t v = c & (0xFF >> (len + 1));
    for (std::size_t k = 1; k < len; ++k) v = (v << 6) | (b(i + k) & 0x3F);
    *cp = v;
  }
  return len;
}

bool is_unicode_blank(char32_t cp) {
  return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
         (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F || cp == 0x205F || cp == 0x3000;
}

std::string trim_blanks(std::string_view text) {
  std::size_t begin = 0, end = 0;  // the first and one past the last byte that is not blank
  bool seen = false;
  for (std::size_t i = 0; i < text.size();) {
    char32_t cp = 0;
    std::size_t n = utf8_sequence_at(text, i, &cp);
    if (n == 0) {  // a stray byte is never blank
      n = 1;
      cp = 0xFFFD;
    }
    if (!is_unicode_blank(cp)) {
      if (!seen) begin = i;
      seen = true;
      // Moves only past non-blank characters, so inner blanks are kept and trailing ones fall
      // outside.
      end = i + n;
    }
    i += n;
  }
  return seen ? std::string(text.substr(begin, end - begin)) : std::string();
}

}  // namespace korvel
