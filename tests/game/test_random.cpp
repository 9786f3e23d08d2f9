/*
 * Checks the game's random numbers: that a seed repeats a whole rally, that draws keep to their
 * bounds, and that KORVEL_SEED fixes a run's seed while a run without it starts afresh. The rally
 * tests play through the match code; the seed tests call the generator alone and set the
 * environment variable through a guard that puts the old value back.
 */
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "game/ball.h"
#include "game/random.h"
#include "match_fixture.h"

using namespace korvel;

namespace {

class RandomTest : public MatchTest {
 protected:
  // A rally of returns from both ends, from a fixed seed; gives the ball after it.
  Ball rally(uint32_t seed) {
    // Seeded before begin, so that draws made while the match is set up repeat as well.
    seed_game_rng(seed);
    begin(3);
    g_match.ball = Ball{15, 3, 0.1, 0, 3, 1};
    // Each round is one return from either end. The ball is moved straight to the far end and
    // back, and each paddle is placed at the ball's x, so nobody misses and the rally lasts all
    // five rounds.
    for (int i = 0; i < 5; ++i) {
      ShootBall();
      g_match.ball.y = Config_BoardDepth;
      g_match.Oponent.x = g_match.ball.x;
      HandleBall();
      g_match.ball.y = 3;
      g_match.Me.x = g_match.ball.x;
    }
    return g_match.ball;
  }
};

TEST_F(RandomTest, ASeedPlaysTheSameRallyEveryTime) {
  const Ball a = rally(42), b = rally(42), c = rally(43);
  // Exact equality is meant: the same draws in the same order give identical speeds.
  EXPECT_EQ(a.speed, b.speed);
  EXPECT_EQ(a.speed2, b.speed2);
  EXPECT_NE(a.speed, c.speed);
}

TEST_F(RandomTest, DrawsStayInTheirBoundsAndReachBothEnds) {
  seed_game_rng(7);
  bool low = false, high = false;
  // Over 2000 draws from four values, missing 1 or 4 is practically impossible, and the fixed seed
  // makes the outcome the same each time.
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

// Sets KORVEL_SEED (or clears it, for nothing) for one scope.
class SeedVariable {
 public:
  explicit SeedVariable(const char* value) {
    // The text is copied because the pointer from getenv may stop being valid once the variable is
    // changed.
    if (const char* old = std::getenv("KORVEL_SEED")) old_ = old;
    if (value)
      setenv("KORVEL_SEED", value, 1);
    else
      unsetenv("KORVEL_SEED");
  }
  ~SeedVariable() {
    if (old_)
      setenv("KORVEL_SEED", old_->c_str(), 1);
    else
      unsetenv("KORVEL_SEED");
  }

 private:
  // Empty when the variable was not set at all, which differs from being set to an empty text, so
  // the destructor knows whether to restore or to clear.
  std::optional<std::string> old_;
};

// The first draws of a run, as the game starts it.
std::vector<int> start_of_a_run() {
  seed_game_rng_for_run();
  std::vector<int> draws;
  // Eight draws from about a million values each, so two differently seeded runs will hardly ever
  // agree on them all.
  for (int i = 0; i < 8; ++i) draws.push_back(rand_int(0, 1000000));
  return draws;
}

TEST(RunSeed, EachRunDrawsAfreshUnlessKorvelSeedFixesIt) {
  {
    // Cleared first, because a value already set in the environment would make both runs equal.
    SeedVariable unset(nullptr);
    EXPECT_NE(start_of_a_run(), start_of_a_run());
  }
  {
    SeedVariable fixed("20261215");
    const auto first = start_of_a_run();
    EXPECT_EQ(first, start_of_a_run());
    seed_game_rng(20261215u);
    std::vector<int> same;
    for (int i = 0; i < 8; ++i) same.push_back(rand_int(0, 1000000));
    EXPECT_EQ(first, same) << "the variable's value is the seed itself";
  }
}

TEST(RunSeed, OnlyAWholeNumberThatFitsFixesTheSeed) {
  struct Case {
    const char* value;
    std::optional<uint32_t> seed;
  };
  // Surrounding white space is accepted, but signs, hexadecimal and trailing characters are not.
  // 4294967295 is the largest 32-bit value; one more no longer fits and is ignored instead of
  // wrapping to 0.
  const Case cases[] = {
      {"0", 0u}, {"42", 42u}, {" 7\n", 7u}, {"4294967295", 4294967295u},  {"4294967296", {}}, {"-1", {}}, {"+5", {}},
      {"", {}},  {"12x", {}}, {"0x10", {}}, {"99999999999999999999", {}}, {"1 2", {}}};
  for (const Case& c : cases) {
    if (c.seed) {
      EXPECT_EQ(run_seed(c.value), *c.seed) << '"' << c.value << '"';
    } else {
      EXPECT_NE(run_seed(c.value), run_seed(c.value)) << '"' << c.value << "\" is ignored: a fresh seed each time";
    }
  }
  EXPECT_NE(run_seed(nullptr), run_seed(nullptr));
}

}  // namespace
