// The hand-off run of a downloaded build, the two start-up steps of the game it starts, and the
// updater's settings and streams. Nothing here touches the media layer: the hand-off runs before
// anything of the game exists.
#include <algorithm>
#include <filesystem>
#include <iostream>

#include "korvel_build.h"
#include "platform/fileio.h"
#include "platform/os.h"
#include "update/kv_update.h"

namespace korvel {

namespace {

constexpr int kCopyTries = 40;
constexpr int kDeleteTries = 40;
constexpr int kRetryWaitMs = 250;
constexpr int kWaitAfterHandoffMs = 700;

std::string parent_folder(const std::string& path) { return utf8_of_path(path_of_utf8(path).parent_path()); }

struct Seams {
  UpdateServer server;
  UpdateSeams update;
};

Seams defaults() {
  Seams s;
  s.server.server.host = build::kUpdateHost;
  s.server.public_key = build::kUpdatePublicKey;
  s.update.packaged = build::kPackaged;
  s.update.out = &std::cout;
  s.update.err = &std::cerr;
  return s;
}

Seams& seams() {
  static Seams s = defaults();
  return s;
}

}  // namespace

bool self_update_included(build::Kind kind) { return kind != build::Kind::linux_package; }

UpdateServer& update_server() { return seams().server; }
UpdateSeams& update_seams() { return seams().update; }
void reset_update_seams() { seams() = defaults(); }

int run_update_handoff(const std::vector<std::string>& args) {
  auto it = std::find(args.begin(), args.end(), "--apply-update");
  if (it == args.end() || std::next(it) == args.end()) return 0;
  os::Os& sys = os::get();
  try {
    const std::string own = sys.executable_path();
    if (own.empty()) return 0;
    const std::string target = sys.full_path(*std::next(it));
    // The old game, still in the foreground, let us take it; the copy below succeeds only once it has
    // gone, and with it the foreground. The right is passed on now, while we still hold it, so that the new
    // game's window comes up in front and its titles are read.
    sys.allow_set_foreground_any();

    // The old game may still be ending and hold its file: try for about ten seconds.
    bool copied = false;
    for (int i = 0; i < kCopyTries && !copied; ++i) {
      copied = sys.copy_file_with_times(own, target);
      if (!copied) sys.sleep_ms(kRetryWaitMs);
    }
    if (!copied) return 0;

    os::SpawnRequest start;
    start.argv = {target};
    start.working_dir = parent_folder(target);
    start.environment = sys.environment_with({{"KORVEL_FROM_UPDATER", "1"}, {"KORVEL_DELETE_ON_START", own}});
    start.creation_flags = os::kDetachedProcess | os::kCreateNewProcessGroup;
    start.allow_foreground = true;
    if (!sys.spawn_process(start)) {
      start.creation_flags = 0;
      sys.spawn_process(start);
    }
  } catch (const std::exception&) {
    // Nothing to report to: the old executable stays, and its next start downloads again.
  }
  return 0;
}

void delete_downloaded_build_on_start() {
  os::Os& sys = os::get();
  if (!sys.is_windows()) return;
  std::optional<std::string> named = sys.get_env("KORVEL_DELETE_ON_START");
  if (!named) return;
  // Gone from our environment first, so that nothing we start later inherits it.
  sys.unset_env("KORVEL_DELETE_ON_START");
  if (named->empty()) return;
  const std::string path = sys.full_path(*named);
  // The hand-off process may still be ending and hold its own file for a moment.
  for (int i = 0; i < kDeleteTries; ++i) {
    if (!sys.file_exists(path) || sys.remove_file(path)) return;
    sys.sleep_ms(kRetryWaitMs);
  }
}

void wait_after_update_handoff() {
  os::Os& sys = os::get();
  if (!sys.is_windows()) return;
  std::optional<std::string> from = sys.get_env("KORVEL_FROM_UPDATER");
  if (from && *from == "1") sys.sleep_ms(kWaitAfterHandoffMs);
}

}  // namespace korvel
