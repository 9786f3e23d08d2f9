/*
 * Checks the computer player: the preset each level loads, how it aims, steps and hesitates, when
 * and where it serves, and how a match against it starts and ends. The tests put the ball, the
 * paddles and the tuning values straight into g_match and g_run, then either call bot_move or
 * HandleBall directly or run whole frames on the simulated clock. Results are read back from
 * positions, ticks, recorded sounds and spoken lines. The level has to be set before single tuning
 * values are overridden, because setting it writes the same g_run fields.
 */
#include "game/ball.h"
#include "game/bot.h"
#include "game/crowd.h"
#include "match/ingame_menus.h"
#include "match/runner.h"
#include "match_fixture.h"

using namespace korvel;

namespace {

class BotTest : public MatchTest {
 protected:
  // The ball on its way to the computer at `speed`, the computer's aim made exact.
  void approaching(double speed, double x = 15) {
    // Direction 3 is straight and the sideways speed is 0, so x stays put while the ball travels.
    // The last value, 2, sends it toward the computer.
    g_match.ball = Ball{x, 10, speed, 0, 3, 2};
    // Both values come from the level preset, so call this after begin or set_bot_difficulty. With
    // them at zero no random hesitation or aiming offset disturbs the exact positions the tests
    // compare.
    g_run.BotErrorChance = 0;
    g_run.BotOffsetRange = 0;
  }
};

TEST_F(BotTest, EachLevelSetsItsRowAndTheBallPreset) {
  struct Row {
    long long asked;
    int level;
    uint32_t react, cap;
    double step, error, offset;
    uint32_t serve_lo, serve_hi;
    double threshold, base_speed;
  };
  // The last two rows ask for levels outside 1 to 5: 0 is clamped to 1 and 9 to 5, each with the
  // full preset of that level.
  const Row rows[] = {
      {1, 1, 550, 230, 0.5, 0.35, 3.0, 900, 1400, 2.0, 0.03}, {2, 2, 480, 230, 0.6, 0.28, 2.6, 800, 1200, 4.0, 0.05},
      {3, 3, 340, 230, 0.95, 0.2, 1.8, 750, 1150, 4.0, 0.1},  {4, 4, 330, 220, 0.95, 0.2, 1.8, 750, 1150, 4.5, 0.15},
      {5, 5, 320, 210, 1.0, 0.15, 1.8, 750, 1150, 4.5, 0.2},  {0, 1, 550, 230, 0.5, 0.35, 3.0, 900, 1400, 2.0, 0.03},
      {9, 5, 320, 210, 1.0, 0.15, 1.8, 750, 1150, 4.5, 0.2},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.asked);
    set_bot_difficulty(r.asked);
    EXPECT_EQ(g_run.BotDifficulty, r.level);
    EXPECT_EQ(g_run.BotReactDelayMs, r.react);
    EXPECT_EQ(g_run.BotReactMinCapMs, r.cap);
    EXPECT_DOUBLE_EQ(g_run.BotMaxStep, r.step);
    EXPECT_DOUBLE_EQ(g_run.BotErrorChance, r.error);
    EXPECT_DOUBLE_EQ(g_run.BotOffsetRange, r.offset);
    EXPECT_EQ(g_run.BotServeDelay[0], r.serve_lo);
    EXPECT_EQ(g_run.BotServeDelay[1], r.serve_hi);
    EXPECT_DOUBLE_EQ(g_run.BotHitThreshold, r.threshold);
    EXPECT_DOUBLE_EQ(g_run.T.BallBaseSpeed, r.base_speed);
  }
}

// The serve at level 2 leaves at 0.05 * 1.2 = 0.06. The preset change raises the base speed to
// 0.2, but the ball carries its own speed, so a rally under way does not jump.
TEST_F(BotTest, ChangingTheLevelMidMatchKeepsTheBallInPlayAtItsSpeed) {
  begin(2);
  sim.tap_at(sim.now(), media::key::Up);
  frames(2);
  set_bot_difficulty(5);
  EXPECT_NEAR(g_match.ball.speed, 0.06, 1e-12);
  EXPECT_DOUBLE_EQ(g_run.T.BallBaseSpeed, 0.2);
}

