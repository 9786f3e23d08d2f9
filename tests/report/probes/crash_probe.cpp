// Dies the way the game would on a failure nothing caught: the crash guard around a throwing entry.
// Each title it is asked to show goes to standard output, with whether the crash report existed then.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/media_sim.h"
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
}  // namespace

// Arguments: "packaged" for the packaged defaults, "--logs" for the switch, "--folder DIR" for a log folder.
int main(int argc, char** argv) {
  static ProbeMedia sim;
  media::set(&sim);
  set_final_notice(say_final_words);
  std::vector<std::string> args(argv + 1, argv + argc);
  const bool logs = take_logs_switch(args);
  const bool packaged = std::find(args.begin(), args.end(), "packaged") != args.end();
  if (auto it = std::find(args.begin(), args.end(), "--folder"); it != args.end() && it + 1 != args.end())
    set_diag_folder(*(it + 1));
  init_diagnostics(packaged, logs);
  return run_guarded([]() -> int { throw std::runtime_error("ball left the table"); });
}
