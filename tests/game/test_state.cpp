/*
 * Checks the shared game state: the reach test, the values in force after reset_all_state, the
 * ball presets and the return to the serving position. The tests write to the global g_run and
 * g_match, so those that depend on start-up values call reset_all_state first.
 */
#include <gtest/gtest.h>

#include "app/all_state.h"
#include "files/settings.h"
#include "game/state.h"
#include "korvel_version.h"

using namespace korvel;

namespace {

TEST(StateTest, DistanceIsStrictlyWithinFourUnits) {
  EXPECT_EQ(Distance(11, 15), 0);
  EXPECT_EQ(Distance(19, 15), 0);
  // The gap here is 3.99, just inside the limit, while a gap of exactly 4 on either side counts as
  // out of reach.
  EXPECT_EQ(Distance(11.01, 15), 1);
  EXPECT_EQ(Distance(18.99, 15), 1);
}

TEST(StateTest, StartUpValuesServeAtPointZeroSix) {
  reset_all_state();
  EXPECT_NEAR(g_run.T.BallBaseSpeed * (1 + g_run.T.ServeSpeedBoostFactor), 0.06, 1e-12);
  EXPECT_DOUBLE_EQ(g_run.T.BallIncMin, 0.004);
  EXPECT_DOUBLE_EQ(g_run.T.BallIncMax, 0.04);
  EXPECT_EQ(g_run.Config_PointsToWin, 11);
  EXPECT_EQ(g_run.BotDifficulty, 2);
  EXPECT_EQ(g_run.Version, kGameVersion);
}

TEST(StateTest, PresetsSetEveryValueAndDeriveTheLateralScaleStart) {
  struct Row {
    int level;
    double base, inc_max, lat_factor, damping, scale_start;
  };
  // The scale start is 0.115 divided by the base speed, but not below 1.4: 0.115 / 0.05 gives 2.3,
  // while 0.115 / 0.1 would give 1.15 and is raised to 1.4.
  const Row rows[] = {
      {1, 0.03, 0.006, 0.03, 0.99, 0.115 / 0.03}, {2, 0.05, 0.01, 0.03, 0.99, 2.3},  {3, 0.1, 0.015, 0.024, 0.985, 1.4},
      {4, 0.15, 0.012, 0.03, 0.985, 1.4},         {5, 0.2, 0.01, 0.035, 0.985, 1.4},
  };
  for (const Row& r : rows) {
    reset_all_state();
    apply_ball_preset(r.level);
    SCOPED_TRACE(r.level);
    EXPECT_DOUBLE_EQ(g_run.T.BallBaseSpeed, r.base);
    EXPECT_DOUBLE_EQ(g_run.T.BallIncMax, r.inc_max);
    EXPECT_DOUBLE_EQ(g_run.T.BallLateralFactor, r.lat_factor);
    EXPECT_DOUBLE_EQ(g_run.T.BallLateralDamping, r.damping);
    EXPECT_NEAR(g_run.T.LateralScaleStart, r.scale_start, 1e-12);
    EXPECT_DOUBLE_EQ(g_run.T.LateralScaleMax, 2.8);
  }
  apply_ball_preset(5);
  // Applied without a reset in between, preset 2 leaves its own 0.01 and not the start-up 0.04.
  apply_ball_preset(2);
  EXPECT_DOUBLE_EQ(g_run.T.BallIncMax, 0.01) << "no preset gives back the start-up values";
}

TEST(StateTest, ResetPositionsPutsTheTableBack) {
  reset_all_state();
  // The second value is the score, which must survive the first reset and go to zero only when
  // true is passed.
  g_match.Me = {3, 7};
  g_match.Oponent = {27, 9};
  g_match.ball = {4, 12, 0.3, 0.1, 2, 1};
  g_match.ReadyToStart = 1;
  g_match.ServeTurnUsed = 1;
  _reset_game_positions();
  EXPECT_EQ(g_match.Me.x, 15.0);
  EXPECT_EQ(g_match.Oponent.x, 15.0);
  EXPECT_EQ(g_match.Me.score, 7) << "scores stay unless asked";
  EXPECT_EQ(g_match.ball.x, 15.0);
  EXPECT_EQ(g_match.ball.y, 1.0);
  EXPECT_EQ(g_match.ball.speed, 0.1);
  EXPECT_EQ(g_match.ball.direction, 1);
  EXPECT_EQ(g_match.ball.going, 0);
  EXPECT_EQ(g_match.ReadyToStart, 0);
  EXPECT_EQ(g_match.ServeTurnUsed, 0);
  _reset_game_positions(true);
  EXPECT_EQ(g_match.Me.score, 0);
  EXPECT_EQ(g_match.Oponent.score, 0);
}

}  // namespace
