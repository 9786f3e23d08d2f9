#include "game/random.h"

#include "game/ball.h"
#include "match_fixture.h"

namespace {

class RandomTest : public MatchTest {
 protected:
  // A rally of returns from both ends, from a fixed seed; gives the ball after it.
  Ball rally(uint32_t seed) {
    seed_game_rng(seed);
    begin(3);
    M.ball = Ball{15, 3, 0.1, 0, 3, 1};
    for (int i = 0; i < 5; ++i) {
      ShootBall();
      M.ball.y = Config_BoardDepth;
      M.Oponent.x = M.ball.x;
      HandleBall();
      M.ball.y = 3;
      M.Me.x = M.ball.x;
    }
    return M.ball;
  }
};

TEST_F(RandomTest, ASeedPlaysTheSameRallyEveryTime) {
  const Ball a = rally(42), b = rally(42), c = rally(43);
  EXPECT_EQ(a.speed, b.speed);
  EXPECT_EQ(a.speed2, b.speed2);
  EXPECT_NE(a.speed, c.speed);
}

TEST_F(RandomTest, DrawsStayInTheirBoundsAndReachBothEnds) {
  seed_game_rng(7);
  bool low = false, high = false;
  for (int i = 0; i < 2000; ++i) {
    const int n = rand_int(1, 4);
    ASSERT_GE(n, 1);
    ASSERT_LE(n, 4);
    low |= n == 1;
    high |= n == 4;
    const double r = rand_real(-2.6, 2.6);
    ASSERT_GE(r, -2.6);
    ASSERT_LE(r, 2.6);
    const double u = rand_unit();
    ASSERT_GE(u, 0.0);
    ASSERT_LT(u, 1.0);
  }
  EXPECT_TRUE(low && high);
  EXPECT_EQ(rand_int(800, 800), 800);
  EXPECT_EQ(rand_real(0.5, 0.5), 0.5);
}

}  // namespace