TEST_F(BotTest, ItReAimsEvery400MsAndSteps066AtTheLevel2Serve) {
  begin(2);
  // The speed ratio is the ball's speed over the base speed. The delay is divided by it, 480 / 1.2
  // = 400 ms, and the step grows by half the excess, 0.6 * (1 + 0.2 / 2) = 0.66.
  approaching(g_run.T.BallBaseSpeed * (1 + g_run.T.ServeSpeedBoostFactor));  // ratio 1.2
  EXPECT_EQ(bot_react_ms(), 400);
  EXPECT_NEAR(bot_step_length(), 0.66, 1e-12);

  std::vector<uint32_t> aims;
  // The paddle starts level with the ball, so re-aiming leaves it in place and the loop measures
  // timing alone.
  g_match.Oponent.x = 15;
  for (int ms = 0; ms < 1300; ++ms) {
    // A changed tick is the sign of a new aim, so it is compared before and after each call, one
    // millisecond apart.
    const uint32_t last = g_match.BotLastReactTick;
    bot_move();
    if (g_match.BotLastReactTick != last) aims.push_back(g_match.BotLastReactTick);
    sim.delay(1);
  }
  // Four aims 400 ms apart span 1200 ms, so they fit in 1300 only if the first comes within the
  // first 100 ms.
  ASSERT_EQ(aims.size(), 4u);
  for (std::size_t i = 1; i < aims.size(); ++i) EXPECT_EQ(aims[i] - aims[i - 1], 400u);

  g_match.ball.x = 29;
  // An old tick makes the reaction delay count as over, so the next call aims at x = 29 at once
  // instead of keeping the aim at 15.
  g_match.BotLastReactTick = 0;
  bot_move();
  EXPECT_NEAR(g_match.Oponent.x, 15.66, 1e-12) << "one step toward its new aim";
}

TEST_F(BotTest, AFasterBallShortensTheReactionDownToItsFloor) {
  struct Case {
    int level;
    double ratio;
    int react;
    double step;
  };
  // The reaction uses a ratio held between 1 and 1.3: 480 / 1.3 gives 369 at ratio 1.3 and also at
  // 2.0, and a slow ball keeps the full 480. The step factor 1 + (ratio - 1) / 2 stops at 1.4, so
  // ratio 2.0 gives 0.6 * 1.4 and not 0.6 * 1.5.
  const Case cases[] = {{2, 1.3, 369, 0.6 * 1.15},
                        {2, 2.0, 369, 0.6 * 1.4},
                        {2, 0.5, 480, 0.6},
                        {5, 3.0, 246, 1.4},
                        {1, 1.3, 423, 0.5 * 1.15}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.level << " " << c.ratio);
    set_bot_difficulty(c.level);
    approaching(g_run.T.BallBaseSpeed * c.ratio);
    EXPECT_EQ(bot_react_ms(), c.react);
    EXPECT_NEAR(bot_step_length(), c.step, 1e-12);
  }
  set_bot_difficulty(5);
  // A delay of 200 is under level 5's floor of 210, and ratio 1 leaves it undivided, so the floor
  // alone decides the result.
  g_run.BotReactDelayMs = 200;
  approaching(g_run.T.BallBaseSpeed);
  EXPECT_EQ(bot_react_ms(), 210) << "never below the floor";
}

TEST_F(BotTest, TheStepSoundPlaysAtMostOncePerUnitAndPer50Ms) {
  begin(5);
  approaching(g_run.T.BallBaseSpeed * 3, 29);  // step 1.4
  g_match.Oponent.x = 1;
  const std::size_t before = sim.plays.size();
  // Twelve steps of 1.4 lead from 1 to 17.8, short of the ball at 29, so the paddle moves in every
  // pass. At 18 ms a pass, a gap of 50 ms takes three passes, which allows four sounds at most.
  for (int f = 0; f < 12; ++f) {
    bot_move();
    sim.delay(18);
  }
  EXPECT_NEAR(g_match.Oponent.x, std::min(29.0, 1 + 12 * 1.4), 1e-9);
  std::vector<uint32_t> times;
  for (const auto& p : played(before))
    if (p.what == SFX_OpMove) times.push_back(p.time);
  ASSERT_GE(times.size(), 3u);
  for (std::size_t i = 1; i < times.size(); ++i) EXPECT_GE(times[i] - times[i - 1], 50u);
  EXPECT_LE(times.size(), static_cast<std::size_t>((g_match.Oponent.x - 1) / 1.0));
}

TEST_F(BotTest, ItHesitatesAtItsErrorChance) {
  begin(2);
  approaching(0.06, 29);
  // Set after approaching, which puts the chance at 0. The ball is 19 units away, so a single step
  // would show.
  g_run.BotErrorChance = 1.0;
  g_match.Oponent.x = 10;
  for (int f = 0; f < 20; ++f) {
    bot_move();
    sim.delay(18);
  }
  EXPECT_EQ(g_match.Oponent.x, 10);
}

TEST_F(BotTest, ItMovesOnlyWhileTheBallTravelsTowardIt) {
  begin(2);
  // Without hesitation, standing still in the first half can only come from the ball's direction.
  // The aiming offset is left at the level's value, so the second half asks for movement and not
  // for an exact place.
  g_run.BotErrorChance = 0;
  g_match.Oponent.x = 5;
  g_match.ball = Ball{25, 10, 0.06, 0, 3, 1};
  frames(30);
  EXPECT_EQ(g_match.Oponent.x, 5);
  g_match.ball = Ball{25, 10, 0.06, 0, 3, 2};
  frames(30);
  EXPECT_GT(g_match.Oponent.x, 5);
}

