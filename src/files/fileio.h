// Whole-file reads and writes for the game's own small files.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

// The whole file, or nothing (with the reason in `ec`) when it cannot be opened or read, or is larger
// than `max_bytes` (EFBIG).
std::optional<std::string> read_file_bytes(const std::string& path, std::size_t max_bytes, std::error_code& ec);

// Replaces the file with `bytes`: they go to a fresh file beside it, which is flushed to the disk and
// then renamed over the old one, so a write broken off (full disk, crash, power loss) leaves the old
// file whole. Creates missing folders. Returns false (with the reason in `ec`) and leaves no stray
// file behind when anything fails. Never throws.
bool write_file_replacing(const std::string& path, std::string_view bytes, std::error_code& ec);
