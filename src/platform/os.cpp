#include "platform/os.h"

#include <atomic>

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
