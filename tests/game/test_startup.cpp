// Start-up through the real program entry on the simulated media, with settings saved by an earlier
// run: the player finds the language, the volume and the sound device they left.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/all_state.h"
#include "app/zentaro.h"
#include "files/assets.h"
#include "files/config.h"
#include "files/config_saver.h"
#include "files/files_fixture.h"
#include "files/settings.h"
#include "korvel_build.h"
#include "net/net_test_util.h"
#include "platform/os.h"
#include "platform/os_recording.h"
#include "report/diag.h"
#include "report/diag_state.h"
#include "update/kv_update.h"

using namespace korvel;

namespace {

class StartUp : public SimTest {
 protected:
  TempFolder work;  // the working folder: a development run keeps config.dat here
  std::optional<ScopedDiagState> log_state;
  std::ostringstream out, err;

  void SetUp() override {
    SimTest::SetUp();
    log_state.emplace();
    fs::current_path(work.path());
    // Speech goes to the window title only; no speech service is asked.
    setenv("KORVEL_SPEECH", "title", 1);
    sim.devices = {"Sim Speakers", "USB Headset"};
  }
  void TearDown() override {
    unsetenv("XDG_STATE_HOME");
    unsetenv("KORVEL_SPEECH");
    // The log goes back to where it was, and off, as the other tests expect it.
    log_state.reset();
    SimTest::TearDown();
  }

  // What an earlier run left: the settings written by the game's own save.
  void saved(const std::string& language) {
    CFG.config_Language = language;
    CFG.Config_MasterVolume = 35;
    CFG.Config_MusicVolume = 10.0;
    CFG.Config_IntroVolume = 5.0;
    CFG.PreferredAudioDevice = "USB Headset";
    save_config();
    ASSERT_TRUE(finish_config_saves(std::chrono::seconds(30)));  // the worker writes it
    ASSERT_TRUE(fs::is_regular_file(work / "config.dat"));
    reset_all_state();  // a new run starts from the built-in values
    ASSERT_EQ(CFG.Config_MasterVolume, 100);
  }

  // Runs the program with `args`; the update server does not answer. Returns the exit status.
  int run(std::vector<std::string> args, build::Kind kind = build::Kind::development) {
    update_server().server = {"127.0.0.1", nettest::free_port(), ""};
    update_seams().out = &out;
    update_seams().err = &err;
    try {
      return program_entry(std::move(args), kind);
    } catch (const ProgramExit& e) {
      return e.status;
    }
  }

