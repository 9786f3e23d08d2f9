/*
 * Checks the crowd and announcer sounds that accompany a match. CrowdControl takes an action name
 * and plays, raises or stops sounds, keeping the chant's level in g_match between calls;
 * VoiceControl plays one announcer cue and can wait after it. The tests compare the recorded
 * plays, volumes and channels with the simulated clock, which also picks among sound variants.
 */
#include "game/ball.h"
#include "game/crowd.h"
#include "match_fixture.h"

using namespace korvel;

namespace {

class CrowdTest : public MatchTest {};

// The chant starts at 10 and gains 5 per return: 45 at the seventh, where the shouts begin, and
// 100 at the eighteenth.
TEST_F(CrowdTest, TheChantGrowsByFiveAndTheShoutComesFromTheSeventhReturn) {
  CrowdControl("chant");
  EXPECT_EQ(count_played(SFX_Crowd_Chant), 1);
  EXPECT_NEAR(volume_of(SFX_Crowd_Chant), 10, 1e-9);
  for (int ret = 1; ret <= 18; ++ret) {
    SCOPED_TRACE(ret);
    const std::size_t before = sim.plays.size();
    CrowdControl("increase");
    EXPECT_EQ(g_match.Crowd_ChantVol, 10 + 5 * ret);
    EXPECT_NEAR(volume_of(SFX_Crowd_Chant), std::min(100, 10 + 5 * ret), 1e-9);
    // The clock decides which of the two shouts plays, so both are counted together.
    const int shouts = count_played(SFX_Crowd_OK[1], before) + count_played(SFX_Crowd_OK[2], before);
    EXPECT_EQ(shouts, ret >= 7 ? 1 : 0);
  }
  // The nineteenth return takes the stored count to 105 while the sound itself stays at 100.
  CrowdControl("increase");
  EXPECT_EQ(g_match.Crowd_ChantVol, 105) << "the count goes on past the cap";
  EXPECT_NEAR(volume_of(SFX_Crowd_Chant), 100, 1e-9);
}

TEST_F(CrowdTest, AServeWhileTheChantPlaysNeitherRestartsNorResetsIt) {
  CrowdControl("chant");
  CrowdControl("increase");
  // While the chant is playing this call changes nothing, so the level stays at 15. Only the reset
  // stops the sound and puts the level back to 10.
  CrowdControl("chant");
  EXPECT_EQ(count_played(SFX_Crowd_Chant), 1);
  EXPECT_EQ(g_match.Crowd_ChantVol, 15);
  CrowdControl("reset");
  EXPECT_FALSE(playing(SFX_Crowd_Chant));
  EXPECT_EQ(g_match.Crowd_ChantVol, 10);
  CrowdControl("chant");
  EXPECT_EQ(count_played(SFX_Crowd_Chant), 2) << "the next serve after a point starts it again";
}

TEST_F(CrowdTest, VariantsFollowTheClock) {
  struct Case {
    const char* action;
    uint32_t tick;
    std::string sound;
  };
  // Variant numbers begin at 1 and move with the tick: a cheer at 1000 is number 1, one at 1003 is
  // number 4. The ticks must rise from row to row, because the delay is an unsigned difference
  // from the current time.
  const Case cases[] = {{"cheer", 1000, SFX_Crowd_cheer[1]},
                        {"cheer", 1003, SFX_Crowd_cheer[4]},
                        {"clap", 2001, SFX_Crowd_Clap[2]},
                        {"epicfail", 3000, SFX_Crowd_EpicFail[1]},
                        {"epicfail", 3001, SFX_Crowd_EpicFail[2]},
                        {"won", 4000, SFX_Crowd_Won},
                        {"lost", 4001, SFX_Crowd_Lost},
                        {"start", 5000, SFX_Crowd_Loop}};
  for (const Case& c : cases) {
    sim.delay(c.tick - sim.now());
    const std::size_t before = sim.plays.size();
    CrowdControl(c.action);
    EXPECT_EQ(played_names(before), std::vector<std::string>{c.sound}) << c.action << " at " << c.tick;
  }
  EXPECT_EQ(played(sim.plays.size() - 1).back().loops, -1) << "the background loops";
  const std::size_t before = sim.plays.size();
  // Action names are case-sensitive, so "Cheer" is as unknown as the empty name.
  CrowdControl("Cheer");
  CrowdControl("");
  EXPECT_EQ(sim.plays.size(), before) << "unknown actions do nothing";
}

TEST_F(CrowdTest, ASecondAnnouncerCueCutsTheFirst) {
  VoiceControl("score2", 0);
  VoiceControl("scores", 0);
  const auto p = played();
  ASSERT_EQ(p.size(), 2u);
  EXPECT_EQ(p[0].what, "announcer:score2");
  EXPECT_EQ(p[1].what, "announcer:scores");
  EXPECT_EQ(p[0].channel, p[1].channel) << "one channel of its own";
  EXPECT_EQ(SND.entry(kVoiceHandle)->reserved, p[0].channel);
  EXPECT_EQ(g_match.VoiceHNDL, kVoiceHandle);
  EXPECT_EQ(SND.entry(kVoiceHandle)->pan, 0);
  EXPECT_NEAR(volume_of(kVoiceHandle), 100, 1e-9);
}

// The word "25" has no recording, yet its wait runs in full, so the pace of announcements does not
// depend on which files exist. Each call takes one millisecond more than its wait: 501 for 500,
// and 1 for 0.
TEST_F(CrowdTest, AnnouncerWaitsRunOnWithAMissingRecording) {
  struct Case {
    std::string word;
    int wait;
    bool heard;
  };
  for (const Case& c : {Case{"7", 500, true}, Case{"25", 500, false}, Case{"gamestart", 0, true}}) {
    const uint32_t t0 = sim.now();
    const std::size_t before = sim.plays.size();
    VoiceControl(c.word, c.wait);
    EXPECT_EQ(sim.now() - t0, static_cast<uint32_t>(c.wait + 1)) << c.word;
    EXPECT_EQ(count_played("announcer:" + c.word, before), c.heard ? 1 : 0);
  }
}

}  // namespace
