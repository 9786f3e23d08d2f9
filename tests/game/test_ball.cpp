/*
 * Checks the flight of the ball against the real match code on simulated media: serves, returns,
 * reach limits, side borders, lost points and the pause. A test calls begin() first, because that
 * resets the positions, and only then overwrites the ball and paddles in g_match. Some tests run
 * whole frames, where the order of movement and key handling matters; others call ShootBall or
 * HandleBall directly to isolate one stroke or one step. Results are read back from g_match and
 * from the simulator's clock, play records and titles. Random gains are checked as ranges, exact
 * arithmetic with a tiny tolerance.
 */
#include <cmath>

#include "game/ball.h"
#include "game/bot.h"
#include "game/crowd.h"
#include "game/history.h"
#include "game/state.h"
#include "match_fixture.h"

using namespace korvel;

namespace {

// Codes used throughout: going is 1 toward the player (falling y), 2 toward the computer (rising
// y) and 0 out of play; direction is 1 for falling x, 2 for rising x and 3 for straight.
class BallTest : public MatchTest {
 protected:
  // A ball coming at the player at (x, y).
  void incoming(double x, double y, double speed = 0.1) {
    g_match.ball.x = x;
    g_match.ball.y = y;
    g_match.ball.speed = speed;
    g_match.ball.speed2 = 0;
    g_match.ball.direction = 3;
    g_match.ball.going = 1;
  }
};

// The frame counts are the table's depth divided by the speed, rounded up: 20 / 0.06 = 333.3 gives
// 334, and 20 / 0.24 = 83.3 gives 84. The frame that serves is not counted, since it leaves the
// ball at the player's edge.
TEST_F(BallTest, AServeCrossesTheTableInFramesSetByTheLevel) {
  struct Case {
    int level;
    double speed;
    int frames;
  };
  for (const Case& c : {Case{2, 0.06, 334}, Case{5, 0.24, 84}}) {
    SCOPED_TRACE(c.level);
    begin(c.level);
    sim.tap_at(sim.now(), media::key::Up);
    frames(1);
    ASSERT_EQ(g_match.ball.going, 2);
    EXPECT_NEAR(g_match.ball.speed, c.speed, 1e-12);
    const uint32_t served_at = sim.now();
    int n = 0;
    // The limit of 1000 ends the loop if the ball stops short, so a broken serve shows up as a
    // wrong count instead of a hang.
    while (g_match.ball.y < Config_BoardDepth && n < 1000) {
      frames(1);
      ++n;
    }
    EXPECT_EQ(n, c.frames);
    EXPECT_GE(sim.now() - served_at, static_cast<uint32_t>(c.frames * 18));
    // With no arrow held the serve went straight on.
    EXPECT_EQ(g_match.ball.direction, 3);
    EXPECT_EQ(g_match.ball.x, 15.0);
  }
}

// The angle is 0.03 plus 0.02 for each unit between the paddle and the middle at 15, capped at
// 0.25. J at 20 gives 0.03 + 5 x 0.02 = 0.13, and L at 12 gives 0.03 + 3 x 0.02 = 0.09. Opposite
// keys cancel out to a straight serve, even off centre.
TEST_F(BallTest, TheServeTakesItsAngleFromTheKeysHeld) {
  struct Case {
    std::initializer_list<Keycode> keys;
    double me_x;
    int direction;
    double speed2;
  };
  const Case cases[] = {
      {{}, 15, 3, 0.0},
      {{media::key::Left}, 15, 1, 0.03},
      {{media::key::J}, 20, 1, 0.13},
      {{media::key::Left}, 1, 1, 0.25},  // 0.03 + 14 x 0.02 would be 0.31: the cap holds
      {{media::key::Right}, 29, 2, 0.25},
      {{media::key::L}, 12, 2, 0.09},
      {{media::key::Left, media::key::Right}, 15, 3, 0.0},
      {{media::key::J, media::key::L}, 4, 3, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.me_x);
    begin(2);
    g_match.Me.x = c.me_x;
    // The chant is expected as the third sound of every serve, so each case starts with the crowd
    // reset.
    CrowdControl("reset");
    const std::size_t before = sim.plays.size();
    hold(c.keys);
    ShootBall();
    EXPECT_EQ(g_match.ball.direction, c.direction);
    EXPECT_NEAR(g_match.ball.speed2, c.speed2, 1e-12);
    EXPECT_EQ(g_match.ball.x, c.me_x);
    EXPECT_EQ(g_match.ball.y, 0.0);
    EXPECT_EQ(g_match.ball.going, 2);
    const auto names = played_names(before);
    ASSERT_GE(names.size(), 3u);
    EXPECT_EQ(names[0], SFX_Hit_Me);
    EXPECT_EQ(names[1], SFX_Ballsound);
    EXPECT_EQ(names[2], SFX_Crowd_Chant);
    EXPECT_NEAR(volume_of(SFX_Hit_Me), 100, 1e-9);
    EXPECT_EQ(SND.entry(SFX_Hit_Me)->pan, 0);
    // Keys still held here would bend the serve of the next case.
    release_all(c.keys);
  }
}

// Fractions of a thousandth are cut off, not rounded: 0.0719 goes out as 71 and 0.0019 as 1. A
// serve sends its angle (BQ) before its speed (BS), a return the other way round.
TEST_F(BallTest, StrokeLinesGoOutInTheirOrderAsWholeThousandths) {
  using Lines = std::array<std::string, 4>;
  EXPECT_EQ(serve_lines(1, 0.06, 0.25), (Lines{"_P_BD1", "_P_BQ250", "_P_BS60", "_P_BE"}));
  EXPECT_EQ(return_lines(3, 0.0719, 0.0019), (Lines{"_P_BD3", "_P_BS71", "_P_BQ1", "_P_BE"}));
}

// Less than 0.15 from the paddle's centre counts as straight, hence the pair -0.149 and 0.15.
// Beyond that the ball leaves toward the side it was met on: 0.5 away gives 0.03 + 0.5 x 0.048 =
// 0.054. A straight return still receives the random gain in speed2.
TEST_F(BallTest, AReturnIsAngledByWhereThePaddleMetTheBall) {
  struct Case {
    double delta;
    int direction;
    double angle;  // before the random gain: 0.03 + |delta| x 0.03 x 1.6 at level 2, none when straight
  };
  const Case cases[] = {{0.0, 3, 0.0},    {0.1, 3, 0.0},    {-0.149, 3, 0.0}, {0.15, 2, 0.0372},
                        {-0.5, 1, 0.054}, {3.9, 2, 0.2172}, {-3.9, 1, 0.2172}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.delta);
    begin(2);
    incoming(15 + c.delta, 3, 0.07);
    const std::size_t before = sim.plays.size();
    const int chant = g_match.Crowd_ChantVol;
    ShootBall();
    EXPECT_EQ(g_match.ball.going, 2);
    EXPECT_EQ(g_match.ball.direction, c.direction);
    EXPECT_EQ(g_match.ball.x, 15 + c.delta) << "struck where it was";
    EXPECT_EQ(g_match.ball.y, 3.0);
    // Level 2 gains: 0.004 to 0.01 in speed, 0.0008 to 0.002 in angle.
    const double gained = g_match.ball.speed - 0.07;
    EXPECT_GE(gained, 0.004 - 1e-12);
    EXPECT_LE(gained, 0.01 + 1e-12);
    EXPECT_GE(g_match.ball.speed2 - c.angle, 0.0008 - 1e-12);
    EXPECT_LE(g_match.ball.speed2 - c.angle, 0.002 + 1e-12);
    EXPECT_EQ(played_names(before).front(), SFX_Hit_Me);
    EXPECT_EQ(g_match.Crowd_ChantVol, chant + 5);
  }
}

