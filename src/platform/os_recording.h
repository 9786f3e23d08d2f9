// A recording operating system for tests: every box, start, copy, existence check, removal, wait and
// request for the foreground is written down, and the answers come from the test's script. Starts and
// copies go no further than the record (they would reach outside the test's folder); existence checks
// and removals, once recorded, go to the disk, so that a test can watch a real file go. Anything not
// listed here (paths, the environment) is the real system's.
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/os.h"

namespace korvel {

namespace os {

class RecordingOs : public SystemOs {
 public:
  struct Box {
    std::string title, text;
    unsigned flags;
  };

  // ---- the script ----
  bool windows = false;
  std::string executable;        // what executable_path answers; empty: the system cannot tell
  std::vector<int> box_answers;  // what the boxes return, in order; 0 once they run out (no box shown)
  // The first this many of each fail. Counted on the record, so that clearing it starts them again.
  int copy_failures = 0;
  int spawn_failures = 0;
  int remove_failures = 0;
  SystemInfo system;
  std::string roaming_folder, local_folder;  // what user_folder answers
  std::vector<std::string> read_only;        // folders that cannot be written; others ask the disk
  std::optional<std::tm> time;               // the local time; absent: the clock cannot be read
  std::optional<unsigned long> sticky;       // Sticky Keys' flags; absent: they cannot be read
  bool sticky_settable = true;               // whether setting them succeeds

  // ---- the record ----
  std::vector<Box> boxes;
  std::vector<SpawnRequest> spawns;
  std::vector<std::pair<std::string, std::string>> copies;  // from, to
  std::vector<std::string> checks;                          // existence checks
  std::vector<std::string> removals;
  std::vector<int> sleeps;
  int foreground_calls = 0;  // allow_set_foreground_any
  // The order of the calls that change something: "foreground", "copy", "spawn".
  std::vector<std::string> order;
  int raises = 0;                          // bring_to_front
  std::vector<unsigned long> sticky_sets;  // every setting of Sticky Keys' flags

  void bring_to_front(void* native_window_handle) override;
  std::string executable_path() override;
  bool is_windows() override;
  int message_box(const std::string& title, const std::string& text, unsigned flags) override;
  void allow_set_foreground_any() override;
  bool spawn_process(const SpawnRequest& request) override;
  bool copy_file_with_times(const std::string& from, const std::string& to) override;
  bool remove_file(const std::string& path) override;
  bool file_exists(const std::string& path) override;
  void sleep_ms(int ms) override;
  SystemInfo system_info() override;
  std::string user_folder(UserFolder which) override;
  bool folder_writable(const std::string& dir) override;
  std::optional<std::tm> local_time() override;
  std::optional<unsigned long> sticky_keys_flags() override;
  bool set_sticky_keys_flags(unsigned long flags) override;
};

}  // namespace os

}  // namespace korvel
