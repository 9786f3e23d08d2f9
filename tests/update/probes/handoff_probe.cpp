// Stands in for a downloaded build in the hand-off tests. With --apply-update it runs the real hand-off
// (its waits shortened, so that forty tries take a moment) and then writes what it did to "handoff.txt" in
// its working folder; started without it, as the new game, it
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

// The real system with its waits shortened, so that forty tries take a moment, counting the copies that
// succeeded and the games it started.
class QuickWaits : public os::SystemOs {
 public:
  int copied = 0;
  int started = 0;
  void sleep_ms(int ms) override { os::SystemOs::sleep_ms(ms / 25); }
  bool copy_file_with_times(const std::string& from, const std::string& to) override {
    const bool ok = os::SystemOs::copy_file_with_times(from, to);
    copied += ok ? 1 : 0;
    return ok;
  }
  bool spawn_process(const os::SpawnRequest& request) override {
    const bool ok = os::SystemOs::spawn_process(request);
    started += ok ? 1 : 0;
    return ok;
  }
};

// Whole or not at all, so that a reader who sees the file sees all of it.
void write_file(const std::string& name, const std::string& content) {
  {
    std::ofstream f(name + ".tmp", std::ios::binary | std::ios::trunc);
    f << content;
  }
  std::filesystem::rename(name + ".tmp", name);
}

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
    int status = 0;
    {
      os::ScopedOs installed{system};
      status = run_update_handoff(args);
    }
    // Written once the hand-off has decided everything: what it did, in its working folder.
    write_file("handoff.txt",
               "copied=" + std::to_string(system.copied) + "\nstarted=" + std::to_string(system.started) + "\n");
    return status;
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

  write_file("started.txt", record);
  return 0;
}