// In turn: too far up the table, too far to either side (4.0 is already out, while 3.9 is returned
// above), moving away from the player, and at the far end.
TEST_F(BallTest, AStrokeOutOfReachDoesNothing) {
  struct Case {
    int going;
    double y, dx;
  };
  const Case cases[] = {{1, 6.0, 0}, {1, 3, 4.0}, {1, 3, -4.0}, {2, 3, 0}, {1, 19, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.going << " " << c.y << " " << c.dx);
    begin(2);
    incoming(15 + c.dx, c.y);
    g_match.ball.going = c.going;
    const Ball before = g_match.ball;
    const std::size_t plays = sim.plays.size();
    ShootBall();
    EXPECT_EQ(g_match.ball.going, before.going);
    EXPECT_EQ(g_match.ball.speed, before.speed);
    EXPECT_EQ(g_match.ball.direction, before.direction);
    EXPECT_EQ(sim.plays.size(), plays) << "no sound, no cost";
  }
  begin(2);
  g_match.ServeActive = 0;
  ShootBall();
  EXPECT_EQ(g_match.ball.going, 0) << "no serve on the computer's turn";
}

// The miss is judged before the ball moves. From 1.05 a step of 0.1 reaches 0.95, which leaves the
// rest of that frame for a stroke; the point is lost only when the next frame finds the ball below
// 1.
TEST_F(BallTest, ABallJustBelowOneCanStillBeReturnedInTheSameFrame) {
  begin(2);
  incoming(15, 1.05);
  sim.tap_at(sim.now(), media::key::Up);
  frames(1);
  EXPECT_EQ(g_match.ball.going, 2);
  EXPECT_EQ(g_match.Oponent.score, 0);

  begin(2);
  incoming(15, 1.05);
  frames(1);
  EXPECT_LT(g_match.ball.y, 1.0);
  EXPECT_EQ(g_match.ball.going, 1) << "still in play after the step that took it below 1";
  frames(1);
  EXPECT_EQ(g_match.ball.going, 0);
  EXPECT_EQ(g_match.Oponent.score, 1);
}

