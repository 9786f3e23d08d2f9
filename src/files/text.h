// Reading the game's hand-written text files (language and menu files). Editors save them in UTF-8 or
// in one of the two Central European single-byte encodings; every text comes out as UTF-8.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace korvel {

// Files larger than this are refused: no language or menu file comes near it.
inline constexpr std::size_t kMaxTextFileBytes = 16u << 20;

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool is_valid_utf8(std::string_view bytes);

// The bytes as UTF-8 text: kept when they are valid UTF-8, else read as Windows-1250, else (when they
// hold a byte Windows-1250 leaves undefined) as ISO-8859-2, which takes every byte.
std::string decode_text(std::string_view bytes);

// Splits at LF, CR LF or a lone CR, dropping the line ends. A line end at the very end adds no line.
std::vector<std::string> split_lines(std::string_view text);

// decode_text, then split_lines.
std::vector<std::string> decode_text_lines(std::string_view bytes);

// The lines of a text file. Throws std::system_error when the file cannot be opened or read.
std::vector<std::string> _read_text_lines(const std::string& path);

// Rewrites the file as UTF-8 without a byte-order mark: the lines joined by LF, no line end after the
// last. Creates the folder if needed. Never fails: an error leaves the file as it was.
void _normalize_to_utf8(const std::string& path, const std::vector<std::string>& lines);

// ASCII letters in lower case; everything else unchanged.
std::string ascii_lower(std::string text);

// Every occurrence of `from` (not empty) replaced by `to`, scanning left to right.
std::string replace_all(std::string text, std::string_view from, std::string_view to);

}  // namespace korvel
