
/*
 * Checks how volume changes are stepped, spoken and saved, using key events on a simulated clock.
 * Tests schedule presses and releases first, then pump the event loop, which takes the events,
 * repeats held keys and asks for saves that are due. They then compare CFG, the spoken texts, the
 * mixer levels and the fixture's save counter. Master volume steps by key are saved after a delay,
 * while music and title steps wait until the Page keys are up; the pending state of both lives in
 * VOL.
 */
#include <functional>
#include <stdexcept>

#include "audio/music.h"
#include "audio/sound_mgr.h"
#include "audio/volume.h"
#include "audio_fixture.h"
#include "files/settings.h"

using namespace korvel;

namespace {

class VolumeTest : public AudioTest {
 protected:
  // The base SetUp must run first: it empties and creates the folder that asset writes into.
  void SetUp() override {
    AudioTest::SetUp();
    asset("Sounds/Music/Menu.wav");
    asset("Sounds/Music/title.wav");
    asset("Sounds/a.wav");
    open_mixer();
  }
};

// A step at the limit leaves the value alone but still tells the player. The language codes come
// in both cases because the lookup must accept either.
TEST_F(VolumeTest, AStepBeyondTheLimitIsSpokenAndSavesNothing) {
  struct Case {
    media::Keycode key;
    int start;
    const char* language;
    const char* spoken;
  };
  const Case cases[] = {{media::key::Home, 100, "EN", "Maximum volume"},
                        {media::key::End, 0, "EN", "Minimum volume"},
                        {media::key::Home, 100, "pl", "Maksymalna głośność"},
                        {media::key::End, 0, "PL", "Minimalna głośność"}};
  // Each case gets its own second of the clock. The key is held for 30 ms, well short of the first
  // repeat, so it counts as one press.
  uint32_t t = 0;
  for (const Case& c : cases) {
    CFG.Config_MasterVolume = c.start;
    CFG.config_Language = c.language;
    // Drops the previous case's announcements, so that exactly one is expected below.
    sim.titles.clear();
    sim.tap_at(t + 10, c.key, 30);
    t += 1000;
    pump_until(t);
    EXPECT_EQ(CFG.Config_MasterVolume, c.start);
    ASSERT_EQ(spoken().size(), 1u) << c.spoken;
    EXPECT_EQ(spoken()[0], c.spoken);
  }
  // Covers all four cases, as the counter is not reset between them. Each release is followed by
  // more than 900 ms of pumping, so a save delayed by 300 ms would have shown up.
  EXPECT_EQ(saves, 0);
}

TEST_F(VolumeTest, OneEndPressStepsAtOnceAndSavesAboutThreeHundredMsAfterRelease) {
  ChangeMusicTrack("Menu", 1);
  SND.load("a", "Sounds/a.wav");
  const int ch = *SND.play("a", true);
  // Counts only what the key press causes, not the preparation above.
  saves = 0;
  sim.key_down_at(100, media::key::End);
  sim.key_up_at(160, media::key::End);
  pump_until(110);
  EXPECT_EQ(CFG.Config_MasterVolume, 99);
  EXPECT_EQ(spoken(), std::vector<std::string>{"Game volume 99 percent"});
  // 128 x 0.5 x 0.99 = 63.36, cut to 63; the sound below gets 255 x 0.99 = 252.45, cut to 252.
  EXPECT_EQ(sim.music_vol, 63) << "0.5 x 0.99 of full scale, at once";
  EXPECT_EQ(sim.channel(ch)->left, 252);
  // Released at 160, so the save is due at about 460: none at 455, one at 470.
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
  sim.key_down_at(1000, media::key::Home);
  // Ten ms after the repeat at 1950 and before the one that would follow at 2000, so the count of
  // steps does not depend on a tie.
  sim.key_up_at(1000 + 960, media::key::Home);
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
  // Repeats are silent; the release by key-up says where the hold stopped.
  EXPECT_EQ(spoken(), (std::vector<std::string>{"Game volume 41 percent", "Game volume 54 percent"}));
  // The whole hold costs one save, not one for each of its 14 steps.
  EXPECT_EQ(saves, 1);
}

TEST_F(VolumeTest, ASecondKeyDownWhileTheHoldRunsIsIgnored) {
  CFG.Config_MasterVolume = 50;
  sim.key_down_at(100, media::key::Home);
  sim.key_down_at(150, media::key::Home);
  pump_until(300);
  EXPECT_EQ(CFG.Config_MasterVolume, 51);
  EXPECT_EQ(spoken().size(), 1u);
  // The first hold repeats at 450. Had the key-down at 150 restarted it, the repeat would not come
  // before 500 and the volume would still be 51.
  pump_until(460);
  EXPECT_EQ(CFG.Config_MasterVolume, 52) << "the first hold goes on repeating";
}

// Covers a key-up that is never delivered: the hold has to be ended by reading the key's state.
TEST_F(VolumeTest, AHoldWhoseKeyReadsUpSpeaksTheFinalValueAndSavesSoon) {
  CFG.Config_MasterVolume = 30;
  // A silent step whose save is put off by 600 ms; the announcement expected below therefore comes
  // from the end of the hold.
  adjust_master_volume(+1, false, false, 600);
  VOL._volume_hold_state[media::key::Home] = 0;
  VOL._volume_hold_repeat[media::key::Home] = true;  // repeated, and then its key-up was never seen
  // No key was pressed on the simulated keyboard, so Home reads as up and the planted hold ends
  // here.
  _process_volume_hold();
  EXPECT_FALSE(volume_hold_running(media::key::Home));
  EXPECT_EQ(spoken(), std::vector<std::string>{"Game volume 31 percent"});
  // The end of the hold brings the save forward from 600 ms to 100 ms.
  EXPECT_EQ(VOL._master_volume_save_due, sim.now() + 100);
}

TEST_F(VolumeTest, ADeferredSaveThatCannotBeAskedForIsAskedAgainAfterAPause) {
  bool refused = true;
  int attempts = 0;
  // Replaces the fixture's writer. Attempts are counted before the throw, so refused ones count
  // too, while saves counts only those that succeeded.
  set_config_writer([&] {
    ++attempts;
    if (refused) throw std::runtime_error("no saver");
    ++saves;
  });
  sim.tap_at(100, media::key::End, 20);  // released at 120: due 300 ms later
  pump_until(500);
  // The failed request must leave the change marked as unsaved, or it would never be retried.
  EXPECT_TRUE(VOL._master_volume_dirty);
  EXPECT_EQ(attempts, 1) << "not asked again at every drain";
  refused = false;
  // The pause runs from the failed attempt at about 420, so five ms either side of its end show
  // when the retry happens.
  pump_until(420 + kVolumeSaveRetryMs - 5);
  EXPECT_EQ(attempts, 1);
  pump_until(420 + kVolumeSaveRetryMs + 5);
  EXPECT_EQ(attempts, 2);
  EXPECT_EQ(saves, 1);
  EXPECT_FALSE(VOL._master_volume_dirty);
  EXPECT_EQ(CFG.Config_MasterVolume, 99);
}

TEST_F(VolumeTest, PersistingChangeSavesAtOnce) {
  adjust_master_volume(-10);
  EXPECT_EQ(CFG.Config_MasterVolume, 90);
  EXPECT_EQ(saves, 1);
  EXPECT_FALSE(VOL._master_volume_dirty);
  // Far beyond the range, the value stops at 0 instead of going negative. The second argument
  // silences the step, so only the first change is spoken below.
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
  // Stream levels are cut, not rounded: 4.75 gives 60.8 and is sent as 60. An unknown action takes
  // no step but still pulls an out-of-range value back, so 12.0 becomes 10.0 and counts as a
  // change.
  const Case cases[] = {{9.9, "Up", 10.0, 128},  {0.1, "Down", 0.0, 0},         {5.0, "Up", 5.25, 67},
                        {5.0, "Down", 4.75, 60}, {12.0, "Sideways", 10.0, 128}, {-3.0, "", 0.0, 0},
                        {10.0, "Up", 10.0, 128}, {0.0, "Down", 0.0, 0}};
  ChangeMusicTrack("Menu", 1);
  // Running total of expected saves, since the counter is not reset between cases.
  int n = 0;
  for (const Case& c : cases) {
    CFG.Config_MusicVolume = c.start;
    ChangeMusicVolume(c.action);
    EXPECT_DOUBLE_EQ(CFG.Config_MusicVolume, c.expected) << c.start << " " << c.action;
    EXPECT_EQ(sim.music_vol, c.stream);
    EXPECT_EQ(saves, n) << "saved after the key is up, not at the step";
    ExamineKeyboard();  // no Page key is down
    if (c.start != c.expected) ++n;
    EXPECT_EQ(saves, n) << c.start << " " << c.action << ": a change is saved once, a step at a limit not at all";
  }
}

TEST_F(VolumeTest, HeldPageKeysSaveOnceWhenReleased) {
  struct Case {
    media::Keycode key;
    bool title;  // the title screen's keys change the title music
    double start;
    // Ten steps of 0.25 move the value by 2.5, unless a limit stops it: from 9.5, two steps reach
    // 10.0 and the other eight change nothing.
    double expected;  // after ten passes
  };
  const Case cases[] = {{media::key::PageDown, false, 5.0, 2.5},
                        {media::key::PageUp, false, 9.5, 10.0},
                        {media::key::PageUp, true, 5.0, 7.5},
                        {media::key::PageDown, true, 0.0, 0.0}};
  for (const Case& c : cases) {
    // Both volumes start equal, so a step applied to the wrong one is noticed.
    CFG.Config_MusicVolume = CFG.Config_IntroVolume = c.start;
    saves = 0;
    const uint32_t t = sim.now();
    sim.key_down_at(t, c.key);
    sim.key_up_at(t + 10 * 17, c.key);  // a pass lasts 17 ms: up once the tenth has ended
    // Menu passes: the drain, then the held key's step, then the pass's waits.
    for (int pass = 0; pass < 10; ++pass) {
      ExamineKeyboard();
      WaitWindowEvent(1);
      if (KeyboardPushed(c.key)) {
        if (c.title)
          ChangeIntroVolume(c.key == media::key::PageUp ? "Up" : "Down");
        else
          ChangeMusicVolume(c.key == media::key::PageUp ? "Up" : "Down");
      }
      CustomSleep(15);
      EXPECT_EQ(saves, 0) << "nothing saved while the key is held";
    }
    // The release is handled here, and with it the single save.
    pump_until(sim.now() + 100);
    EXPECT_DOUBLE_EQ(c.title ? CFG.Config_IntroVolume : CFG.Config_MusicVolume, c.expected);
    EXPECT_DOUBLE_EQ(c.title ? CFG.Config_MusicVolume : CFG.Config_IntroVolume, c.start) << "the other one stays";
    EXPECT_EQ(saves, c.start == c.expected ? 0 : 1) << "one save after the release; none when nothing changed";
  }
}

TEST_F(VolumeTest, TitleVolumeReachesTheStreamOnlyWhileTheTitlePlays) {
  ChangeMusicTrack("Menu", 1);
  ChangeIntroVolume("Up");
  EXPECT_DOUBLE_EQ(CFG.Config_IntroVolume, 5.25);
  ExamineKeyboard();
  EXPECT_EQ(saves, 1);
  // 128 x 0.5, the menu music at its own setting; the title's 5.25 would have given 67.
  EXPECT_EQ(sim.music_vol, 64) << "the menu music keeps its loudness";

  ChangeMusicTrack("title", 0);
  CFG.Config_MasterVolume = 80;
  // Set again so that the step down lands on exactly 5.0.
  CFG.Config_IntroVolume = 5.25;
  ChangeIntroVolume("Down");
  EXPECT_EQ(sim.music_vol, 51) << "5.0 / 10 x 0.8 = 0.4 of full scale";
  ExamineKeyboard();
  EXPECT_EQ(saves, 2);
}

TEST_F(VolumeTest, AnExitSavesWhatIsStillDeferred) {
  struct Case {
    const char* name;
    std::function<void()> change;
  };
  const Case cases[] = {
      {"a master step not yet due", [] { adjust_master_volume(-1, false, false, 600); }},
      {"a music step with its key still down",
       [this] {
         // The first drain takes the key press and the second shows that a held key keeps the save
         // waiting. Without the press, the second drain would save at once.
         sim.key_down_at(sim.now(), media::key::PageUp);
         ExamineKeyboard();
         ChangeMusicVolume("Up");
         ExamineKeyboard();
       }},
  };
  for (const Case& c : cases) {
    saves = 0;
    c.change();
    EXPECT_EQ(saves, 0) << c.name;
    // exit_program leaves by throwing ProgramExit; catching it lets the loop check the save and go
    // on to the next case.
    try {
      exit_program(0);
    } catch (const ProgramExit&) {
    }
    EXPECT_EQ(saves, 1) << c.name;
    // Both flags must be clear, otherwise a leftover from one case could add a save to the next.
    EXPECT_FALSE(VOL._master_volume_dirty || VOL.music_volume_dirty) << c.name;
  }
}

}  // namespace
