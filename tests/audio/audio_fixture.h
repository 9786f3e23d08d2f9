// A game on simulated media with its own asset folder, a readable diagnostic log and a counted
// settings writer.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "audio/volume.h"
#include "files/assets.h"
#include "io/input.h"
#include "report/diag.h"
#include "report/diag_state.h"
#include "support/sim_fixture.h"

namespace korvel {

class AudioTest : public SimTest {
 protected:
  std::filesystem::path root;
  std::optional<ScopedDiagState> log_state;
  int saves = 0;

  void SetUp() override {
    SimTest::SetUp();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    root = std::filesystem::temp_directory_path() /
           ("korvel_audio_" + std::to_string(::getpid()) + "_" + info->test_suite_name() + "_" + info->name());
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root);
    ROOT = root.string();
    log_state.emplace();
    std::filesystem::current_path(root);  // the diagnostic log is a bare name
    DIAG_ENABLED = true;
    set_config_writer([this] { ++saves; });
  }

  void TearDown() override {
    log_state.reset();
    std::filesystem::remove_all(root);
    SimTest::TearDown();
  }

  // Creates a file under the asset root (the simulated mixer only asks whether it exists).
  void asset(const std::string& relative) {
    auto p = root / relative;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p) << "RIFF";
  }

  void open_mixer() {
    std::string err;
    ASSERT_TRUE(sim.mix_open({44100, media::kAudioS16Sys, 2}, 512, nullptr, err));
    sim.mix_channels(32);
  }

  // The diagnostic entries so far, without their time stamps.
  std::vector<std::string> log() const {
    std::vector<std::string> out;
    std::ifstream f(root / "zt_diag.log");
    for (std::string line; std::getline(f, line);) {
      auto pos = line.find("] ");
      out.push_back(pos == std::string::npos ? line : line.substr(pos + 2));
    }
    return out;
  }
  bool logged(const std::string& entry) const {
    for (const auto& l : log())
      if (l == entry) return true;
    return false;
  }

  // Runs the event pump on the simulated clock, as a menu pass does, until `until_ms`.
  void pump_until(uint32_t until_ms) {
    while (sim.now() < until_ms) {
      ExamineKeyboard();
      WaitWindowEvent(1);
    }
  }
};

}  // namespace korvel
