
/*
 * Checks how SND ties named sounds to mixer channels and turns pan, volume and the master setting
 * into channel gains. A sound is loaded under a name, may be given a reserved channel, and is then
 * played; later pan and volume changes reach the channel while it sounds. Values are kept in the
 * entry as well as on the channel, which is why they outlast a missing file or a closed mixer. The
 * fixture points ROOT at a temporary folder and opens a simulated mixer with 32 channels, and many
 * expected indexes depend on that number.
 */
#include <filesystem>
#include <fstream>

#include "audio/sound_mgr.h"
#include "files/assets.h"
#include "files/settings.h"
#include "game/table_sounds.h"
#include "support/sim_fixture.h"

using namespace korvel;

namespace fs = std::filesystem;

namespace {

class SoundMgrTest : public SimTest {
 protected:
  fs::path root;
  void SetUp() override {
    SimTest::SetUp();
    // The process id keeps test processes that run side by side out of each other's folder.
    root = fs::temp_directory_path() / ("korvel_snd_" + std::to_string(::getpid()));
    fs::create_directories(root / "Sounds");
    // One byte is enough, because the tests look at channels and gains and not at decoded audio.
    for (const char* f : {"a.wav", "b.wav", "c.wav"}) std::ofstream(root / "Sounds" / f) << "x";
    ROOT = root.string();
    std::string err;
    ASSERT_TRUE(sim.mix_open({44100, media::kAudioS16Sys, 2}, 512, nullptr, err));
    sim.mix_channels(32);
  }
  void TearDown() override {
    fs::remove_all(root);
    SimTest::TearDown();
  }
  // Turns the 0 to 255 side levels into 0 to 1. The channel is dereferenced directly, so it has to
  // exist.
  std::pair<double, double> gains(int channel) {
    const auto* c = sim.channel(channel);
    return {c->left / 255.0, c->right / 255.0};
  }
};

TEST_F(SoundMgrTest, ReservationsComeAfterTheGeneralChannels) {
  EXPECT_EQ(SND.reserve("one"), 32);
  // An argument of -1 asks for the channel count without changing it. With 32 general channels (0
  // to 31), the first reservation takes index 32 and the count becomes 33.
  EXPECT_EQ(sim.mix_channels(-1), 33);
  EXPECT_EQ(SND.reserve("two"), 33);
  EXPECT_EQ(SND.reserve("one"), 32) << "re-reserving adds nothing";
  EXPECT_EQ(sim.mix_channels(-1), 34);
}

TEST_F(SoundMgrTest, ANonReservedSoundRestartsOnItsOwnChannel) {
  SND.load("a", "Sounds/a.wav");
  auto first = SND.play("a");
  ASSERT_TRUE(first);
  auto second = SND.play("a");
  EXPECT_EQ(first, second);
  EXPECT_EQ(sim.channel(*first)->plays, 2u);
}

// Pan is cut toward zero, so -12.7 becomes -12 and not -13, and is held within -100 to 100. Volume
// comes in as a percentage and is stored as a fraction from 0 to 1.
TEST_F(SoundMgrTest, PanAndVolumeAreStoredTruncatedAndClamped) {
  SND.load("a", "Sounds/a.wav");
  SND.set_pan("a", -12.7);
  EXPECT_EQ(SND.entry("a")->pan, -12);
  SND.set_pan("a", 250);
  EXPECT_EQ(SND.entry("a")->pan, 100);
  SND.set_volume("a", 150);
  EXPECT_EQ(SND.entry("a")->volume, 1.0);
  SND.set_volume("a", -5);
  EXPECT_EQ(SND.entry("a")->volume, 0.0);
}

TEST_F(SoundMgrTest, GainsFollowPanVolumeAndMaster) {
  struct Case {
    double pan, volume;
    int master;
    double left, right;
  };
  // Volume times master sets the level, and pan lowers only the side it points away from. For pan
  // 50, volume 80 and master 50, the level is 0.8 x 0.5 = 0.4: the right side keeps 0.4 and the
  // left gets half, 0.2.
  const Case cases[] = {
      {-100, 80, 100, 0.8, 0.0}, {50, 80, 100, 0.4, 0.8}, {50, 80, 50, 0.2, 0.4}, {0, 100, 100, 1.0, 1.0}};
  SND.load("a", "Sounds/a.wav");
  int ch = *SND.play("a");
  for (const Case& c : cases) {
    CFG.Config_MasterVolume = c.master;
    SND.set_volume("a", c.volume);
    SND.set_pan("a", c.pan);
    auto [l, r] = gains(ch);
    // Gains are held in whole steps of 1/255, so a result may be off by up to one step.
    EXPECT_NEAR(l, c.left, 1.0 / 255) << "pan " << c.pan << " master " << c.master;
    EXPECT_NEAR(r, c.right, 1.0 / 255);
    // On stereo the side gains carry the whole level. The channel volume has to stay full, or the
    // loudness would be applied twice.
    EXPECT_EQ(sim.channel(ch)->volume, 128);
  }
}

TEST_F(SoundMgrTest, SilentStartThenAudibleWithoutRestart) {
  SND.load("a", "Sounds/a.wav");
  // Volume 0 still starts the loop and takes a channel, so the later change only has to raise the
  // gains; plays stays at 1.
  int ch = *SND.play("a", true, 0);
  EXPECT_EQ(gains(ch), std::make_pair(0.0, 0.0));
  SND.set_volume("a", 100);
  EXPECT_EQ(gains(ch), std::make_pair(1.0, 1.0));
  EXPECT_EQ(sim.channel(ch)->plays, 1u);
}

TEST_F(SoundMgrTest, MissingFilesNeverSound) {
  SND.load("gone", "Sounds/none.wav");
  EXPECT_TRUE(SND.entry("gone")->missing);
  EXPECT_FALSE(SND.play("gone"));
  EXPECT_FALSE(SND.play("never-loaded"));
  SND.set_volume("gone", 40);
  EXPECT_EQ(SND.entry("gone")->volume, 0.4) << "values are kept for a later reload";
}

TEST_F(SoundMgrTest, StopAllSilencesReservedChannelsToo) {
  SND.load("a", "Sounds/a.wav");
  SND.load("b", "Sounds/b.wav");
  SND.reserve("b");
  int a = *SND.play("a", true);
  int b = *SND.play("b", true);
  // Here "a" sits on a general channel and "b" on a reserved one, and -1 has to stop both.
  StopSound(-1);
  EXPECT_FALSE(sim.mix_playing(a));
  EXPECT_FALSE(sim.mix_playing(b));
}

TEST_F(SoundMgrTest, BusyChannelsGrowByFour) {
  // Two loops fill channels 0 and 1, so "c" finds none free. The count grows from 2 to 6 and "c"
  // takes the first new index, 2.
  sim.mix_channels(2);
  SND.load("a", "Sounds/a.wav");
  SND.load("b", "Sounds/b.wav");
  SND.load("c", "Sounds/c.wav");
  SND.play("a", true);
  SND.play("b", true);
  EXPECT_EQ(SND.play("c"), 2);
  EXPECT_EQ(sim.mix_channels(-1), 6);
}

TEST_F(SoundMgrTest, FreeKeepsTheReservationForTheNextLoad) {
  SND.load("b", "Sounds/b.wav");
  int reserved = *SND.reserve("b");
  // Freeing drops the sound but not its reserved index, so the name cannot play until it is loaded
  // again, and then returns to the same channel.
  SND.free("b");
  EXPECT_FALSE(SND.play("b"));
  SND.load("b", "Sounds/b.wav");
  EXPECT_EQ(SND.play("b"), reserved);
}

TEST_F(SoundMgrTest, ClosedMixerTouchesNothingAndReloadRebindsChannels) {
  SND.load("a", "Sounds/a.wav");
  SND.load("b", "Sounds/b.wav");
  EXPECT_EQ(SND.reserve("b"), 32);
  SND.set_pan("b", -50);
  sim.mix_close();
  EXPECT_FALSE(SND.play("a"));
  EXPECT_FALSE(SND.reserve("c"));
  SND.set_volume("a", 20);  // no channel to touch, no failure

  std::string err;
  ASSERT_TRUE(sim.mix_open({44100, media::kAudioS16Sys, 2}, 512, nullptr, err));  // 8 channels again
  // The reopened mixer has too few channels for index 32, so the reload must raise the count
  // before "b" can play there. Pan -50 leaves the left at 255 and halves the right: 127.5 is cut
  // to 127.
  SND.reload_all();
  EXPECT_EQ(sim.mix_channels(-1), 36) << "the reserved index 32 raises the count to 32 + 4";
  EXPECT_EQ(SND.play("b"), 32);
  EXPECT_EQ(sim.channel(32)->left, 255);
  EXPECT_EQ(sim.channel(32)->right, 127) << "pans survive a reload";
  EXPECT_TRUE(SND.play("a"));
}

TEST_F(SoundMgrTest, GeneratePanPlacesByTheTable) {
  struct Case {
    double lx, sx, sy;
    int pan;
    double volume;
  };
  // Each unit of sx - lx gives 5 of pan, cut to a whole number and limited to 100 either way: 17.9
  // - 15 = 2.9 gives 14.5, stored as 14. Each unit of sy away from 0, in either direction, takes
  // 0.04 off the volume, so 10 gives 0.6 and 25 or more gives 0.
  const Case cases[] = {
      {15, 25, 10, 50, 0.6}, {15, 15, 20, 0, 0.2},  {15, 15, -5, 0, 0.8},   {15, 17.9, 0, 14, 1.0},
      {15, 5, 0, -50, 1.0},  {0, 30, 25, 100, 0.0}, {29, 1, 30, -100, 0.0},
  };
  SND.load("a", "Sounds/a.wav");
  int ch = *SND.play("a");
  for (const Case& c : cases) {
    generate_pan(c.lx, 0, c.sx, c.sy, Config_PanStep, Config_Volumestep, "a");
    EXPECT_EQ(SND.entry("a")->pan, c.pan) << c.sx << "," << c.sy;
    EXPECT_NEAR(*SND.entry("a")->volume, c.volume, 1e-9);
  }
  // The last case left the sound silent. Placing it again must reach the running channel without a
  // new play: volume 0.6 at pan 50 gives 0.3 left and 0.6 right.
  generate_pan(15, 0, 25, 10, Config_PanStep, Config_Volumestep, "a");
  auto [l, r] = gains(ch);
  EXPECT_NEAR(l, 0.3, 1.0 / 255);
  EXPECT_NEAR(r, 0.6, 1.0 / 255);
}

TEST_F(SoundMgrTest, UpdateSoundsPlacesBallAndOpponentEveryFrame) {
  // All four names share one file but have their own entry and channel, so each can be placed
  // separately.
  for (const char* n : {"SFX_Ballsound", "SFX_BallBorder", "SFX_OpBorder", "SFX_OpMove"}) {
    SND.load(n, "Sounds/a.wav");
    SND.reserve(n);
  }
  g_match.Me.x = 15;
  g_match.ball = {25, 10, 0, 0, 0, 0};
  g_match.Oponent.x = 5;
  UpdateSounds();
  EXPECT_EQ(SND.entry("SFX_Ballsound")->pan, 50);
  EXPECT_EQ(SND.entry("SFX_BallBorder")->volume, 0.6);
  EXPECT_EQ(SND.entry("SFX_OpMove")->pan, -50);
  EXPECT_NEAR(*SND.entry("SFX_OpBorder")->volume, 0.2, 1e-9);
}

TEST_F(SoundMgrTest, AMissingSoundKeepsItsPlacementButNoChannelChanges) {
  SND.load("gone", "Sounds/none.wav");
  const int ch = *SND.reserve("gone");
  generate_pan(15, 0, 25, 10, Config_PanStep, Config_Volumestep, "gone");
  EXPECT_EQ(SND.entry("gone")->pan, 50);
  EXPECT_NEAR(*SND.entry("gone")->volume, 0.6, 1e-9);
  // The position is stored, but nothing was loaded to sound, so the reserved channel keeps its
  // full gains.
  EXPECT_EQ(gains(ch), std::make_pair(1.0, 1.0));
}

TEST_F(SoundMgrTest, AMonoDeviceGetsTheLouderSideAsTheChannelVolume) {
  sim.mix_close();
  // The open call still asks for two channels, but the device grants one, and SND has to go by
  // what was granted.
  sim.granted_channels = 1;
  std::string err;
  ASSERT_TRUE(sim.mix_open({44100, media::kAudioS16Sys, 2}, 512, nullptr, err));
  SND.load("a", "Sounds/a.wav");
  const int ch = *SND.play("a", false, 80);
  // Fully left at 0.8 gives sides of 0.8 and 0. The louder one becomes the channel volume, 102.4
  // cut to 102, so panning does not mute a mono device.
  SND.set_pan("a", -100);
  EXPECT_EQ(sim.channel(ch)->volume, 102) << "0.8 of 128";
  EXPECT_EQ(gains(ch), std::make_pair(1.0, 1.0)) << "no stereo gains on one speaker";
}

TEST_F(SoundMgrTest, ReplayingCutsOffTheOldSoundAndStartsAtItsPlace) {
  SND.load("a", "Sounds/a.wav");
  SND.set_pan("a", 100);
  const int ch = *SND.play("a", true, 50);
  EXPECT_TRUE(sim.mix_playing(ch));
  // The second play takes over the channel while the loop still runs. It replaces the loop flag
  // and the volume, but keeps the pan set before the first play.
  EXPECT_EQ(SND.play("a", false, 100), ch);
  EXPECT_EQ(sim.channel(ch)->loops, 0);
  EXPECT_EQ(sim.channel(ch)->left, 0);
  EXPECT_EQ(sim.channel(ch)->right, 255);
  EXPECT_EQ(sim.channel(ch)->volume, 128);
}

}  // namespace
