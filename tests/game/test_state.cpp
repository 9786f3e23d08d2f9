#include "game/state.h"

#include <gtest/gtest.h>
#include "app/all_state.h"

using namespace korvel;

namespace {

TEST(StateTest, DistanceIsStrictlyWithinFourUnits) {
  EXPECT_EQ(Distance(11, 15), 0);
  EXPECT_EQ(Distance(19, 15), 0);
  EXPECT_EQ(Distance(11.01, 15), 1);
  EXPECT_EQ(Distance(18.99, 15), 1);
}

TEST(StateTest, StartUpValuesServeAtPointZeroSix) {
  reset_all_state();
  EXPECT_NEAR(R.T.BallBaseSpeed * (1 + R.T.ServeSpeedBoostFactor), 0.06, 1e-12);
  EXPECT_DOUBLE_EQ(R.T.BallIncMin, 0.004);
  EXPECT_DOUBLE_EQ(R.T.BallIncMax, 0.04);
  EXPECT_EQ(R.Config_PointsToWin, 11);
  EXPECT_EQ(R.BotDifficulty, 2);
  EXPECT_EQ(R.Version, "1.25");
}

TEST(StateTest, PresetsSetEveryValueAndDeriveTheLateralScaleStart) {
  struct Row {
    int level;
    double base, inc_max, lat_factor, damping, scale_start;
  };
  const Row rows[] = {
      {1, 0.03, 0.006, 0.03, 0.99, 0.115 / 0.03}, {2, 0.05, 0.01, 0.03, 0.99, 2.3},
      {3, 0.1, 0.015, 0.024, 0.985, 1.4},         {4, 0.15, 0.012, 0.03, 0.985, 1.4},
      {5, 0.2, 0.01, 0.035, 0.985, 1.4},
  };
  for (const Row& r : rows) {
    reset_all_state();
    apply_ball_preset(r.level);
    SCOPED_TRACE(r.level);
    EXPECT_DOUBLE_EQ(R.T.BallBaseSpeed, r.base);
    EXPECT_DOUBLE_EQ(R.T.BallIncMax, r.inc_max);
    EXPECT_DOUBLE_EQ(R.T.BallLateralFactor, r.lat_factor);
    EXPECT_DOUBLE_EQ(R.T.BallLateralDamping, r.damping);
    EXPECT_NEAR(R.T.LateralScaleStart, r.scale_start, 1e-12);
    EXPECT_DOUBLE_EQ(R.T.LateralScaleMax, 2.8);
  }
  apply_ball_preset(5);
  apply_ball_preset(2);
  EXPECT_DOUBLE_EQ(R.T.BallIncMax, 0.01) << "no preset gives back the start-up values";
}

TEST(StateTest, ResetPositionsPutsTheTableBack) {
  reset_all_state();
  M.Me = {3, 7};
  M.Oponent = {27, 9};
  M.ball = {4, 12, 0.3, 0.1, 2, 1};
  M.ReadyToStart = 1;
  M.ServeTurnUsed = 1;
  _reset_game_positions();
  EXPECT_EQ(M.Me.x, 15.0);
  EXPECT_EQ(M.Oponent.x, 15.0);
  EXPECT_EQ(M.Me.score, 7) << "scores stay unless asked";
  EXPECT_EQ(M.ball.x, 15.0);
  EXPECT_EQ(M.ball.y, 1.0);
  EXPECT_EQ(M.ball.speed, 0.1);
  EXPECT_EQ(M.ball.direction, 1);
  EXPECT_EQ(M.ball.going, 0);
  EXPECT_EQ(M.ReadyToStart, 0);
  EXPECT_EQ(M.ServeTurnUsed, 0);
  _reset_game_positions(true);
  EXPECT_EQ(M.Me.score, 0);
  EXPECT_EQ(M.Oponent.score, 0);
}

}  // namespace
