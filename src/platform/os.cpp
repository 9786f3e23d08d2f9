#include "platform/os.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <system_error>

#include "platform/fileio.h"

namespace korvel {

namespace os {

namespace {

// Any thread of the game may ask the system, while a test swaps the Os in use from its own thread:
// the pointer is atomic so that a reader never sees half of a swap.
std::atomic<Os*> g_installed{nullptr};

Os& real() {
  static SystemOs instance;
  return instance;
}

}  // namespace

bool SystemOs::folder_writable(const std::string& dir) {
  if (dir.empty()) return false;
  // Asked at every save: the answer for a folder is kept for the run, so that only the first one costs
  // a file made and removed (with a virus scanner looking on, that is not free).
  static std::mutex mutex;
  static std::map<std::string, bool> known;
  {
    std::lock_guard<std::mutex> lock(mutex);
    auto it = known.find(dir);
    if (it != known.end()) return it->second;
  }
  // A name no one else uses: the time in nanoseconds and the address of a local.
  int here = 0;
  const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  const std::string name = ".korvel-write-test-" + std::to_string(stamp) + "-" +
                           std::to_string(reinterpret_cast<std::uintptr_t>(&here) & 0xFFFFFF);
  const std::filesystem::path probe = path_of_utf8(dir) / name;
  std::FILE* f = fopen_utf8(utf8_of_path(probe), "wb");
  if (!f) {
    // A folder that is not there yet may be made later; only a refusal of a folder that is there is kept.
    std::error_code there;
    if (std::filesystem::is_directory(path_of_utf8(dir), there)) {
      std::lock_guard<std::mutex> lock(mutex);
      known[dir] = false;
    }
    return false;
  }
  const bool written = std::fputc('k', f) != EOF;
  const bool closed = std::fclose(f) == 0;
  std::error_code ec;
  std::filesystem::remove(probe, ec);
  std::lock_guard<std::mutex> lock(mutex);
  known[dir] = written && closed;
  return written && closed;
}

Os& get() {
  Os* installed = g_installed.load(std::memory_order_acquire);
  return installed ? *installed : real();
}

Os* set(Os* os) { return g_installed.exchange(os, std::memory_order_acq_rel); }

void bring_to_front(void* native_window_handle) { get().bring_to_front(native_window_handle); }
std::string executable_path() { return get().executable_path(); }
bool is_windows() { return get().is_windows(); }
int message_box(const std::string& title, const std::string& text, unsigned flags) {
  return get().message_box(title, text, flags);
}
void allow_set_foreground_any() { get().allow_set_foreground_any(); }
bool spawn_process(const SpawnRequest& request) { return get().spawn_process(request); }
bool copy_file_with_times(const std::string& from, const std::string& to) {
  return get().copy_file_with_times(from, to);
}
bool remove_file(const std::string& path) { return get().remove_file(path); }
bool file_exists(const std::string& path) { return get().file_exists(path); }
std::string full_path(const std::string& path) { return get().full_path(path); }
void sleep_ms(int ms) { get().sleep_ms(ms); }
std::optional<std::string> get_env(const std::string& name) { return get().get_env(name); }
void unset_env(const std::string& name) { get().unset_env(name); }
std::vector<std::string> environment_with(const std::vector<std::pair<std::string, std::string>>& overrides) {
  return get().environment_with(overrides);
}
SystemInfo system_info() { return get().system_info(); }
std::string user_folder(UserFolder which) { return get().user_folder(which); }
bool folder_writable(const std::string& dir) { return get().folder_writable(dir); }
std::optional<std::tm> local_time() { return get().local_time(); }

namespace {
// The flags found before the shortcut was switched off; -1 while nothing is switched off. One word, so
// that the crash path, which may run on any thread, reads it whole.
std::atomic<long long> g_sticky_before{-1};
}  // namespace

void quiet_sticky_keys_shortcut() {
  if (g_sticky_before.load() >= 0) return;
  Os& sys = get();
  std::optional<unsigned long> flags = sys.sticky_keys_flags();
  if (!flags) return;
  // A player who has Sticky Keys on uses the shortcut to turn them off again: theirs to keep.
  if ((*flags & kSkfStickyKeysOn) || !(*flags & kSkfHotkeyActive)) return;
  if (sys.set_sticky_keys_flags(*flags & ~kSkfHotkeyActive)) g_sticky_before.store(static_cast<long long>(*flags));
}

void restore_sticky_keys_shortcut() {
  const long long before = g_sticky_before.exchange(-1);
  if (before < 0) return;
  get().set_sticky_keys_flags(static_cast<unsigned long>(before));
}

void forget_sticky_keys_shortcut() { g_sticky_before.store(-1); }

}  // namespace os

}  // namespace korvel
