// Practice: the computer serves every ball, nothing is counted and nothing ends; after each missed ball
// the player hears why, a stroke that finds no ball is a soft miss (in practice only), and S tells the runs.
#include <cmath>
#include <fstream>
#include <regex>

#include "audio/catalogue.h"
#include "files/settings.h"
#include "game/ball.h"
#include "game/bot.h"
#include "game/history.h"
#include "game/match_fixture.h"
#include "game/practice.h"
#include "match/practice_run.h"
#include "match/runner.h"
#include "speech/speech_pacer.h"

using namespace korvel;

namespace {

class Practice : public MatchTest {
 protected:
  void SetUp() override {
    MatchTest::SetUp();
    PACE.enabled = false;
    // Practice has no end of its own, so this planned quit stops a session whose script fails to
    // leave.
    sim.quit_at(3600000);
    std::filesystem::create_directories(std::filesystem::path(ROOT) / "Sounds/Pong");
    std::ofstream(std::filesystem::path(ROOT) / kPracticeMissFile) << "x";
  }
};

// Each reason is worked out once and then put into words twice, which shows that the language is
// read when the text is made and not when the reason is found.
TEST_F(Practice, EachMissIsToldInOneLine) {
  struct Case {
    bool struck;
    double y, dx;
    bool late;
    const char* en;
    const char* pl;
  };
  // A positive dx means the ball is to the player's right, so 5.2 reads as the player standing too
  // far left by 5 steps. A y of 9.5 gives 4 steps and 6.2 gives 1. The counts 1, 4 and 5 are
  // chosen because Polish needs a different word form for each: krok, kroki, kroków.
  const Case cases[] = {
      {false, 0, 0, false, "You did not strike.", "Nie było uderzenia."},
      {false, 0, 0, true, "Too late.", "Za późno."},
      {true, 9.5, 0.5, false, "Too early: the ball was still 4 steps away.",
       "Za wcześnie: piłka była jeszcze 4 kroki dalej."},
      {true, 6.2, 0, false, "Too early: the ball was still 1 step away.",
       "Za wcześnie: piłka była jeszcze 1 krok dalej."},
      {true, 3, 5.2, false, "Too far left: the ball passed 5 steps to your right.",
       "Za daleko w lewo: piłka minęła Cię 5 kroków w prawo."},
      {true, 2, -4.4, false, "Too far right: the ball passed 4 steps to your left.",
       "Za daleko w prawo: piłka minęła Cię 4 kroki w lewo."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.en);
    const MissReason r = practice_miss_reason(c.struck, c.y, c.dx, c.late);
    CFG.config_Language = "en";
    EXPECT_EQ(practice_miss_text(r), c.en);
    CFG.config_Language = "pl";
    EXPECT_EQ(practice_miss_text(r), c.pl);
  }
  // The loop ends with Polish selected, so English is set again before the test returns.
  CFG.config_Language = "en";
}

// A session as a player makes it: the first ball left alone, the second struck too early, then returns.
struct Learner {
  int balls = 0;  // balls that came at the player
  // Holds the ball's state from the frame before; -1 differs from 1, so a ball already coming in
  // the first frame is counted.
  int last_going = -1;
  // Limits the script to one early stroke on the second ball.
  bool struck_this_ball = false;
  // Set once Escape has been queued, so that the script presses nothing more while the session
  // closes.
  bool left = false;
  long frames = 0;
  int counted = 0;       // frames with a score, or with the player to serve
  int max_run_seen = 0;  // the best run as practice tells it
};
// The input step takes no arguments, so the script reaches its data through these two pointers.
// Both must be set before StartPractice, and the objects must live until the default steps are
// back.
Learner* g_learner = nullptr;
media::SimMedia* g_sim = nullptr;

// Runs in place of the frame's input step: it reads the match state, queues keys for the present
// moment and then hands over to the normal input handling. The first ball gets no key at all.
void learner_input() {
  Learner& p = *g_learner;
  media::SimMedia& sim = *g_sim;
  const uint32_t now = sim.now();
  ++p.frames;
  if (g_match.Me.score || g_match.Oponent.score || g_match.ServeActive) ++p.counted;
  p.max_run_seen = std::max(p.max_run_seen, practice_best_run());
  const Ball& b = g_match.ball;
  // Counts only the change to 1, since one approach lasts many frames. A ball the computer returns
  // counts here just as a serve does.
  if (b.going == 1 && p.last_going != 1) {
    ++p.balls;
    p.struck_this_ball = false;
  }
  p.last_going = b.going;
  // Leaves as the ninth approach begins. The frame limit ends a session where too few balls come,
  // and the test's check on balls then fails.
  if ((p.balls > 8 || p.frames > 300000) && !p.left) {
    p.left = true;
    sim.tap_at(now, media::key::Escape);
  } else if (!p.left && b.going == 1) {
    const double dx = b.x - g_match.Me.x;
    if (p.balls == 2) {
      // The stroke falls while the ball is between 8 and 12 away, well before the distance of 6 at
      // which later balls are struck, so it has to be judged early.
      if (!p.struck_this_ball && b.y > 8 && b.y < 12) {
        sim.tap_at(now, media::key::Up);
        p.struck_this_ball = true;
      }
    } else if (p.balls >= 3) {
      // Steps only when at least one whole step off: dx of -1.4 taps Left, while 0.6 leaves the
      // paddle where it is.
      if (std::fabs(dx) >= 1) sim.tap_at(now, dx < 0 ? media::key::Left : media::key::Right);
      if (b.y < 6 && std::fabs(dx) < 4) sim.tap_at(now, media::key::Up);
    }
  }
  // The script only queues taps; without this call the game's own input handling would not run.
  HandleInput();
}

TEST_F(Practice, TheComputerServesEveryBallNothingCountsAndEachMissIsExplained) {
  set_bot_difficulty(3);
  // Read after level 3 is set, so the end of the test can tell whether the session gave this speed
  // back.
  const double speed_of_level_3 = g_run.T.BallBaseSpeed;
  Learner learner;
  g_learner = &learner;
  g_sim = &sim;
  FRAME.HandleInput = &learner_input;
  // Marks where the records stand now, so that only what this session adds is examined.
  const std::size_t titles = sim.titles.size(), events = HIST.EventBuffer.size(), plays = sim.plays.size();
  // Does not return until the session is over, so the script has to be installed first and removed
  // afterwards.
  StartPractice();
  FRAME = default_frame_steps();
  g_learner = nullptr;

  EXPECT_GT(learner.balls, 8) << "the computer served on and on";
  EXPECT_EQ(learner.counted, 0) << "no score, and the player never serves";
  const auto said = spoken_since(titles);
  std::vector<std::string> reasons;
  const std::regex reason(R"(You did not strike\.|Too late\.|Too early: .*|Too far (left|right): .*)");
  for (const std::string& s : said)
    if (std::regex_match(s, reason)) reasons.push_back(s);
  // Must stop the test on failure, because the next checks index the first two reasons. Those
  // follow the script's order: no stroke, then an early one.
  ASSERT_GE(reasons.size(), 2u);
  EXPECT_EQ(reasons[0], "You did not strike.");
  EXPECT_TRUE(std::regex_match(reasons[1], std::regex(R"(Too early: the ball was still \d+ steps? away\.)")))
      << reasons[1];
  EXPECT_GE(count_played("miss", plays), 1) << "the early stroke found no ball";
  EXPECT_GE(learner.max_run_seen, 1) << "returns were counted";
  EXPECT_EQ(practice_best_run(), learner.max_run_seen) << "the session's best run stays readable";
  EXPECT_FALSE(practice_active());

  // The offset is valid only while the history has not shrunk below its size before the session.
  const std::vector<std::string> history(HIST.EventBuffer.begin() + static_cast<std::ptrdiff_t>(events),
                                         HIST.EventBuffer.end());
  for (const std::string& e : history) {
    EXPECT_NE(e, "Goal for you");
    EXPECT_NE(e, "Goal for opponent");
  }
  // Searching backwards from position 0 tests the start of the line only.
  for (const std::string& s : said) EXPECT_EQ(s.rfind("You: ", 0), std::string::npos) << "no score line: " << s;
  EXPECT_EQ(g_run.BotDifficulty, 3) << "the match level is given back";
  EXPECT_EQ(g_run.T.BallBaseSpeed, speed_of_level_3);
  EXPECT_EQ(g_match.VsBot, 0) << "left for the main menu";
}

TEST_F(Practice, AStrokeThatFindsNoBallIsASoftMissInPracticeOnly) {
  SND.load(kPracticeMissSound, kPracticeMissFile);
  // Both rounds make the same stroke and differ only in the practice flag.
  for (const bool in_practice : {false, true}) {
    SCOPED_TRACE(in_practice ? "practice" : "match");
    begin(1);
    g_match.ServeActive = 0;  // the computer's ball: nothing to strike
    PRACTICE.active = in_practice;
    const std::size_t plays = sim.plays.size();
    ShootBall();
    EXPECT_EQ(count_played("miss", plays), in_practice ? 1 : 0);
    EXPECT_EQ(sim.plays.size() - plays, in_practice ? 1u : 0u) << "nothing else plays";
  }
  PRACTICE.active = false;
}

// A ball that passed with no stroke: a stroke a moment later is too late; none at all is no stroke.
TEST_F(Practice, AStrokeJustAfterTheBallPassedIsTooLate) {
  SND.load(kPracticeMissSound, kPracticeMissFile);
  for (const bool strikes : {true, false}) {
    SCOPED_TRACE(strikes ? "a late stroke" : "no stroke");
    begin(1);
    // Starts each round from a fresh state, so the first round's stroke cannot colour the second's
    // reason.
    PRACTICE = PracticeState{};
    PRACTICE.active = true;
    g_match.ServeActive = 0;
    g_match.ball.going = 1;
    // Close enough to the player's end that the next ball step carries it past.
    g_match.ball.y = 0.5;
    const std::size_t titles = sim.titles.size();
    HandleBall();  // the ball passes the player
    sim.delay(150);
    if (strikes) ShootBall();
    // Thirty steps of 18 give 540 more on the clock, within which the reason must have been
    // spoken.
    for (int i = 0; i < 30; ++i) {
      sim.delay(18);
      HandleBall();
    }
    const auto said = spoken_since(titles);
    // Compares the whole list, so a second reason or any other line fails too.
    EXPECT_EQ(said, std::vector<std::string>{strikes ? "Too late." : "You did not strike."});
    EXPECT_EQ(g_match.Oponent.score, 0);
  }
  PRACTICE.active = false;
}

TEST_F(Practice, SSpeaksTheRunsAndF1OffersTheLevelAndLeaving) {
  Learner none;
  g_learner = &none;
  // With this set, neither the leaving branch nor the stroke branch of the script runs, and only
  // the taps queued below reach the game.
  none.left = true;  // the script only counts
  g_sim = &sim;
  FRAME.HandleInput = &learner_input;
  // The taps fall 1100, 1400, 2000 and 2300 after now. They are queued beforehand because
  // StartPractice holds control until the last one leaves the session.
  uint32_t t = sim.now() + 1100;
  sim.tap_at(t, media::key::S, 10);
  sim.tap_at(t += 300, media::key::F1, 10);
  sim.tap_at(t += 600, media::key::Down, 10);  // "Leave practice"
  sim.tap_at(t += 300, media::key::Return, 10);
  const std::size_t titles = sim.titles.size();
  StartPractice();
  FRAME = default_frame_steps();
  g_learner = nullptr;
  const auto said = spoken_since(titles);
  EXPECT_NE(std::find(said.begin(), said.end(), "Returns in a row: 0. Best run: 0."), said.end());
  EXPECT_NE(std::find(said.begin(), said.end(), "Practice"), said.end()) << "F1's menu";
  EXPECT_NE(std::find(said.begin(), said.end(), "Leave practice"), said.end());
  EXPECT_TRUE(g_match.ExitToMenu);
  EXPECT_FALSE(practice_active());
}

}  // namespace
