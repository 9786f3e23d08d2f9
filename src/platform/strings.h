// Small text helpers every floor may use: the length of a UTF-8 sequence, and the two kinds of trimming
// the game does. ASCII trimming is for machine text (settings lines, headers, device names, the peer's
// lines); the Unicode one is for what people wrote (language files, names typed in a dialog).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace korvel {

// The ASCII white space: space, tab, line feed, vertical tab, form feed, carriage return.
inline constexpr std::string_view kAsciiBlanks = " \t\n\v\f\r";

// The text without `chars` at either end.
std::string_view trim_chars_view(std::string_view text, std::string_view chars);
std::string trim_chars(std::string_view text, std::string_view chars);

// The text without ASCII white space (kAsciiBlanks) at either end.
std::string trim_ascii_blanks(std::string_view text);

// Length of the well-formed UTF-8 sequence at `i` (and its code point in `cp`), or 0 when it is not one.
std::size_t utf8_sequence_at(std::string_view s, std::size_t i, char32_t* cp = nullptr);

// White space in Unicode: the ASCII kind and the Unicode blanks, such as the no-break space.
bool is_unicode_blank(char32_t cp);

// The text without white space at either end (ASCII white space and the Unicode blanks, such as the
// no-break space). Expects UTF-8; a byte that is not part of a well-formed sequence is never blank.
std::string trim_blanks(std::string_view text);

}  // namespace korvel
