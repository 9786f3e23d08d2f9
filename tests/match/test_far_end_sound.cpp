// What the striker hears while its ball waits at the far end of a network match for the other side's
// stroke: the rolling sound rests, and glides to the returned ball when the stroke comes. The ball itself
// moves and decides exactly as before.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "audio/catalogue.h"
#include "audio/sound_mgr.h"
#include "game/ball.h"
#include "game/state.h"
#include "game/table_sounds.h"
#include "match/protocol.h"
#include "net/net_fixture.h"
#include "support/peer_lines.h"

using namespace korvel;

namespace {

constexpr uint32_t kFrame = 18;

class FarEnd : public SoundedNetTest {
 protected:
  void SetUp() override {
    SoundedNetTest::SetUp();
    load_sounds({SFX_Ballsound, SFX_BallBorder, SFX_Hit_Op, SFX_Hit_Me});
    connect_as(true);
    g_match.GameActive = 1;
    g_match.Me.x = 15;
    // Our stroke, nearly at the far end, sliding right towards the border.
    Ball& b = g_match.ball;
    b = Ball{};
    b.going = 2;
    b.x = 27;
    b.y = Config_BoardDepth - 0.05;
    b.direction = 2;
    b.speed = 0.06;
    b.speed2 = 0.2;
    start_rolling_sound();
  }
  int pan() const { return *SND.entry(SFX_Ballsound)->pan; }
  // One frame's ball and placement; the pan heard after it.
  int frame() {
    sim.delay(kFrame);
    HandleBall();
    UpdateSounds();
    return pan();
  }
};

TEST_F(FarEnd, TheSoundRestsWhileTheBallWaitsAndGlidesToTheReturnedBall) {
  frame();  // arrives
  ASSERT_GE(g_match.ball.y, Config_BoardDepth);
  const int rest = pan();
  const double arrived_at = g_match.ball.x;
  int border_plays = plays_of(SFX_BallBorder);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(frame(), rest) << "frame " << i << " of the wait";
  // The ball itself went on as always: along the border and back off it, silently.
  EXPECT_EQ(g_match.ball.direction, 1) << "it bounced";
  EXPECT_NE(g_match.ball.x, arrived_at);
  EXPECT_EQ(plays_of(SFX_BallBorder), border_plays) << "no bounce is heard while the sound rests";

  // The other side's stroke from its paddle at x 5: the ball is there at once, its sound in ~100 ms.
  g_match.Oponent.x = 5;
  receive("_P_BD3$_P_BS80$_P_BQ0$_P_BE$");
  EXPECT_EQ(g_match.ball.going, 1);
  EXPECT_EQ(g_match.ball.x, 5) << "the decisions see the ball where it is";
  EXPECT_EQ(pan(), rest) << "restarted where it rested";
  const int target = (5 - 15) * Config_PanStep;
  std::vector<int> pans;
  for (int i = 0; i < 8; ++i) pans.push_back(frame());
  int last = rest;
  for (std::size_t i = 0; i < pans.size(); ++i) {
    EXPECT_LE(std::abs(pans[i] - last), std::abs(target - rest) * static_cast<int>(kFrame) / 100 + 2) << "frame " << i;
    last = pans[i];
  }
  EXPECT_EQ(pans[0], rest) << "the glide starts from the resting place";
  EXPECT_NE(pans[4], target) << "not there before 100 ms";
  EXPECT_EQ(pans[6], target) << "there after 108 ms";
  EXPECT_EQ(pans[7], target);
}

TEST_F(FarEnd, APointWhileTheBallWaitsLeavesNothingToGlide) {
  for (int i = 0; i < 5; ++i) frame();
  receive("_P_G$");
  EXPECT_EQ(g_match.ball.going, 0);
  // Our next serve is heard where the ball is from its first frame.
  g_match.ball = Ball{};
  g_match.ball.going = 2;
  g_match.ball.x = 15;
  g_match.ball.direction = 3;
  g_match.ball.speed = 0.06;
  start_rolling_sound();
  EXPECT_EQ(frame(), 0);
}

TEST_F(FarEnd, AgainstTheComputerTheSoundFollowsTheBallAsBefore) {
  g_match.VsBot = 1;
  for (int i = 0; i < 3; ++i) {
    UpdateSounds();
    EXPECT_EQ(pan(), static_cast<int>((g_match.ball.x - g_match.Me.x) * Config_PanStep));
    g_match.ball.x -= 1;
    g_match.ball.y = Config_BoardDepth;
  }
}

}  // namespace
