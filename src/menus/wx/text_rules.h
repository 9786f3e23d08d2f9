// Editing rules shared by the native dialog modules (win32_dialogs.cpp, wx_dialogs.cpp), header-only so
// that each module stays free of the game's code. They work on UTF-16 or UTF-32 code units alike.
#pragma once

#include <cstddef>
#include <string>

namespace korvel {

namespace text_rules {

// What a single-line answer (a host address, a port, a chat line) never holds: C0 controls and DEL.
// Ctrl+Backspace types DEL in a Windows edit field, and a pasted line brings its line end along.
template <typename Ch>
constexpr bool is_control(Ch c) {
  const auto u = static_cast<unsigned long>(c);
  return u < 0x20 || u == 0x7F;
}

template <typename Ch>
std::basic_string<Ch> without_controls(const std::basic_string<Ch>& s) {
  std::basic_string<Ch> out;
  out.reserve(s.size());
  for (Ch c : s)
    if (!is_control(c)) out.push_back(c);
  return out;
}

template <typename Ch>
constexpr bool is_blank(Ch c) {
  const auto u = static_cast<unsigned long>(c);
  return u == ' ' || u == '\t' || u == '\r' || u == '\n' || u == 0xA0 || u == 0x3000;
}

// Letters and digits of any script: ASCII ones, and everything beyond ASCII that is not a blank.
template <typename Ch>
constexpr bool is_word(Ch c) {
  const auto u = static_cast<unsigned long>(c);
  return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '_' ||
         (u >= 0x80 && !is_blank(c));
}

// Where Ctrl+Backspace at `caret` deletes back to: over the blanks before the caret, then over one word,
// or over one run of punctuation ("10.1.2.3" loses "3", then ".", as in a browser's field).
template <typename Ch>
std::size_t previous_word_start(const std::basic_string<Ch>& s, std::size_t caret) {
  std::size_t i = caret < s.size() ? caret : s.size();
  while (i > 0 && is_blank(s[i - 1])) --i;
  if (i == 0) return 0;
  const bool word = is_word(s[i - 1]);
  while (i > 0 && !is_blank(s[i - 1]) && is_word(s[i - 1]) == word) --i;
  return i;
}

}  // namespace text_rules

}  // namespace korvel