TEST_F(BallTest, TheComputerDecidesOneFrameAfterTheBallArrives) {
  begin(2);
  // With both random influences at zero the computer heads straight for the ball, so its position
  // after one frame can be predicted exactly.
  g_run.BotErrorChance = 0;
  g_run.BotOffsetRange = 0;
  // The initialiser order is x, y, speed, speed2, direction, going.
  g_match.ball = Ball{15, 19.95, 0.1, 0, 3, 2};
  g_match.Oponent.x = 10.7;  // 4.3 away: out of reach on arrival, in reach one step later
  frames(1);
  EXPECT_GE(g_match.ball.y, Config_BoardDepth);
  EXPECT_EQ(g_match.ball.going, 2) << "the ball waits at the far end";
  EXPECT_NEAR(g_match.Oponent.x, 10.7 + bot_step_length(), 1e-9);
  frames(1);
  EXPECT_EQ(g_match.ball.going, 1);
  EXPECT_EQ(g_match.Me.score, 0);
}

// The limit itself is out of reach: below 2 at level 1, below 4 at level 2, below 4.5 at levels 4
// and 5. HandleBall is called directly so that the paddle stays at the offset under test. The
// direction of a missed case is a filler and is not compared.
TEST_F(BallTest, TheComputerReachesOnlyAsFarAsItsLevelAllows) {
  struct Case {
    int level;
    double offset;
    bool returned;
    int direction;  // of the return: toward the side of the paddle the ball met
  };
  const Case cases[] = {{1, 1.99, true, 2}, {1, 2.0, false, 0},  {2, 3.99, true, 2},
                        {2, 4.0, false, 0}, {3, -3.99, true, 1}, {4, 4.49, true, 2},
                        {4, 4.5, false, 0}, {5, -4.49, true, 1}, {5, -4.5, false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.level << " " << c.offset);
    begin(c.level);
    g_match.ball = Ball{15, Config_BoardDepth, 0.1, 0, 3, 2};
    g_match.Oponent.x = 15 - c.offset;
    const std::size_t before = sim.plays.size();
    HandleBall();
    EXPECT_EQ(g_match.ball.going, c.returned ? 1 : 0);
    EXPECT_EQ(g_match.Me.score, c.returned ? 0 : 1);
    if (c.returned) {
      EXPECT_EQ(played_names(before).front(), SFX_Hit_Op);
      EXPECT_EQ(g_match.ball.direction, c.direction);
      EXPECT_LT(g_match.ball.y, Config_BoardDepth) << "already on its way back";
    }
  }
}

