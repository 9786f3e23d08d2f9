// Options, Sound in the registry: each group's volume and the stereo field scale what the game sets, and
// at 100 percent and Normal nothing changes.
#include <filesystem>
#include <fstream>

#include "audio/catalogue.h"
#include "audio/sound_mgr.h"
#include "files/assets.h"
#include "files/lang.h"
#include "files/settings.h"
#include "game/crowd.h"
#include "game/state.h"
#include "game/table_sounds.h"
#include "support/sim_fixture.h"

using namespace korvel;

namespace fs = std::filesystem;

namespace {

// Measures the level arithmetic of the sound registry by reading back what it sends to a simulated
// mixer channel. SetUp points ROOT at a temporary folder holding a dummy a.wav and opens the
// mixer, so no real audio is decoded. A test writes the global CFG, then calls something that
// works out the gains again (set_volume and set_pan, apply_master_volume or UpdateSounds) before
// it reads them. The last test checks only which group each sound belongs to.
class SoundOptionsTest : public SimTest {
 protected:
  fs::path root;
  void SetUp() override {
    SimTest::SetUp();
    root = fs::temp_directory_path() / ("korvel_sndopt_" + std::to_string(::getpid()));
    fs::create_directories(root / "Sounds");
    std::ofstream(root / "Sounds" / "a.wav") << "x";
    ROOT = root.string();
    std::string err;
    ASSERT_TRUE(sim.mix_open({44100, media::kAudioS16Sys, 2}, 512, nullptr, err));
    sim.mix_channels(32);
  }
  void TearDown() override {
    fs::remove_all(root);
    SimTest::TearDown();
  }
  // The mixer keeps each side as 0 to 255, so 102 reads as 0.4. The channel pointer is not
  // checked: pass only a channel that play or reserve returned.
  std::pair<double, double> gains(int channel) {
    const auto* c = sim.channel(channel);
    return {c->left / 255.0, c->right / 255.0};
  }
  // An output stream does not create folders, so the parent folders have to come first.
  void file(const std::string& relative) {
    fs::create_directories((root / relative).parent_path());
    std::ofstream(root / relative) << "x";
  }
};

TEST_F(SoundOptionsTest, GroupVolumesAndTheStereoFieldScaleTheGains) {
  struct Case {
    SoundGroup group;
    int effects, crowd, announcer;
    StereoMode stereo;
    double pan, volume;
    // Expected fractions of full level. Pan lowers only the side it moves away from: volume 80 at
    // pan 50 gives 0.8 x 0.5 = 0.4 left and 0.8 right.
    double left, right;
  };
  using G = SoundGroup;
  using S = StereoMode;
  const Case cases[] = {
      {G::Effects, 100, 100, 100, S::Normal, 50, 80, 0.4, 0.8},   // as without the options
      {G::Effects, 50, 100, 100, S::Normal, 50, 80, 0.2, 0.4},    // its own group halved
      {G::Effects, 100, 0, 0, S::Normal, 50, 80, 0.4, 0.8},       // the other groups do not touch it
      {G::Crowd, 100, 30, 100, S::Normal, 0, 100, 0.3, 0.3},      //
      {G::Announcer, 100, 100, 70, S::Normal, 0, 100, 0.7, 0.7},  //
      {G::None, 0, 0, 0, S::Normal, 0, 100, 1.0, 1.0},            // a menu sound: only the master volume
      {G::Effects, 100, 100, 100, S::Swapped, 50, 80, 0.8, 0.4},  // left and right exchanged
      {G::Effects, 100, 100, 100, S::Swapped, -100, 100, 0.0, 1.0},
      {G::None, 100, 100, 100, S::Swapped, -100, 100, 0.0, 1.0},    // every sound, grouped or not
      {G::Effects, 100, 100, 100, S::Narrow, -100, 100, 1.0, 0.4},  // pan -100 heard at -60
      {G::Effects, 100, 100, 100, S::Narrow, 50, 100, 0.7, 1.0},    // pan 50 heard at 30
  };
  SND.load("a", "Sounds/a.wav");
  // Started once and measured in each row, so the rows also show that a playing sound follows its
  // settings.
  const int ch = *SND.play("a");
  for (const Case& c : cases) {
    SND.set_group("a", c.group);
    CFG.effects_volume = c.effects;
    CFG.crowd_volume = c.crowd;
    CFG.announcer_volume = c.announcer;
    CFG.stereo = c.stereo;
    SND.set_volume("a", c.volume);
    // Comes last, so the gains read below are worked out with the whole row in place.
    SND.set_pan("a", c.pan);
    auto [l, r] = gains(ch);
    // One mixer step of tolerance: 0.7 x 255 is 178.5, which no whole level can match.
    EXPECT_NEAR(l, c.left, 1.0 / 255) << "group " << static_cast<int>(c.group) << " stereo "
                                      << static_cast<int>(c.stereo) << " pan " << c.pan;
    EXPECT_NEAR(r, c.right, 1.0 / 255);
    // Narrow and Swapped act only on the way to the mixer. At pan -100 in Narrow the channel gets
    // -60 while the entry still holds -100; storing the altered value would apply the option again
    // at the next update.
    EXPECT_EQ(SND.entry("a")->pan, static_cast<int>(c.pan)) << "the stored pan stays the game's";
  }
}

TEST_F(SoundOptionsTest, AChangeReachesASoundAlreadyPlayingWhenTheGainsAreAppliedAgain) {
  SND.load("a", "Sounds/a.wav");
  SND.set_group("a", SoundGroup::Crowd);
  const int ch = *SND.play("a", true);
  // Exact comparison works here because full level is 255 / 255.
  ASSERT_EQ(gains(ch), std::make_pair(1.0, 1.0));
  CFG.crowd_volume = 40;
  // Writing CFG alone is not what this test relies on: this call reapplies the group volumes as
  // well as the master volume.
  SND.apply_master_volume();
  EXPECT_NEAR(gains(ch).first, 0.4, 1.0 / 255);
  EXPECT_EQ(sim.channel(ch)->plays, 1u) << "not restarted";
}

TEST_F(SoundOptionsTest, WithSwappedStereoTheRollingBallsPanIsNegated) {
  file("Sounds/Pong/Rolling.wav");
  SND.load(SFX_Ballsound, "Sounds/Pong/Rolling.wav");
  SND.set_group(SFX_Ballsound, SoundGroup::Effects);
  // The reserved channel is the one measured, so play must use it.
  const int ch = *SND.reserve(SFX_Ballsound);
  SND.play(SFX_Ballsound, true, 0);
  g_match.Me.x = 15;
  g_match.ball.x = 25;  // to the player's right: pan 50
  g_match.ball.y = 10;  // volume 60
  UpdateSounds();
  // 0.6 x 0.5 on the left, the full 0.6 on the right.
  EXPECT_NEAR(gains(ch).first, 0.3, 1.0 / 255);
  EXPECT_NEAR(gains(ch).second, 0.6, 1.0 / 255);
  CFG.stereo = StereoMode::Swapped;
  UpdateSounds();
  EXPECT_NEAR(gains(ch).first, 0.6, 1.0 / 255) << "heard from the left";
  EXPECT_NEAR(gains(ch).second, 0.3, 1.0 / 255);
  EXPECT_EQ(SND.entry(SFX_Ballsound)->pan, 50);
}

TEST_F(SoundOptionsTest, TheCatalogueAndTheAnnouncerPutEachSoundInItsGroup) {
  // Only a.wav exists in this folder, so the entries must be registered even for sounds whose
  // files are absent.
  LoadSounds();
  for (const std::string* name : {&SFX_Ballsound, &SFX_BallBorder, &SFX_MeBorder, &SFX_OpBorder, &SFX_MeMove,
                                  &SFX_OpMove, &SFX_Hit_Me, &SFX_Hit_Op, &SFX_Goal[1], &SFX_Goal[8]})
    EXPECT_EQ(SND.entry(*name)->group, SoundGroup::Effects) << *name;
  for (const std::string* name : {&SFX_Crowd_Chant, &SFX_Crowd_cheer[1], &SFX_Crowd_Clap[2], &SFX_Crowd_EpicFail[1],
                                  &SFX_Crowd_Lost, &SFX_Crowd_Won, &SFX_Crowd_Loop, &SFX_Crowd_OK[1], &SFX_Crowd_Oh[3]})
    EXPECT_EQ(SND.entry(*name)->group, SoundGroup::Crowd) << *name;
  for (const std::string* name : {&SFX_Won, &SFX_Lost, &SFX_Buffer_Next, &SFX_Chat_Incoming})
    EXPECT_EQ(SND.entry(*name)->group, SoundGroup::None) << *name;
  // The announcer's words share one handle, so its group is looked up after a word has been
  // requested.
  VoiceControl("1", 0);
  EXPECT_EQ(SND.entry(kVoiceHandle)->group, SoundGroup::Announcer);
}

}  // namespace
