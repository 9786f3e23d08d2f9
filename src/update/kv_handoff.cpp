// The hand-off run of a downloaded build, the two start-up steps of the game it starts, and the seams
// the updater reaches the system through. Nothing here touches the media layer: the hand-off runs
// before anything of the game exists.
#include <algorithm>
#include <filesystem>
#include <iostream>

#include "platform/fileio.h"
#include "korvel_build.h"
#include "update/kv_update.h"

namespace korvel {

namespace {

constexpr int kCopyTries = 40;
constexpr int kDeleteTries = 40;
constexpr int kRetryWaitMs = 250;
constexpr int kWaitAfterHandoffMs = 700;

std::string parent_folder(const std::string& path) {
  return utf8_of_path(path_of_utf8(path).parent_path());
}

struct Seams {
  UpdateServer server;
  UpdateOs os;
};

Seams defaults() {
  Seams s;
  s.server.server.host = build::kUpdateHost;
  s.server.public_key = build::kUpdatePublicKey;
  s.os.windows = os::is_windows();
  s.os.packaged = build::kPackaged;
  s.os.executable_path = os::executable_path;
  s.os.message_box = os::message_box;
  s.os.allow_set_foreground = os::allow_set_foreground_any;
  s.os.spawn = os::spawn_process;
  s.os.copy_file = os::copy_file_with_times;
  s.os.file_exists = os::file_exists;
  s.os.remove_file = os::remove_file;
  s.os.sleep_ms = os::sleep_ms;
  s.os.out = &std::cout;
  s.os.err = &std::cerr;
  return s;
}

Seams& seams() {
  static Seams s = defaults();
  return s;
}

}  // namespace

UpdateServer& update_server() { return seams().server; }
UpdateOs& update_os() { return seams().os; }
void reset_update_seams() { seams() = defaults(); }

int run_update_handoff(const std::vector<std::string>& args) {
  auto it = std::find(args.begin(), args.end(), "--apply-update");
  if (it == args.end() || std::next(it) == args.end()) return 0;
  UpdateOs& sys = update_os();
  try {
    const std::string own = sys.executable_path();
    if (own.empty()) return 0;
    const std::string target = os::full_path(*std::next(it));

    // The old game may still be ending and hold its file: try for about ten seconds.
    bool copied = false;
    for (int i = 0; i < kCopyTries && !copied; ++i) {
      copied = sys.copy_file(own, target);
      if (!copied) sys.sleep_ms(kRetryWaitMs);
    }
    if (!copied) return 0;

    os::SpawnRequest start;
    start.argv = {target};
    start.working_dir = parent_folder(target);
    start.environment = os::environment_with({{"KORVEL_FROM_UPDATER", "1"}, {"KORVEL_DELETE_ON_START", own}});
    start.creation_flags = os::kDetachedProcess | os::kCreateNewProcessGroup;
    if (!sys.spawn(start)) {
      start.creation_flags = 0;
      sys.spawn(start);
    }
  } catch (const std::exception&) {
    // Nothing to report to: the old executable stays, and its next start downloads again.
  }
  return 0;
}

void delete_downloaded_build_on_start() {
  UpdateOs& sys = update_os();
  if (!sys.windows) return;
  std::optional<std::string> named = os::get_env("KORVEL_DELETE_ON_START");
  if (!named) return;
  // Gone from our environment first, so that nothing we start later inherits it.
  os::unset_env("KORVEL_DELETE_ON_START");
  if (named->empty()) return;
  const std::string path = os::full_path(*named);
  // The hand-off process may still be ending and hold its own file for a moment.
  for (int i = 0; i < kDeleteTries; ++i) {
    if (!sys.file_exists(path) || sys.remove_file(path)) return;
    sys.sleep_ms(kRetryWaitMs);
  }
}

void wait_after_update_handoff() {
  UpdateOs& sys = update_os();
  if (!sys.windows) return;
  std::optional<std::string> from = os::get_env("KORVEL_FROM_UPDATER");
  if (from && *from == "1") sys.sleep_ms(kWaitAfterHandoffMs);
}

}  // namespace korvel