// The player's factor of 1.6 would start this return at 0.03 + 2 x 0.048 = 0.126, well outside the
// range accepted below.
TEST_F(BallTest, TheComputerReturnHasNoExtraAngleFactor) {
  begin(2);
  g_match.ball = Ball{17, Config_BoardDepth, 0.1, 0, 3, 2};
  g_match.Oponent.x = 15;
  HandleBall();
  ASSERT_EQ(g_match.ball.going, 1);
  EXPECT_EQ(g_match.ball.direction, 2);
  // 0.03 + 2 x 0.03 = 0.09 (no factor 1.6), plus a gain of 0.0008 to 0.002, then this frame's damping
  // of 0.99: between 0.0908 x 0.99 and 0.092 x 0.99.
  EXPECT_GE(g_match.ball.speed2, 0.089892 - 1e-12);
  EXPECT_LE(g_match.ball.speed2, 0.09108 + 1e-12);
}

// The first step goes from 1.1 to 0.9 and turns the ball round. The second starts outside the
// border, yet must not bounce again: 0.9 + 0.1683 = 1.0683 brings it back in. A speed of 0.06 is
// too slow for lateral scaling, so the step equals speed2.
TEST_F(BallTest, ASideBorderReflectsTheBallOnceWithoutClampingIt) {
  begin(2);
  g_match.ball = Ball{1.1, 10, 0.06, 0.2, 1, 1};
  const std::size_t before = sim.plays.size();
  HandleBall();
  EXPECT_NEAR(g_match.ball.x, 0.9, 1e-12) << "not put back inside";
  EXPECT_EQ(g_match.ball.direction, 2);
  EXPECT_NEAR(g_match.ball.speed2, 0.1683, 1e-12) << "0.2, less 15 % at the border, less 1 % damping";
  EXPECT_EQ(count_played(SFX_BallBorder, before), 1);
  HandleBall();
  EXPECT_GT(g_match.ball.x, 1.0);
  EXPECT_EQ(g_match.ball.direction, 2);
  EXPECT_EQ(count_played(SFX_BallBorder, before), 1);
}

// Above the threshold of 0.115 the step is multiplied by speed / 0.05, up to 2.8: 0.12 gives 2.4,
// while 0.2 gives 2.8 instead of 4. The step uses the angle before damping. The cap applies again
// after damping, so 0.3 becomes 0.297 and then 0.25, not 0.2475.
TEST_F(BallTest, TheLateralStepScalesWithAFastBallButSpeed2DoesNot) {
  struct Case {
    double speed, speed2, step, damped;
  };
  // Level 2: scaling starts above 2.3 times the base speed of 0.05. The damping takes 1 % and the
  // angle never exceeds 0.25.
  const Case cases[] = {{0.06, 0.1, 0.1, 0.099},
                        {0.06, 0.3, 0.25, 0.25},
                        {0.2, 0.1, 0.28, 0.099},
                        {0.12, 0.1, 0.24, 0.099},
                        {0.2, 0.3, 0.7, 0.25}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.speed << " " << c.speed2);
    begin(2);
    g_match.ball = Ball{10, 10, c.speed, c.speed2, 2, 1};
    HandleBall();
    EXPECT_NEAR(g_match.ball.x - 10, c.step, 1e-12);
    EXPECT_NEAR(g_match.ball.speed2, c.damped, 1e-12);
  }
}