  bool said(const std::string& text) const {
    const auto s = spoken();
    return std::find(s.begin(), s.end(), text) != s.end();
  }
};

TEST_F(StartUp, TheSavedLanguageVolumeAndDeviceAreInForceFromTheFirstWord) {
  saved("pl");
  sim.tap_at(3000, media::key::Return);  // past the title screen
  sim.quit_at(8000);                     // the window closed in the main menu
  EXPECT_EQ(run({}), 0);

  // The language file was read in the saved language before the sounds were loaded.
  // The window's own name first, then the first words: in the saved language, before the sounds load.
  const auto s = spoken();
  ASSERT_GE(s.size(), 2u);
  EXPECT_EQ(s[0], "Korvel");
  EXPECT_EQ(s[1], "Ładowanie dźwięków, proszę czekać.");
  EXPECT_TRUE(said("Witaj w Korvel!"));
  EXPECT_TRUE(said("Menu główne"));
  // The mixer opened once, on the saved device, before the window: nothing fell back to the default.
  ASSERT_FALSE(sim.open_requests.empty());
  EXPECT_EQ(sim.open_requests.front(), std::optional<std::string>("USB Headset"));
  EXPECT_EQ(sim.mixer_device, std::optional<std::string>("USB Headset"));
  EXPECT_EQ(sim.window_title, "Korvel");
  // The main menu's music at the saved music volume 10, scaled by the master 35 %: 0.35 of 128.
  ASSERT_FALSE(sim.music_started.empty());
  EXPECT_EQ(fs::path(sim.music_started.back()).filename(), "Menu.wav");
  EXPECT_EQ(sim.music_vol, 44);
  EXPECT_EQ(CFG.Config_MasterVolume, 35);
}

TEST_F(StartUp, TheStickyKeysShortcutIsOffWhileTheGameRuns) {
  os::forget_sticky_keys_shortcut();
  os::RecordingOs rec;
  rec.executable = os::executable_path();
  rec.sticky = os::kSkfHotkeyActive | 0x2;
  {
    os::ScopedOs installed{rec};
    sim.tap_at(3000, media::key::Return);
    sim.quit_at(8000);
    EXPECT_EQ(run({}), 0);
    // Switched off once, at start-up; the exit gives it back (here by hand: the test process goes on).
    EXPECT_EQ(rec.sticky_sets, std::vector<unsigned long>{0x2});
    os::restore_sticky_keys_shortcut();
  }
  EXPECT_EQ(rec.sticky_sets, (std::vector<unsigned long>{0x2, os::kSkfHotkeyActive | 0x2}));
}

TEST_F(StartUp, TheTitleMusicPlaysAtItsOwnSavedVolumeScaledByTheMaster) {
  saved("en");
  sim.quit_at(5000);  // closed on the title screen
  EXPECT_EQ(run({}), 0);
  ASSERT_EQ(sim.music_started.size(), 1u);
  EXPECT_EQ(fs::path(sim.music_started.front()).filename(), "title.wav");
  EXPECT_EQ(sim.music_vol, 22) << "5 of 10 at 35 %: 0.175 of 128";
  EXPECT_TRUE(said("Welcome to Korvel!"));
}

TEST_F(StartUp, TheLanguageOnTheCommandLineBeatsTheSavedOne) {
  struct Case {
    const char* saved;
    const char* arg;
    const char* loading;
    const char* welcome;
  };
  for (const Case& c : {Case{"pl", "en", "Loading sounds, please wait.", "Welcome to Korvel!"},
                        Case{"en", "PL", "Ładowanie dźwięków, proszę czekać.", "Witaj w Korvel!"}}) {
    SCOPED_TRACE(c.arg);
    saved(c.saved);
    sim.titles.clear();
    sim.quit_at(sim.now() + 5000);
    EXPECT_EQ(run({c.arg}), 0);
    const auto s = spoken();
    ASSERT_GE(s.size(), 2u);
    EXPECT_EQ(s[1], c.loading);
    EXPECT_TRUE(said(c.welcome));
    EXPECT_EQ(sim.mixer_device, std::optional<std::string>("USB Headset")) << "the rest of the settings stay";
    media::set(&sim);
  }
}

// apt updates the Linux package: it neither asks the update server nor takes the hand-off option.
TEST_F(StartUp, TheLinuxPackageLeavesTheUpdateCheckAndTheHandOffOut) {
  TempFolder state;
  setenv("XDG_STATE_HOME", state.path().string().c_str(), 1);
  sim.quit_at(5000);
  EXPECT_EQ(run({}, build::Kind::development), 0);
  EXPECT_NE(out.str().find("Could not reach the version server"), std::string::npos)
      << "the development run asks the (silent) server";

  out.str("");
  reset_all_state();
  media::set(&sim);
  sim.titles.clear();
  sim.quit_at(sim.now() + 5000);
  const fs::path target = work / "old-korvel";
  EXPECT_EQ(run({"--apply-update", target.string()}, build::Kind::linux_package), 0);
  EXPECT_EQ(out.str(), "") << "no update check, not even a failed one";
  EXPECT_EQ(err.str(), "");
  EXPECT_TRUE(said("Welcome to Korvel!")) << "the game itself ran instead of a hand-off";
  EXPECT_FALSE(fs::exists(target));
}

// --logs turns the log on for one run; the Linux package writes it into the player's state folder.
TEST_F(StartUp, TheLogsSwitchTurnsTheLogOnInTheFolderOfTheBuildKind) {
  TempFolder state;
  setenv("XDG_STATE_HOME", state.path().string().c_str(), 1);
  struct Case {
    build::Kind kind;
    std::vector<std::string> args;
    fs::path log;  // empty: no log anywhere
  };
#if defined(_WIN32)
  // The portable game on Windows logs beside its executable (platform/places.h).
  const fs::path portable_log = fs::path(os::executable_path()).parent_path() / "zt_diag.log";
#else
  const fs::path portable_log = work / "zt_diag.log";
#endif
  const Case cases[] = {
      {build::Kind::linux_package, {}, {}},
      {build::Kind::linux_package, {"--logs"}, state / "korvel/zt_diag.log"},
      {build::Kind::portable, {"--logs", "en"}, portable_log},
      {build::Kind::development, {"en", "--logs"}, work / "zt_diag.log"},  // over KORVEL_ENABLE_LOGS=0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args) + " kind " + std::to_string(static_cast<int>(c.kind)));
    reset_all_state();
    sim.titles.clear();
    sim.quit_at(sim.now() + 5000);
    EXPECT_EQ(run(c.args, c.kind), 0);
    EXPECT_TRUE(said("Welcome to Korvel!")) << "the switch is no language code";
    close_diag_log();
    DIAG_ENABLED = false;
    std::vector<fs::path> logs;
    for (const fs::path& f : {work / "zt_diag.log", state / "korvel/zt_diag.log", portable_log})
      if (fs::exists(f) && std::find(logs.begin(), logs.end(), f) == logs.end()) logs.push_back(f);
    if (c.log.empty()) {
      EXPECT_EQ(logs, std::vector<fs::path>{});
    } else {
      ASSERT_EQ(logs, std::vector<fs::path>{c.log});
      EXPECT_NE(slurp(c.log).find("] main: entry\n"), std::string::npos);
      fs::remove(c.log);
    }
    media::set(&sim);
  }
}

}  // namespace
