// Dies the way the game would on a failure nothing caught: the crash guard around a throwing entry, or
// with "fault", a write to an address that is not there (on Windows the unhandled-exception filter takes it).
// With "packaged" it is built the packaged way (logging off unless asked for); "--logs" is the switch,
// "--folder DIR" a log folder.
// Each title it is asked to show goes to standard output, with whether the crash report existed then, and
// so does every change of Sticky Keys' flags (the system's are not touched: it starts with the shortcut on).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/hooks.h"
#include "platform/media_sim.h"
#include "platform/os.h"
#include "report/diag.h"
#include "speech/speech.h"

using namespace korvel;

namespace {
class ProbeMedia : public media::SimMedia {
 public:
  void set_title(const std::string& utf8) override {
    std::printf("title[%s] crash_report_exists=%d\n", utf8.c_str(),
                std::filesystem::exists(crash_report_path()) ? 1 : 0);
    std::fflush(stdout);
  }
};

class ProbeOs : public os::SystemOs {
 public:
  unsigned long flags = os::kSkfHotkeyActive;
  std::optional<unsigned long> sticky_keys_flags() override { return flags; }
  bool set_sticky_keys_flags(unsigned long f) override {
    flags = f;
    std::printf("sticky[%lu]\n", f);
    std::fflush(stdout);
    return true;
  }
};
}  // namespace

int main(int argc, char** argv) {
  static ProbeMedia sim;
  static ProbeOs sys;
  media::set(&sim);
  os::set(&sys);
  std::vector<std::string> args(argv + 1, argv + argc);
  const bool logs = take_logs_switch(args);
  const bool packaged = std::find(args.begin(), args.end(), "packaged") != args.end();
  const bool fault = std::find(args.begin(), args.end(), "fault") != args.end();
  if (auto it = std::find(args.begin(), args.end(), "--folder"); it != args.end() && it + 1 != args.end())
    set_diag_folder(*(it + 1));
  install_hooks();
  init_diagnostics(packaged, logs);
  // As the game's entry does.
  os::quiet_sticky_keys_shortcut();
  std::atexit([] { os::restore_sticky_keys_shortcut(); });
  return run_guarded([fault]() -> int {
    if (fault) {
      volatile std::uintptr_t nowhere = 0x10;
      *reinterpret_cast<volatile int*>(nowhere) = 1;
    }
    throw std::runtime_error("ball left the table");
  });
}
