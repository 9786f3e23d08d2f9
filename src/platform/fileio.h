// Whole-file reads and writes for the game's own small files.
#pragma once

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace korvel {

// The game keeps every path as UTF-8 text. Windows reads a narrow path (std::fopen, std::ifstream, a
// std::filesystem::path made from a std::string) in the ANSI code page, so a game unpacked under
// "C:\Users\Michał" would miss its own files: every path goes to the system through these.

// The path named by UTF-8 text. On Windows text that is not UTF-8 throws std::system_error.
std::filesystem::path path_of_utf8(std::string_view utf8);
// The UTF-8 text of a path.
std::string utf8_of_path(const std::filesystem::path& path);
// std::fopen for a UTF-8 path (_wfopen on Windows). Null, with errno set, when it cannot be opened.
std::FILE* fopen_utf8(const std::string& path, const char* mode);
// Whether something (file or folder) is there; false also when the system cannot tell. Never throws.
bool path_exists_utf8(const std::string& path);

// The whole file, or nothing (with the reason in `ec`) when it cannot be opened or read, or is larger
// than `max_bytes` (EFBIG).
std::optional<std::string> read_file_bytes(const std::string& path, std::size_t max_bytes, std::error_code& ec);

// Replaces the file with `bytes`: they go to a fresh file beside it, which is flushed to the disk and
// then renamed over the old one, so a write broken off (full disk, crash, power loss) leaves the old
// file whole. Creates missing folders. Returns false (with the reason in `ec`) and leaves no stray
// file behind when anything fails. Never throws.
bool write_file_replacing(const std::string& path, std::string_view bytes, std::error_code& ec);

}  // namespace korvel
