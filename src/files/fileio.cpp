/*
 * Moves whole files between disk and memory through C stdio and turns errno into error codes. A
 * read gathers chunks until a short one and gives back nothing on failure. A write fills a
 * randomly named file beside the target, flushes and closes it, then renames it; the rename comes
 * last so the target's name never stands for half-written bytes.
 */
#include "files/fileio.h"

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

namespace fs = std::filesystem;

namespace {

// A C call can fail without setting errno; EIO stands in then, since a zero code would read as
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
  char suffix[32];
  std::snprintf(suffix, sizeof suffix, ".%016llx.tmp", static_cast<unsigned long long>(rng()));
  return path + suffix;
}

bool flush_to_disk(std::FILE* f) {
  if (std::fflush(f) != 0) return false;
#ifdef _WIN32
  return _commit(_fileno(f)) == 0;
#else
  return fsync(fileno(f)) == 0;
#endif
}

}  // namespace

std::optional<std::string> read_file_bytes(const std::string& path, std::size_t max_bytes, std::error_code& ec) {
  ec.clear();
  errno = 0;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    ec = last_error();
    return std::nullopt;
  }
  std::string out;
  char buf[16384];
  for (;;) {
    std::size_t n = std::fread(buf, 1, sizeof buf, f);
    // Tested before appending, so the result never outgrows the cap; a file of exactly max_bytes
    // still passes.
    if (out.size() + n > max_bytes) {
      ec = std::make_error_code(std::errc::file_too_large);
      break;
    }
    out.append(buf, n);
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
  fs::path target(path);
  if (target.has_parent_path()) {
    fs::create_directories(target.parent_path(), ec);
    if (ec) return false;
  }
  const std::string temp = temp_name_beside(path);
  errno = 0;
  std::FILE* f = std::fopen(temp.c_str(), "wb");
  if (!f) {
    ec = last_error();
    return false;
  }
  if (std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || !flush_to_disk(f)) ec = last_error();
  // Closed even after a failed write, and before the rename, which Windows may refuse for an open
  // file; the first error is kept.
  if (std::fclose(f) != 0 && !ec) ec = last_error();
  if (!ec) fs::rename(temp, target, ec);
  if (!ec) return true;
  // A separate code, so the clean-up cannot overwrite the reason in ec.
  std::error_code ignored;
  fs::remove(temp, ignored);
  return false;
}