TEST_F(BotTest, TheComputerServesAfterItsDrawnDelay) {
  begin(2);
  // Takes the serve from the player, which leaves it to the computer.
  g_match.ServeActive = 0;
  g_match.Oponent.x = 12;
  const uint32_t t0 = sim.now();
  const std::size_t before = sim.plays.size();
  int n = 0;
  // The frame limit ends the loop if no serve comes: 200 frames are at least 3600 ms, three times
  // the longest wait.
  while (g_match.ball.going == 0 && n < 200) {
    frames(1);
    ++n;
  }
  ASSERT_EQ(g_match.ball.going, 1);
  const uint32_t waited = sim.now() - t0;
  // Level 2 draws its wait from 800 to 1200 ms; the serve comes in the first frame after it.
  EXPECT_GT(waited, 800u);
  // The extra 40 ms cover about two frames, since the wait starts and ends on frame boundaries.
  EXPECT_LE(waited, 1200u + 40u);
  // Zero means that no wait is running, so the next serve begins a new one.
  EXPECT_EQ(g_match.BotServeCooldown, 0u);
  EXPECT_NE(g_match.ball.direction, 3) << "never straight";
  EXPECT_NEAR(g_match.ball.speed, 0.06, 1e-12);
  EXPECT_EQ(g_match.ball.x, 12);
  const auto names = played_names(before);
  ASSERT_GE(names.size(), 3u);
  EXPECT_EQ(names[0], SFX_Hit_Op);
  EXPECT_EQ(names[1], SFX_Ballsound);
  EXPECT_EQ(names[2], SFX_Crowd_Chant);
  EXPECT_NEAR(volume_of(SFX_Hit_Op), 20, 1e-9) << "heard from the far end";
}

TEST_F(BotTest, TheServeDirectionFollowsTheClock) {
  // 200 ms slots: even slots serve to the left (1), odd ones to the right (2).
  struct Case {
    uint32_t at;
    int direction;
  };
  // The slot is the tick divided by 200: 1199 / 200 = 5 is odd and serves right, 1200 / 200 = 6 is
  // even and serves left. The ticks must rise, because the clock only runs forward and the
  // unsigned difference passed to delay would wrap.
  const Case cases[] = {{1000, 2}, {1199, 2}, {1200, 1}, {1399, 1}, {1400, 2}, {2000, 1}, {2201, 2}};
  begin(2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.at);
    g_match.ball = Ball{};
    g_match.ServeActive = 0;
    g_match.BotServeCooldown = 1;  // the wait began long ago
    // A drawn wait of 0 makes the serve due at once. HandleBall is called directly, so the serve
    // sees exactly the tick of the case and not one moved on by a frame.
    g_match._botServeRand = 0;
    ASSERT_LE(sim.now(), c.at);
    sim.delay(c.at - sim.now());
    HandleBall();
    ASSERT_EQ(g_match.ball.going, 1);
    EXPECT_EQ(g_match.ball.direction, c.direction);
    EXPECT_NEAR(g_match.ball.speed2, 0.008, 1e-12) << "level 2's base angle";
  }
}

TEST_F(BotTest, TheServeWaitsDuringAPause) {
  begin(2);
  g_match.ServeActive = 0;
  g_match.paused = 1;
  // At 18 ms or more a frame this is at least 2700 ms, well past the longest wait of 1200. The
  // cooldown still at 0 shows that the wait does not even begin while paused.
  frames(150);
  EXPECT_EQ(g_match.ball.going, 0);
  EXPECT_EQ(g_match.BotServeCooldown, 0u);
}

// A start must clear what the last match left. With the old tick 777 kept, the computer's first
// wait would seem to have begun long ago.
TEST_F(BotTest, AMatchStartsWithThePlayerServingAndTheAnnouncer) {
  g_match.BotServeCooldown = 777;  // a wait left over from an ended match
  g_match.Me.score = 4;
  g_match.VsBot = 1;
  _start_vsbot_match();
  EXPECT_EQ(g_match.GameActive, 1);
  EXPECT_EQ(g_match.ServeActive, 1);
  EXPECT_EQ(g_match.Me.score, 0);
  EXPECT_EQ(g_match.BotServeCooldown, 0u);
  EXPECT_EQ(spoken().back(), "You serve");
  EXPECT_EQ(played_names().back(), "announcer:gamestart");
}

TEST_F(BotTest, StartVsBotGameRunsTheMatchAndReturnsWhenItIsLeft) {
  set_bot_difficulty(2);
  // StartVsBotGame returns only when the match is left, so the Escape has to be scheduled before
  // the call.
  sim.tap_at(sim.now() + 100, media::key::Escape);
  StartVsBotGame();
  EXPECT_EQ(g_match.VsBot, 0);
  EXPECT_EQ(count_played(SFX_Crowd_Loop), 1);
  EXPECT_EQ(count_played("announcer:gamestart"), 1);
  EXPECT_FALSE(playing(SFX_Crowd_Loop)) << "leaving silences everything";
  EXPECT_FALSE(KeyboardPressed(media::key::Escape)) << "the menu does not see the Escape again";
}

}  // namespace
