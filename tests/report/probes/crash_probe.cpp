// Dies the way the game would on a failure nothing caught: the crash guard around a throwing entry.
// Each title it is asked to show goes to standard output, with whether the crash report existed then.
#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "platform/media_sim.h"
#include "report/diag.h"
#include "speech/speech.h"

using namespace korvel;

namespace {
class ProbeMedia : public media::SimMedia {
 public:
  void set_title(const std::string& utf8) override {
    std::printf("title[%s] crash_report_exists=%d\n", utf8.c_str(), std::filesystem::exists("zt_crash.log") ? 1 : 0);
    std::fflush(stdout);
  }
};
}  // namespace

int main(int argc, char** argv) {
  static ProbeMedia sim;
  media::set(&sim);
  set_final_notice(say_final_words);
  init_diagnostics(argc > 1 && std::string(argv[1]) == "packaged");
  return run_guarded([]() -> int { throw std::runtime_error("ball left the table"); });
}
