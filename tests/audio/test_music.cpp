/*
 * Checks which music track plays, what happens when a switch fails, and how loud the stream ends
 * up. Each test calls ChangeMusicTrack or a volume function, then reads the result from the
 * simulated mixer in sim, from the state in MUS and from the audio log. The level comes from a
 * setting out of 10 times the master percentage, scaled to 128 with the fraction dropped. The
 * fixture must put the track files in place and open the mixer before a test asks for music.
 */
#include "audio/music.h"
#include "audio/volume.h"
#include "audio_fixture.h"
#include "files/settings.h"
#include "io/input.h"

using namespace korvel;

namespace {

class MusicTest : public AudioTest {
 protected:
  std::string track_path(const std::string& name) const { return pjoin(pjoin(ROOT, "Sounds", "Music"), name + ".wav"); }
  void SetUp() override {
    AudioTest::SetUp();
    // Only these three tracks exist at first. The failed-switch test relies on "connection" not
    // being among them.
    for (const char* t : {"Menu", "title", "InGame"}) asset(std::string("Sounds/Music/") + t + ".wav");
    open_mixer();
  }
};

TEST_F(MusicTest, AskingForTheCurrentTrackOnlyRenewsFlagAndVolume) {
  ChangeMusicTrack("Menu", 1);
  ASSERT_EQ(sim.music_starts, 1u);
  EXPECT_EQ(MUS.MusicFilePlaying, "Menu");
  EXPECT_EQ(sim.music_vol, 64);
  EXPECT_TRUE(logged("audio: loaded track " + track_path("Menu")));
  EXPECT_TRUE(logged("audio: play loop start Menu"));
  EXPECT_TRUE(logged("audio: volume set to 0.50 (file=Menu, respect=1, master=1.00)"));

  ChangeMusicTrack("Menu", 0);
  EXPECT_EQ(sim.music_starts, 1u) << "no restart";
  EXPECT_TRUE(sim.music_playing());
  EXPECT_EQ(MUS.MusicRespectVolume, 0);
  EXPECT_EQ(sim.music_vol, 128) << "a track that ignores the music setting plays at full volume";
}

TEST_F(MusicTest, TheEmptyTrackStopsTheMusicOnceAndThenChangesNothing) {
  ChangeMusicTrack("InGame", 0);
  ChangeMusicTrack("", 1);
  EXPECT_FALSE(sim.music_playing());
  EXPECT_EQ(MUS.MusicFilePlaying, "");
  EXPECT_EQ(MUS.MusicRespectVolume, 1);
  ChangeMusicTrack("", 0);
  EXPECT_EQ(MUS.MusicRespectVolume, 0) << "the flag is still renewed";
  int stops = 0;
  // Each comparison adds 0 or 1, so this counts exact matches. The second empty request must not
  // add another stop entry.
  for (const auto& l : log()) stops += l == "audio: stop music (empty request)";
  EXPECT_EQ(stops, 1);
  EXPECT_EQ(sim.music_starts, 1u);
}

TEST_F(MusicTest, AFailedSwitchKeepsTheOldTrackWhichTheKeepAliveRestarts) {
  const std::string gone = track_path("connection");
  const std::string broken = track_path("broken");
  asset("Sounds/Music/broken.wav");
  // This file exists but cannot be decoded, so the switch passes the missing-file check and fails
  // at the load instead.
  sim.undecodable.insert(broken);
  struct Case {
    const char* track;
    std::string entry;
  };
  const Case cases[] = {{"connection", "audio: missing track " + gone},
                        {"broken", "audio: load failed " + broken + " err=Couldn't open music file"}};
  ChangeMusicTrack("Menu", 1);
  uint32_t t = 0;
  // Every pass needs Menu playing at its start: the first gets it from the call above, the second
  // from the keep-alive restart of the pass before.
  for (const Case& c : cases) {
    const uint64_t starts = sim.music_starts;
    ChangeMusicTrack(c.track, 1);
    EXPECT_FALSE(sim.music_playing()) << c.track;
    EXPECT_EQ(MUS.MusicFilePlaying, "Menu") << c.track;
    EXPECT_TRUE(logged(c.entry)) << c.track;
    t += 600;
    pump_until(t);  // one keep-alive check
    EXPECT_TRUE(sim.music_playing()) << c.track;
    EXPECT_EQ(sim.music_starts, starts + 1);
    EXPECT_EQ(sim.music_started.back(), track_path("Menu")) << "Menu again, from its beginning";
    EXPECT_EQ(sim.music_vol, 64);
  }
}

TEST_F(MusicTest, VolumeFollowsTrackFlagSettingsAndMaster) {
  struct Case {
    const char* track;
    int respect;
    double music, intro;
    int master;
    int mixer_volume;  // 0..128
    const char* entry;
  };
  // "title" takes the intro setting whatever its flag: 5.0 / 10 x 0.80 = 0.40, and 0.40 x 128 =
  // 51.2 gives 51. Other tracks take the music setting with flag 1, and full scale with flag 0, so
  // InGame at master 50 gives 64 although music is 2.5.
  const Case cases[] = {
      {"title", 0, 2.0, 5.0, 80, 51, "audio: volume set to 0.40 (file=title, respect=0, master=0.80)"},
      {"title", 1, 2.0, 10.0, 100, 128, "audio: volume set to 1.00 (file=title, respect=1, master=1.00)"},
      {"Menu", 1, 7.5, 1.0, 100, 96, "audio: volume set to 0.75 (file=Menu, respect=1, master=1.00)"},
      {"Menu", 1, 7.5, 1.0, 0, 0, "audio: volume set to 0.00 (file=Menu, respect=1, master=0.00)"},
      {"InGame", 0, 2.5, 1.0, 50, 64, "audio: volume set to 0.50 (file=InGame, respect=0, master=0.50)"},
  };
  for (const Case& c : cases) {
    CFG.Config_MusicVolume = c.music;
    CFG.Config_IntroVolume = c.intro;
    CFG.Config_MasterVolume = c.master;
    ChangeMusicTrack(c.track, c.respect);
    _apply_music_volume_for_context();
    EXPECT_EQ(sim.music_vol, c.mixer_volume) << c.entry;
    EXPECT_EQ(log().back(), c.entry);
  }
}

TEST_F(MusicTest, NoTrackOrMusicPausedByFocusLeavesTheVolumeAlone) {
  // 7 serves as a marker: if the function wrote any volume, it would be replaced. It is set again
  // below because starting Menu overwrites it.
  sim.music_vol = 7;
  _apply_music_volume_for_context();
  EXPECT_EQ(sim.music_vol, 7);
  ChangeMusicTrack("Menu", 1);
  sim.music_vol = 7;
  MUS._music_paused_by_focus = 1;
  _apply_music_volume_for_context();
  EXPECT_EQ(sim.music_vol, 7);
  EXPECT_EQ(log().back(), "audio: skip volume apply (paused by focus)");
}

TEST_F(MusicTest, StartUpVolumeComesFromTheMusicSettingBeforeAnyTrack) {
  CFG.Config_MusicVolume = 5.0;
  CFG.Config_MasterVolume = 50;
  // No track is set here, yet a level is applied: 5.0 / 10 x 0.50 x 128 = 32.
  apply_startup_music_volume();
  EXPECT_EQ(sim.music_vol, 32);
}

}  // namespace
