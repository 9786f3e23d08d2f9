/*
 * Checks that LoadSounds fills the sound table as a separately written list expects, whether the
 * files are present, absent or undecodable. That list gives the loading order, the file names and
 * which effects own a channel, and the tests compare it with SND and with what the simulated mixer
 * recorded. The order of calls matters: the fixture opens the mixer, a test then creates the files
 * it wants under the asset root, and only after that does it call LoadSounds.
 */
#include "audio/catalogue.h"
#include "audio/music.h"
#include "audio/sound_mgr.h"
#include "audio_fixture.h"
#include "files/lang.h"

using namespace korvel;

namespace {

// The effects in loading order, with their files and whether they own a channel.
struct Effect {
  std::string name, file;
  bool own;
};

// Position matters: entry i is compared with the i-th chunk loaded, and the own flags, counted in
// this order, give the channel numbers. SFX_Hit_Op is the eighth owner, so it gets 32 + 7 = 39.
std::vector<Effect> catalogue() {
  std::vector<Effect> out = {
      {"SFX_Ballsound", "Pong/Rolling.wav", true}, {"SFX_BallBorder", "Pong/Ballborder.wav", true},
      {"SFX_MeBorder", "Pong/border.wav", true},   {"SFX_OpBorder", "Pong/border.wav", true},
      {"SFX_MeMove", "Pong/move.wav", true},       {"SFX_OpMove", "Pong/move.wav", true},
      {"SFX_Hit_Me", "Pong/Hit.wav", true},        {"SFX_Hit_Op", "Pong/Hit.wav", true},
      {"SFX_Won", "Music/GAME_WON.wav", false},    {"SFX_Lost", "Music/GAME_LOST.wav", false}};
  // Members count from 1: three Oh members become SFX_Crowd_Oh_1 to SFX_Crowd_Oh_3, on
  // Crowd/oh1.wav to Crowd/oh3.wav.
  auto family = [&](const std::string& name, const std::string& stem, int members, bool own = false) {
    for (int i = 1; i <= members; ++i)
      out.push_back({name + "_" + std::to_string(i), stem + std::to_string(i) + ".wav", own});
  };
  family("SFX_Goal", "Pong/Goal", 8, true);
  out.push_back({"SFX_Crowd_Chant", "Crowd/chant.wav", false});
  family("SFX_Crowd_cheer", "Crowd/cheer", 5);
  family("SFX_Crowd_Clap", "Crowd/clap", 2);
  family("SFX_Crowd_EpicFail", "Crowd/EpicFail", 2);
  out.push_back({"SFX_Crowd_Lost", "Crowd/lost.wav", false});
  out.push_back({"SFX_Crowd_Won", "Crowd/won.wav", false});
  out.push_back({"SFX_Crowd_Loop", "Crowd/loop.wav", false});
  family("SFX_Crowd_OK", "Crowd/ok", 2);
  family("SFX_Crowd_Oh", "Crowd/oh", 3);
  out.push_back({"SFX_Buffer_Next", "Misc/buffernext.ogg", false});
  out.push_back({"SFX_Buffer_ItemNext", "Misc/bufferitemnext.ogg", false});
  out.push_back({"SFX_Chat_Incoming", "Misc/radio.ogg", false});
  out.push_back({"SFX_Chat_Sent", "Misc/radiosend.ogg", false});
  return out;
}

class CatalogueTest : public AudioTest {
 protected:
  void SetUp() override {
    AudioTest::SetUp();
    // LoadSounds speaks this text, and the load test expects it to be the only thing spoken.
    L_Text[1] = "Loading sounds";
    open_mixer();
  }
};

TEST_F(CatalogueTest, EveryEffectLoadsInTableOrderAndTheOwnChannelsAre32To47) {
  const auto effects = catalogue();
  ASSERT_EQ(effects.size(), 40u);
  for (const Effect& e : effects) asset("Sounds/" + e.file);
  LoadSounds();
  EXPECT_EQ(spoken(), std::vector<std::string>{"Loading sounds"});
  // A file shared by two effects, such as Pong/Hit.wav, is loaded once for each, so 37 different
  // files give 40 chunks.
  ASSERT_EQ(sim.chunks.size(), effects.size());
  int channel = 32;
  for (std::size_t i = 0; i < effects.size(); ++i) {
    const Effect& e = effects[i];
    EXPECT_EQ(sim.chunks[i].path, pjoin(ROOT, "Sounds/" + e.file)) << e.name;
    const SoundMgr::Entry* entry = SND.entry(e.name);
    ASSERT_NE(entry, nullptr) << e.name;
    EXPECT_FALSE(entry->missing) << e.name;
    // The counter moves on only for an effect with its own channel: the eight single ones take 32
    // to 39, the goal family 40 to 47.
    EXPECT_EQ(entry->reserved, e.own ? std::optional<int>(channel++) : std::nullopt) << e.name;
  }
  EXPECT_EQ(channel, 48);
  // An argument of -1 asks for the count without changing it. The fixture allocated 32, so the
  // reservations added 16.
  EXPECT_EQ(sim.mix_channels(-1), 48);
}

TEST_F(CatalogueTest, FamiliesKeepSlotZeroEmpty) {
  // The vector holds nine strings, so that index i names member i and callers count from 1.
  EXPECT_EQ(SFX_Goal.size() - 1, 8u);
  EXPECT_EQ(SFX_Goal.size() - 1, static_cast<std::size_t>(g_run.T.Config_GoalSounds));
  for (const std::string* slot0 : {&SFX_Goal[0], &SFX_Crowd_cheer[0], &SFX_Crowd_Clap[0], &SFX_Crowd_EpicFail[0],
                                   &SFX_Crowd_OK[0], &SFX_Crowd_Oh[0]})
    EXPECT_TRUE(slot0->empty());
  EXPECT_EQ(SFX_Crowd_cheer[5], "SFX_Crowd_cheer_5");
  EXPECT_EQ(SFX_Crowd_Oh[3], "SFX_Crowd_Oh_3");
}

TEST_F(CatalogueTest, WithEveryEffectAbsentLoadingCompletesAndOnlyTheMusicSounds) {
  asset("Sounds/Music/Menu.wav");
  LoadSounds();
  for (const Effect& e : catalogue()) {
    ASSERT_NE(SND.entry(e.name), nullptr) << e.name;
    EXPECT_TRUE(SND.entry(e.name)->missing) << e.name;
    EXPECT_EQ(PlaySound(e.name), std::nullopt) << e.name;
  }
  EXPECT_EQ(SND.entry(SFX_Hit_Op)->reserved, 39) << "the channels are still reserved";
  EXPECT_TRUE(sim.plays.empty());
  ChangeMusicTrack("Menu", 1);
  EXPECT_TRUE(sim.music_playing());
}

TEST_F(CatalogueTest, AnUndecodableFileLeavesOneSilentEntry) {
  for (const Effect& e : catalogue()) asset("Sounds/" + e.file);
  sim.undecodable.insert(pjoin(ROOT, "Sounds/Crowd/chant.wav"));
  LoadSounds();
  EXPECT_TRUE(SND.entry(SFX_Crowd_Chant)->missing);
  EXPECT_FALSE(SND.entry(SFX_Crowd_Chant)->has_sound);
  EXPECT_EQ(PlaySound(SFX_Crowd_Chant), std::nullopt);
  EXPECT_TRUE(PlaySound(SFX_Crowd_Loop).has_value());
}

}  // namespace
