/*
 * Turns text files of uncertain encoding into UTF-8 lines and writes them back. Reading goes from
 * bytes through decode_text, which settles on one encoding for the whole text, to split_lines; a
 * failed read becomes an exception. _normalize_to_utf8 joins such lines again and writes only when
 * the file differs.
 */
#include "files/text.h"

#include <system_error>

#include "files/codepages.h"
#include "platform/fileio.h"
#include "platform/strings.h"

namespace korvel {

namespace {

// Covers code points up to U+FFFF, three bytes at most. U+0105 takes the middle branch: 0x105 >> 6
// is 4, giving C4, and the low six bits give 85.
void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    std::size_t n = utf8_sequence_at(bytes, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::string decode_text(std::string_view bytes) {
  if (is_valid_utf8(bytes)) return std::string(bytes);
  // One undefined byte moves the whole text to ISO-8859-2, not just that byte. NUL is excepted
  // because 0 is also its proper value.
  bool cp1250 = true;
  for (char ch : bytes)
    if (cp1250_to_unicode(static_cast<uint8_t>(ch)) == 0 && ch != '\0') {
      cp1250 = false;
      break;
    }
  std::string out;
  out.reserve(bytes.size() * 2);
  for (char ch : bytes) {
    const auto byte = static_cast<uint8_t>(ch);
    append_utf8(out, cp1250 ? cp1250_to_unicode(byte) : iso8859_2_to_unicode(byte));
  }
  return out;
}

std::vector<std::string> split_lines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\n' && text[i] != '\r') continue;
    lines.emplace_back(text.substr(start, i - start));
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.emplace_back(text.substr(start));
  return lines;
}

std::vector<std::string> decode_text_lines(std::string_view bytes) { return split_lines(decode_text(bytes)); }

std::vector<std::string> _read_text_lines(const std::string& path) {
  std::error_code ec;
  auto bytes = read_file_bytes(path, kMaxTextFileBytes, ec);
  if (!bytes) throw std::system_error(ec, path);
  return decode_text_lines(*bytes);
}

void _normalize_to_utf8(const std::string& path, const std::vector<std::string>& lines) {
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i) text += '\n';
    text += lines[i];
  }
  // Once rewritten, a file already holds these bytes: it is left alone, so opening a menu writes
  // nothing, and a folder the game may not write (Program Files, a read-only share) costs nothing.
  std::error_code ignored;
  // The limit ends the read early for a file too long to match; a failed read counts as different
  // and leads to the write.
  const auto current = read_file_bytes(path, text.size() + 1, ignored);
  if (current && *current == text) return;
  write_file_replacing(path, text, ignored);
}

std::string ascii_lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

std::string replace_all(std::string text, std::string_view from, std::string_view to) {
  // An empty pattern would match at pos forever without moving on.
  if (from.empty()) return text;
  std::string out;
  std::size_t pos = 0;
  // The search resumes behind the match in the source, so inserted text is not searched again: aaa
  // with aa replaced by b gives ba.
  for (std::size_t hit; (hit = text.find(from, pos)) != std::string::npos; pos = hit + from.size()) {
    out.append(text, pos, hit - pos);
    out.append(to);
  }
  out.append(text, pos);
  return out;
}

}  // namespace korvel
