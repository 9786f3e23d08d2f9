
#include <chrono>
#include <functional>

#include "audio/volume.h"
#include "files/config.h"
#include "files/config_saver.h"
#include "files/files_fixture.h"
#include "files/save_recorder.h"
#include "files/settings.h"
#include "io/input.h"

using namespace korvel;

namespace {

using std::chrono::seconds;

class ConfigSaverTest : public FilesTest {
 protected:
  fs::path cfg() const { return work / "config.dat"; }

  // The settings the file on the disk holds; nothing when it does not open with the game's key.
  std::optional<Settings> on_disk() {
    std::error_code ec;
    if (!fs::is_regular_file(cfg(), ec)) return std::nullopt;
    auto body = open_config(slurp(cfg()), {_cfg_key_v2()});
    if (!body) return std::nullopt;
    Settings s;
    apply_config_body(*body, s, [] { return std::vector<std::string>{}; });
    return s;
  }

  // The event pump on the simulated clock, the worker done with every save before the clock moves on:
  // what the game's thread sees then does not hang on how fast the worker happens to be.
  void pump_settled(uint32_t until_ms) {
    while (sim.now() < until_ms) {
      ExamineKeyboard();
      ASSERT_TRUE(finish_config_saves(seconds(20)));
      sim.delay(1);
    }
  }
};

TEST_F(ConfigSaverTest, ANewerSnapshotReplacesOneStillWaitingAndTheLastIsWritten) {
  SaveRecorder rec(sim);
  rec.real_file = true;
  set_config_file_writer(rec.writer());
  rec.close_gate();
  CFG.port = 1001;
  save_config();
  ASSERT_TRUE(rec.wait_started(1));
  for (int port : {1002, 1003, 1004}) {
    CFG.port = port;
    save_config();
  }
  ConfigSaveCounts c = config_save_counts();
  EXPECT_EQ(c.requested, 4u);
  EXPECT_EQ(c.replaced, 2u) << "one in flight, one waiting";
  EXPECT_FALSE(c.idle);
  rec.open_gate();
  ASSERT_TRUE(finish_config_saves(seconds(20)));
  const auto written = rec.written();
  ASSERT_EQ(written.size(), 2u);
  EXPECT_EQ(written[0].port, 1001);
  EXPECT_EQ(written[1].port, 1004);
  EXPECT_EQ(rec.on_game_thread(), 0);
  c = config_save_counts();
  EXPECT_EQ(c.attempts, 2u);
  EXPECT_EQ(c.written, 2u);
  EXPECT_TRUE(c.idle);
  ASSERT_TRUE(on_disk());
  EXPECT_EQ(on_disk()->port, 1004);
}

TEST_F(ConfigSaverTest, WaitingForTheSavesEndsAtItsBound) {
  SaveRecorder rec(sim);
  set_config_file_writer(rec.writer());
  rec.close_gate();
  save_config();
  ASSERT_TRUE(rec.wait_started(1));
  EXPECT_FALSE(finish_config_saves(std::chrono::milliseconds(30))) << "a stuck write does not hold the exit";
  rec.open_gate();
  EXPECT_TRUE(finish_config_saves(seconds(20)));
}

// The exit handler of these tests: what the saver had done when the process would have ended.
ConfigSaveCounts g_at_exit;
void note_exit(int status) {
  g_at_exit = config_save_counts();
  throw ProgramExit{status};
}

TEST_F(ConfigSaverTest, ClosingTheWindowLeavesTheLastValueOnTheDisk) {
  struct Case {
    const char* name;
    std::function<void(SaveRecorder&)> play;
    int master_on_disk;
  };
  const Case cases[] = {
      {"a save in flight and a newer one waiting",
       [this](SaveRecorder& rec) {
         CFG.Config_MasterVolume = 30;
         save_config();
         ASSERT_TRUE(rec.wait_started(1));
         CFG.Config_MasterVolume = 20;
         save_config();
       },
       20},
      {"End pressed, its save not yet due",
       [this](SaveRecorder&) {
         CFG.Config_MasterVolume = 50;
         sim.tap_at(sim.now(), media::key::End, 20);
         pump_settled(sim.now() + 60);
         ASSERT_EQ(config_save_counts().requested, 0u);
       },
       49},
      {"Page Up still held",
       [this](SaveRecorder&) {
         CFG.Config_MasterVolume = 70;
         sim.key_down_at(sim.now(), media::key::PageUp);
         ExamineKeyboard();
         ChangeMusicVolume("Up");
         ChangeMusicVolume("Up");
         pump_settled(sim.now() + 20);
         ASSERT_EQ(config_save_counts().requested, 0u);
       },
       70},
  };
  set_exit_handler(note_exit);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(cfg());
    reset_config_saver();
    // Two real writes may take longer than the game's 2 s on a loaded machine; the bound itself is
    // tested above.
    set_config_exit_bound(seconds(60));
    CFG.Config_MusicVolume = 5.0;
    SaveRecorder rec(sim);
    rec.real_file = true;
    set_config_file_writer(rec.writer());
    c.play(rec);
    sim.quit_at(sim.now());
    g_at_exit = ConfigSaveCounts{};
    EXPECT_THROW(ExamineKeyboard(), ProgramExit);
    EXPECT_TRUE(g_at_exit.idle) << "the exit waited for the saves";
    EXPECT_GE(g_at_exit.written, 1u);
    EXPECT_EQ(rec.on_game_thread(), 0);
    const auto disk = on_disk();
    ASSERT_TRUE(disk) << "the file is whole";
    EXPECT_EQ(disk->Config_MasterVolume, c.master_on_disk);
    EXPECT_DOUBLE_EQ(disk->Config_MusicVolume, CFG.Config_MusicVolume);
  }
}

