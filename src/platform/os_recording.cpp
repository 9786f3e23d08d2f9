/*
 * Stands in for the system in tests by noting calls and answering from fields the test fills in.
 * Calls that keep a list are noted before the outcome is decided, so failed attempts count too.
 * The scripted failures depend on this, since they compare a limit with the length of the list.
 */
#include "platform/os_recording.h"

namespace korvel {

namespace os {

void RecordingOs::bring_to_front(void*) { ++raises; }

std::string RecordingOs::executable_path() { return executable; }

bool RecordingOs::is_windows() { return windows; }

std::string RecordingOs::user_folder(UserFolder which) {
  return which == UserFolder::Roaming ? roaming_folder : local_folder;
}

bool RecordingOs::folder_writable(const std::string& dir) {
  // Compared as plain text, so another spelling of the same folder is not matched and goes to the
  // disk.
  for (const std::string& ro : read_only)
    if (ro == dir) return false;
  return SystemOs::folder_writable(dir);
}

int RecordingOs::message_box(const std::string& title, const std::string& text, unsigned flags) {
  boxes.push_back({title, text, flags});
  if (box_answers.empty()) return 0;
  int answer = box_answers.front();
  // Each answer serves one box.
  box_answers.erase(box_answers.begin());
  return answer;
}

void RecordingOs::allow_set_foreground_any() {
  ++foreground_calls;
  order.push_back("foreground");
}

bool RecordingOs::spawn_process(const SpawnRequest& request) {
  spawns.push_back(request);
  order.push_back("spawn");
  // With spawn_failures at 2, the first two starts fail and the third (3 > 2) succeeds.
  return static_cast<int>(spawns.size()) > spawn_failures;
}

bool RecordingOs::copy_file_with_times(const std::string& from, const std::string& to) {
  copies.emplace_back(from, to);
  order.push_back("copy");
  return static_cast<int>(copies.size()) > copy_failures;
}

bool RecordingOs::remove_file(const std::string& path) {
  removals.push_back(path);
  // A scripted failure leaves the file on the disk untouched.
  if (static_cast<int>(removals.size()) <= remove_failures) return false;
  return SystemOs::remove_file(path);
}

bool RecordingOs::file_exists(const std::string& path) {
  checks.push_back(path);
  return SystemOs::file_exists(path);
}

void RecordingOs::sleep_ms(int ms) { sleeps.push_back(ms); }

SystemInfo RecordingOs::system_info() { return system; }

std::optional<std::tm> RecordingOs::local_time() { return time; }

std::optional<unsigned long> RecordingOs::sticky_keys_flags() { return sticky; }

bool RecordingOs::set_sticky_keys_flags(unsigned long flags) {
  sticky_sets.push_back(flags);
  // A refused setting stays in the record, but the flags read back keep their old value.
  if (!sticky_settable) return false;
  sticky = flags;
  return true;
}

}  // namespace os

}  // namespace korvel
