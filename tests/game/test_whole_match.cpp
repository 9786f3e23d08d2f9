// Whole matches against the computer, played by ear: a scripted player hears nothing but reads the
// table the way a sighted tester would, moves toward the ball, strikes it (missing now and then), and
// leaves with Escape once the verdict has been given.
#include <random>
#include <regex>

#include "game/bot.h"
#include "game/history.h"
#include "game/paddle.h"
#include "game/rules.h"
#include "match/runner.h"
#include "match_fixture.h"
#include "speech/speech_pacer.h"

using namespace korvel;

namespace {

struct Player {
  std::mt19937 rng;
  double miss_chance = 0.12;
  bool will_miss = false;  // decided once for every ball that comes at the player
  double aim = 0;          // where on the paddle it means to meet the ball, for an angled return
  int last_going = -1;
  bool left = false;      // Escape already pressed
  bool finished = false;  // the verdict has been given
  long frames = 0;
  int score_me_at_end = -1, score_op_at_end = -1;
};

Player* g_player = nullptr;
media::SimMedia* g_sim = nullptr;

void scripted_input() {
  Player& p = *g_player;
  media::SimMedia& sim = *g_sim;
  const uint32_t now = sim.now();
  ++p.frames;

  if (!p.finished && g_match.GameActive == 0) {
    p.finished = true;
    p.score_me_at_end = g_match.Me.score;
    p.score_op_at_end = g_match.Oponent.score;
  }
  if ((p.finished || p.frames > 400000) && !p.left) {
    p.left = true;
    sim.tap_at(now, media::key::Escape);
  } else if (g_match.GameActive && !p.left) {
    const Ball& b = g_match.ball;
    if (b.going == 1 && p.last_going != 1) {
      p.will_miss = std::bernoulli_distribution(p.miss_chance)(p.rng);
      p.aim = std::uniform_real_distribution<double>(-3.0, 3.0)(p.rng);
    }
    p.last_going = b.going;

    if (b.going == 0 && g_match.ServeActive == 1) {
      // Now and then an angled serve: an arrow held at the stroke.
      const int angle = static_cast<int>(p.rng() % 3);
      if (angle == 1) sim.key_down_at(now, media::key::Left);
      if (angle == 2) sim.key_down_at(now, media::key::Right);
      sim.tap_at(now, media::key::Up);
      if (angle == 1) sim.key_up_at(now + 5, media::key::Left);
      if (angle == 2) sim.key_up_at(now + 5, media::key::Right);
    } else if (b.going == 1) {
      const double dx = b.x - g_match.Me.x;
      const double to_go = dx - p.aim;
      if (std::fabs(to_go) >= 1) sim.tap_at(now, to_go < 0 ? media::key::Left : media::key::Right);
      if (!p.will_miss && b.y < 6 && std::fabs(dx) < 4) sim.tap_at(now, media::key::Up);
    }
  }
  HandleInput();
}

class WholeMatchTest : public MatchTest {
 protected:
  void SetUp() override {
    MatchTest::SetUp();
    // The speech pacer off: this test is about playing whole matches to the verdict, not when a title appears; they
    // read the titles right after the step that spoke them, without the pumping passes that would let waiting messages
    // out. Paced, these messages are covered in tests/speech/test_paced_flows.cpp.
    PACE.enabled = false;
  }
  void TearDown() override {
    g_player = nullptr;
    g_sim = nullptr;
    MatchTest::TearDown();
  }
};

TEST_F(WholeMatchTest, EveryLevelIsPlayedFromTheFirstServeToTheVerdict) {
  struct Case {
    int level, points;
  };
  const Case cases[] = {{1, 7}, {2, 7}, {3, 7}, {4, 7}, {5, 7}};
  int won = 0, lost = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "level " << c.level << " to " << c.points);
    Player player;
    player.rng.seed(static_cast<uint32_t>(c.level * 100 + c.points));
    g_player = &player;
    g_sim = &sim;
    FRAME.HandleInput = &scripted_input;

    const std::size_t titles = sim.titles.size();
    const std::size_t events = HIST.EventBuffer.size();
    set_bot_difficulty(c.level);
    _apply_match_length(c.points, false);
    StartVsBotGame();
    FRAME = default_frame_steps();

    ASSERT_TRUE(player.finished) << "no verdict after " << player.frames << " frames";
    EXPECT_EQ(player.score_me_at_end, 0) << "scores back at 0 : 0";
    EXPECT_EQ(player.score_op_at_end, 0);

    // The verdict and the final score, as the player heard them.
    const auto said = spoken_since(titles);
    auto verdict =
        std::find_if(said.begin(), said.end(), [](const std::string& s) { return s == "You won" || s == "You lost"; });
    ASSERT_NE(verdict, said.end());
    ASSERT_NE(verdict + 1, said.end());
    std::smatch m;
    const std::string line = *(verdict + 1);
    ASSERT_TRUE(std::regex_match(line, m, std::regex(R"(You: (\d+) Computer (\d+))"))) << line;
    const int me = std::stoi(m[1]), op = std::stoi(m[2]);
    // The end rule: the target reached with a lead of two, and the match ends at the first such point:
    // either the target with the loser two or more behind, or beyond it exactly two ahead.
    const int hi = std::max(me, op), lo = std::min(me, op);
    EXPECT_TRUE((hi == c.points && lo <= c.points - 2) || (hi > c.points && hi - lo == 2)) << line;
    EXPECT_EQ(*verdict, me > op ? "You won" : "You lost");
    (me > op ? won : lost) += 1;

    const std::vector<std::string> history(HIST.EventBuffer.begin() + static_cast<std::ptrdiff_t>(events),
                                           HIST.EventBuffer.end());
    EXPECT_EQ(std::count(history.begin(), history.end(), "Goal for you"), me);
    EXPECT_EQ(std::count(history.begin(), history.end(), "Goal for opponent"), op);
    EXPECT_NE(std::find(history.begin(), history.end(), "Match ended – press F1 to restart or adjust settings"),
              history.end());
    EXPECT_EQ(g_match.VsBot, 0) << "left for the main menu";
  }
  EXPECT_GT(won, 0) << "the player takes a match now and then";
  EXPECT_GT(lost, 0);
}

}  // namespace
