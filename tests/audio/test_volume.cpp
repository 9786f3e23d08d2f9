#include "audio/volume.h"

#include <SDL_keycode.h>

#include <stdexcept>

#include "audio/music.h"
#include "audio/sound_mgr.h"
#include "audio_fixture.h"
#include "files/settings.h"

namespace {

class VolumeTest : public AudioTest {
 protected:
  void SetUp() override {
    AudioTest::SetUp();
    asset("Sounds/Music/Menu.wav");
    asset("Sounds/Music/title.wav");
    asset("Sounds/a.wav");
    open_mixer();
  }
};

TEST_F(VolumeTest, AStepBeyondTheLimitIsSpokenAndSavesNothing) {
  struct Case {
    SDL_Keycode key;
    int start;
    const char* language;
    const char* spoken;
  };
  const Case cases[] = {{SDLK_HOME, 100, "EN", "Maximum volume"},
                        {SDLK_END, 0, "EN", "Minimum volume"},
                        {SDLK_HOME, 100, "pl", "Maksymalna głośność"},
                        {SDLK_END, 0, "PL", "Minimalna głośność"}};
  uint32_t t = 0;
  for (const Case& c : cases) {
    CFG.Config_MasterVolume = c.start;
    CFG.config_Language = c.language;
    sim.titles.clear();
    sim.tap_at(t + 10, c.key, 30);
    t += 1000;
    pump_until(t);
    EXPECT_EQ(CFG.Config_MasterVolume, c.start);
    ASSERT_EQ(spoken().size(), 1u) << c.spoken;
    EXPECT_EQ(spoken()[0], c.spoken);
  }
  EXPECT_EQ(saves, 0);
}

TEST_F(VolumeTest, OneEndPressStepsAtOnceAndSavesAboutThreeHundredMsAfterRelease) {
  ChangeMusicTrack("Menu", 1);
  SND.load("a", "Sounds/a.wav");
  const int ch = *SND.play("a", true);
  saves = 0;
  sim.key_down_at(100, SDLK_END);
  sim.key_up_at(160, SDLK_END);
  pump_until(110);
  EXPECT_EQ(CFG.Config_MasterVolume, 99);
  EXPECT_EQ(spoken(), std::vector<std::string>{"Game volume 99 percent"});
  EXPECT_EQ(sim.music_vol, 63) << "0.5 x 0.99 of full scale, at once";
  EXPECT_EQ(sim.channel(ch)->left, 252);
  pump_until(455);
  EXPECT_EQ(saves, 0);
  pump_until(470);
  EXPECT_EQ(saves, 1);
  pump_until(2000);
  EXPECT_EQ(saves, 1);
  EXPECT_EQ(spoken().size(), 1u) << "the release by key-up is silent";
  EXPECT_FALSE(VOL._master_volume_dirty);
}

TEST_F(VolumeTest, HoldingHomeRepeatsAfter350MsThenEvery50Ms) {
  CFG.Config_MasterVolume = 40;
  sim.key_down_at(1000, SDLK_HOME);
  sim.key_up_at(1000 + 960, SDLK_HOME);
  pump_until(1000 + 349);
  EXPECT_EQ(CFG.Config_MasterVolume, 41);
  pump_until(1000 + 352);
  EXPECT_EQ(CFG.Config_MasterVolume, 42);
  // The press at 1000, the first repeat at 1350, then one every 50 ms up to 1950: 1 + 13 steps.
  pump_until(1000 + 952);
  EXPECT_EQ(CFG.Config_MasterVolume, 54);
  const int held = CFG.Config_MasterVolume;
  pump_until(3000);
  EXPECT_EQ(CFG.Config_MasterVolume, held) << "nothing after the release";
  EXPECT_EQ(spoken(), std::vector<std::string>{"Game volume 41 percent"}) << "repeats are silent";
  EXPECT_EQ(saves, 1);
}

TEST_F(VolumeTest, ASecondKeyDownWhileTheHoldRunsIsIgnored) {
  CFG.Config_MasterVolume = 50;
  sim.key_down_at(100, SDLK_HOME);
  sim.key_down_at(150, SDLK_HOME);
  pump_until(300);
  EXPECT_EQ(CFG.Config_MasterVolume, 51);
  EXPECT_EQ(spoken().size(), 1u);
  pump_until(460);
  EXPECT_EQ(CFG.Config_MasterVolume, 52) << "the first hold goes on repeating";
}

TEST_F(VolumeTest, AHoldWhoseKeyReadsUpSpeaksTheFinalValueAndSavesSoon) {
  CFG.Config_MasterVolume = 30;
  adjust_master_volume(+1, false, false, 600);
  VOL._volume_hold_state[SDLK_HOME] = 0;
  VOL._volume_hold_repeat[SDLK_HOME] = true;  // repeated, and then its key-up was never seen
  _process_volume_hold();
  EXPECT_FALSE(_volume_hold_running(SDLK_HOME));
  EXPECT_EQ(spoken(), std::vector<std::string>{"Game volume 31 percent"});
  EXPECT_EQ(VOL._master_volume_save_due, sim.now() + 100);
}

TEST_F(VolumeTest, AFailedDeferredSaveStaysPendingAndIsRetried) {
  bool disk_full = true;
  int attempts = 0;
  set_config_writer([&] {
    ++attempts;
    if (disk_full) throw std::runtime_error("disk full");
    ++saves;
  });
  sim.tap_at(100, SDLK_END, 20);
  pump_until(500);
  EXPECT_TRUE(VOL._master_volume_dirty);
  EXPECT_GT(attempts, 1) << "tried again after every drain";
  disk_full = false;
  pump_until(510);
  EXPECT_EQ(saves, 1);
  EXPECT_FALSE(VOL._master_volume_dirty);
  EXPECT_EQ(CFG.Config_MasterVolume, 99);
}

TEST_F(VolumeTest, PersistingChangeSavesAtOnce) {
  adjust_master_volume(-10);
  EXPECT_EQ(CFG.Config_MasterVolume, 90);
  EXPECT_EQ(saves, 1);
  EXPECT_FALSE(VOL._master_volume_dirty);
  adjust_master_volume(-1000, false);
  EXPECT_EQ(CFG.Config_MasterVolume, 0);
  EXPECT_EQ(spoken(), std::vector<std::string>{"Game volume 90 percent"});
}

TEST_F(VolumeTest, MusicVolumeStepsByAQuarterWithinZeroToTen) {
  struct Case {
    double start;
    const char* action;
    double expected;
    int stream;  // the stream's volume of 128 at that setting, the master at 100 %
  };
  const Case cases[] = {{9.9, "Up", 10.0, 128},      {0.1, "Down", 0.0, 0},  {5.0, "Up", 5.25, 67},
                        {5.0, "Down", 4.75, 60},     {12.0, "Sideways", 10.0, 128}, {-3.0, "", 0.0, 0}};
  ChangeMusicTrack("Menu", 1);
  int n = 0;
  for (const Case& c : cases) {
    CFG.Config_MusicVolume = c.start;
    ChangeMusicVolume(c.action);
    EXPECT_DOUBLE_EQ(CFG.Config_MusicVolume, c.expected) << c.start << " " << c.action;
    EXPECT_EQ(sim.music_vol, c.stream);
    EXPECT_EQ(saves, ++n) << "every step is saved";
  }
}

TEST_F(VolumeTest, TitleVolumeReachesTheStreamOnlyWhileTheTitlePlays) {
  ChangeMusicTrack("Menu", 1);
  ChangeIntroVolume("Up");
  EXPECT_DOUBLE_EQ(CFG.Config_IntroVolume, 5.25);
  EXPECT_EQ(saves, 1);
  EXPECT_EQ(sim.music_vol, 64) << "the menu music keeps its loudness";

  ChangeMusicTrack("title", 0);
  CFG.Config_MasterVolume = 80;
  CFG.Config_IntroVolume = 5.25;
  ChangeIntroVolume("Down");
  EXPECT_EQ(sim.music_vol, 51) << "5.0 / 10 x 0.8 = 0.4 of full scale";
  EXPECT_EQ(saves, 2);
}

}  // namespace