TEST_F(ConfigSaverTest, AFolderThatTakesNoFileCostsAFewAttemptsAndKeepsTheSettings) {
  work.mkdir("config.dat");  // the name is taken: every real write fails at its very end
  CFG.Config_MasterVolume = 100;
  uint32_t t = 1000;
  for (int i = 0; i < 10; ++i, t += 1000) sim.tap_at(t, media::key::End, 20);
  pump_settled(t);
  ConfigSaveCounts c = config_save_counts();
  EXPECT_EQ(c.attempts, 10u) << "one per change";
  EXPECT_EQ(c.written, 0u);
  EXPECT_TRUE(c.last_failed);
  EXPECT_EQ(CFG.Config_MasterVolume, 90) << "kept in memory";

  // Ten failures in a row: the next try waits the longest pause, a minute.
  pump_settled(t + 55000);
  EXPECT_EQ(config_save_counts().attempts, 10u);
  pump_settled(t + 65000);
  EXPECT_EQ(config_save_counts().attempts, 11u);
  EXPECT_EQ(CFG.Config_MasterVolume, 90);
  EXPECT_TRUE(fs::is_directory(cfg()));
  EXPECT_EQ(entries(work.path()), (std::vector<std::string>{"config.dat"})) << "no stray file";
}

TEST_F(ConfigSaverTest, AFailedSaveIsTriedAgainAfterAPauseAndASuccessEndsTheRetries) {
  SaveRecorder rec(sim);
  rec.real_file = true;
  rec.fail = true;
  set_config_file_writer(rec.writer());
  sim.delay(1000);
  CFG.port = 5000;
  save_config();
  pump_settled(1000 + kConfigRetryFirstMs - 10);
  EXPECT_EQ(config_save_counts().attempts, 1u) << "not at every drain";
  CFG.port = 5001;  // changed meanwhile without a save: the retry saves what is current
  pump_settled(1000 + kConfigRetryFirstMs + 10);
  EXPECT_EQ(config_save_counts().attempts, 2u);
  rec.fail = false;
  pump_settled(1000 + kConfigRetryFirstMs + 2 * kConfigRetryFirstMs - 10);
  EXPECT_EQ(config_save_counts().attempts, 2u) << "the pause doubles";
  pump_settled(1000 + kConfigRetryFirstMs + 2 * kConfigRetryFirstMs + 10);
  EXPECT_EQ(config_save_counts().attempts, 3u);
  EXPECT_EQ(config_save_counts().written, 1u);
  pump_settled(200000);
  EXPECT_EQ(config_save_counts().attempts, 3u) << "written: no more tries";
  const auto written = rec.written();
  ASSERT_EQ(written.size(), 3u);
  EXPECT_EQ(written[0].port, 5000);
  EXPECT_EQ(written[1].port, 5001);
  ASSERT_TRUE(on_disk());
  EXPECT_EQ(on_disk()->port, 5001);
  EXPECT_EQ(rec.on_game_thread(), 0);
}

}  // namespace
