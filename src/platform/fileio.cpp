/*
 * Opens files by UTF-8 path and moves their contents to and from memory whole. Reading and writing
 * both open through fopen_utf8, which on Windows converts by way of path_of_utf8. A save keeps a
 * fixed order: folders, temporary file, write, flush, close, rename; a failure on the way stops it
 * before the rename. The reasons for failed C calls come from errno, so it is zeroed before they
 * start.
 */
#include "platform/fileio.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace korvel {

namespace fs = std::filesystem;

namespace {

// A call may fail without setting errno; EIO then stands in, since a code of 0 would read as
// success.
std::error_code last_error() { return std::error_code(errno ? errno : EIO, std::generic_category()); }

// A name no other writer (a second copy of the game in the same folder) picks at the same time.
uint64_t seed() {
  uint64_t s = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  try {
    s ^= (static_cast<uint64_t>(std::random_device{}()) << 32) ^ std::random_device{}();
  } catch (const std::exception&) {
    // The clock alone still tells two writers apart.
  }
  return s;
}

std::string temp_name_beside(const std::string& path) {
  // One per thread: the settings are written from their own worker thread.
  static thread_local std::mt19937_64 rng{seed()};
  // The suffix takes 1 + 16 + 4 = 21 characters and a terminator, within the 32.
  char suffix[32];
  std::snprintf(suffix, sizeof suffix, ".%016llx.tmp", static_cast<unsigned long long>(rng()));
  return path + suffix;
}

bool flush_to_disk(std::FILE* f) {
  // Must come first: it hands the C library's buffer to the system, and the call below then pushes
  // that to the disk.
  if (std::fflush(f) != 0) return false;
#ifdef _WIN32
  return ::_commit(_fileno(f)) == 0;
#else
  return fsync(fileno(f)) == 0;
#endif
}

}  // namespace

std::filesystem::path path_of_utf8(std::string_view utf8) { return fs::path(std::u8string(utf8.begin(), utf8.end())); }

std::string utf8_of_path(const std::filesystem::path& path) {
  std::u8string u = path.u8string();
  return std::string(u.begin(), u.end());
}

std::FILE* fopen_utf8(const std::string& path, const char* mode) {
  try {
#ifdef _WIN32
    std::wstring wide_mode;
    for (const char* m = mode; *m; ++m) wide_mode.push_back(static_cast<wchar_t>(static_cast<unsigned char>(*m)));
    return _wfopen(path_of_utf8(path).c_str(), wide_mode.c_str());
#else
    return std::fopen(path.c_str(), mode);
#endif
  } catch (const std::exception&) {
    // A failed conversion throws without setting errno, which callers read after a null.
    errno = EINVAL;
    return nullptr;
  }
}

bool path_exists_utf8(const std::string& path) {
  try {
    std::error_code ec;
    return fs::exists(path_of_utf8(path), ec);
  } catch (const std::exception&) {
    return false;
  }
}

std::optional<std::string> read_file_bytes(const std::string& path, std::size_t max_bytes, std::error_code& ec) {
  ec.clear();
  errno = 0;
  std::FILE* f = fopen_utf8(path, "rb");
  if (!f) {
    ec = last_error();
    return std::nullopt;
  }
  std::string out;
  char buf[16384];
  for (;;) {
    std::size_t n = std::fread(buf, 1, sizeof buf, f);
    // Tested before appending, so a file of exactly max_bytes passes and one byte more is refused.
    if (out.size() + n > max_bytes) {
      ec = std::make_error_code(std::errc::file_too_large);
      break;
    }
    out.append(buf, n);
    // A short read is the end or an error, and ferror tells which. A file of exactly 16384 bytes
    // needs a second read, which brings 0.
    if (n < sizeof buf) {
      if (std::ferror(f)) ec = last_error();
      break;
    }
  }
  std::fclose(f);
  if (ec) return std::nullopt;
  return out;
}

bool write_file_replacing(const std::string& path, std::string_view bytes, std::error_code& ec) {
  ec.clear();
  fs::path target;
  try {
    target = path_of_utf8(path);
  } catch (const std::exception&) {
    ec = std::make_error_code(std::errc::invalid_argument);
    return false;
  }
  if (target.has_parent_path()) {
    fs::create_directories(target.parent_path(), ec);
    if (ec) return false;
  }
  const std::string temp = temp_name_beside(path);
  errno = 0;
  std::FILE* f = fopen_utf8(temp, "wb");
  if (!f) {
    ec = last_error();
    return false;
  }
  if (std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || !flush_to_disk(f)) ec = last_error();
  // Closed even after a failed write, before the rename or removal; the first error is the one
  // kept.
  if (std::fclose(f) != 0 && !ec) ec = last_error();
  const fs::path temp_path = path_of_utf8(temp);  // converts, as the target did
  if (!ec) fs::rename(temp_path, target, ec);
  if (!ec) return true;
  // A separate code, so the clean-up cannot overwrite the reason in ec.
  std::error_code ignored;
  fs::remove(temp_path, ignored);
  return false;
}

}  // namespace korvel