TEST_F(BallTest, PointSequenceAInOrderWithItsWaits) {
  begin(2);
  // The chant and the rolling sound are started first so that the test can see the lost point stop
  // them.
  CrowdControl("chant");
  start_rolling_sound();
  g_match.ball = Ball{15, 0.5, 0.1, 0, 3, 1};
  const std::size_t plays = sim.plays.size(), titles = sim.titles.size();
  const uint32_t t0 = sim.now();
  // The whole sequence runs inside this one call, which moves the simulated clock on through its
  // waits.
  HandleBall();
  const uint32_t took = sim.now() - t0;

  EXPECT_EQ(g_match.ball.going, 0);
  EXPECT_FALSE(playing(SFX_Ballsound));
  EXPECT_FALSE(playing(SFX_Crowd_Chant));
  EXPECT_EQ(g_match.crowd_going, 0);
  EXPECT_EQ(g_match.Oponent.score, 1);

  const auto p = played(plays);
  ASSERT_EQ(p.size(), 6u);
  // Only the start of the name is compared, as which recording of the family plays is left open.
  EXPECT_EQ(p[0].what.rfind("SFX_Goal_", 0), 0u);
  EXPECT_NEAR(volume_of(p[0].what), 100, 1e-9);
  EXPECT_EQ(p[1].what.rfind("SFX_Crowd_EpicFail_", 0), 0u);
  EXPECT_EQ(p[2].what.rfind("announcer:score", 0), 0u);
  EXPECT_EQ(p[3].what, "announcer:scores");
  EXPECT_EQ(p[4].what, "announcer:0");
  EXPECT_EQ(p[5].what, "announcer:1");
  EXPECT_EQ(p[0].time, t0);
  EXPECT_EQ(p[2].time, t0);
  EXPECT_NEAR(p[3].time - t0, 120 + 3000, 10);
  EXPECT_NEAR(p[4].time - p[3].time, 500, 5);
  EXPECT_NEAR(p[5].time - p[4].time, 500, 5);
  EXPECT_NEAR(took, 120 + 3000 + 500 + 500 + 300, 15) << "about 4.4 s";

  const auto spoken_now = spoken_since(titles);
  // The player's score comes first, in the title as in the announcer's numbers. This is only the
  // first point of the serve turn, so the player keeps the serve.
  EXPECT_EQ(spoken_now, (std::vector<std::string>{"You: 0 Computer 1", "You serve"}));
  ASSERT_FALSE(HIST.EventBuffer.empty());
  EXPECT_EQ(HIST.EventBuffer.back(), "Goal for opponent");
  EXPECT_EQ(g_match.ServeTurnUsed, 1);
}

TEST_F(BallTest, PointSequenceBInOrderWithItsWaits) {
  begin(2);
  g_match.ServeActive = 0;
  g_match.ServeTurnUsed = 1;
  g_match.Me.score = 4;
  g_match.Oponent.score = 2;
  g_match.ball = Ball{15, Config_BoardDepth, 0.1, 0, 3, 2};
  // 13 units from the ball, far beyond the level's reach, so the computer is sure to miss.
  g_match.Oponent.x = 2;
  const std::size_t plays = sim.plays.size(), titles = sim.titles.size();
  const uint32_t t0 = sim.now();
  HandleBall();
  const uint32_t took = sim.now() - t0;

  EXPECT_EQ(g_match.Me.score, 5);
  const auto p = played(plays);
  ASSERT_EQ(p.size(), 6u);
  EXPECT_EQ(p[0].what.rfind("SFX_Goal_", 0), 0u);
  EXPECT_EQ(p[1].what.rfind("SFX_Crowd_cheer_", 0), 0u);
  EXPECT_EQ(p[2].what.rfind("announcer:score", 0), 0u);
  EXPECT_EQ(p[3].what, "announcer:scores");
  EXPECT_EQ(p[4].what, "announcer:5");
  EXPECT_EQ(p[5].what, "announcer:2");
  // The closing wait is 500 here against 300 when the computer scores, which makes 4620 ms in all.
  EXPECT_NEAR(took, 120 + 3000 + 500 + 500 + 500, 15);

  const auto spoken_now = spoken_since(titles);
  EXPECT_EQ(spoken_now, (std::vector<std::string>{"You: 5 Computer 2", "You serve"}))
      << "the second point of the computer's turn passes the serve";
  EXPECT_EQ(HIST.EventBuffer.back(), "Goal for you");
  EXPECT_EQ(g_match.ServeActive, 1);
}

// Unpaused, 20 frames at 0.1 would carry the ball about 2 units along both axes.
TEST_F(BallTest, DuringAPauseTheBallStandsStill) {
  begin(2);
  g_match.ball = Ball{10, 10, 0.1, 0.1, 2, 1};
  g_match.paused = 1;
  const Ball before = g_match.ball;
  frames(20);
  EXPECT_EQ(g_match.ball.x, before.x);
  EXPECT_EQ(g_match.ball.y, before.y);
}

}  // namespace
