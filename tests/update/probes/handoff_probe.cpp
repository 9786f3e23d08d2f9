// Stands in for a downloaded build in the hand-off tests. With --apply-update it runs the real hand-off
// (its waits shortened, so that forty tries take a moment); started without it, as the new game, it
// writes what it was given to "started.txt" in its working folder and runs the start-up step that
// deletes the downloaded build, as the game does on Windows.
#ifndef _WIN32
#include <unistd.h>
#endif

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/os.h"
#include "update/kv_update.h"

using namespace korvel;

namespace {

// The real system with its waits shortened, so that forty tries take a moment.
class QuickWaits : public os::SystemOs {
 public:
  void sleep_ms(int ms) override { os::SystemOs::sleep_ms(ms / 25); }
};

// The real system claiming to be Windows, where the game runs the start-up step.
class ClaimsWindows : public os::SystemOs {
 public:
  bool is_windows() override { return true; }
};

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (std::find(args.begin(), args.end(), "--apply-update") != args.end()) {
    QuickWaits system;
    os::ScopedOs installed{system};
    return run_update_handoff(args);
  }

  std::string record;
  record += "args=" + std::to_string(args.size()) + "\n";
  record += "cwd=" + std::filesystem::current_path().string() + "\n";
  record += "from_updater=" + os::get_env("KORVEL_FROM_UPDATER").value_or("<unset>") + "\n";
  record += "delete_on_start=" + os::get_env("KORVEL_DELETE_ON_START").value_or("<unset>") + "\n";
#ifdef _WIN32
  record += "own_session=n/a\n";  // sessions are a POSIX notion
#else
  record += std::string("own_session=") + (::getsid(0) == ::getpid() ? "1" : "0") + "\n";
#endif
  ClaimsWindows system;
  os::ScopedOs installed{system};
  delete_downloaded_build_on_start();
  record += "delete_on_start_after=" + os::get_env("KORVEL_DELETE_ON_START").value_or("<unset>") + "\n";

  {
    std::ofstream f("started.txt.tmp", std::ios::binary | std::ios::trunc);
    f << record;
  }
  std::filesystem::rename("started.txt.tmp", "started.txt");
  return 0;
}
