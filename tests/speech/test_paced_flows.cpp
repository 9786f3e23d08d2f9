// The messages that used to be replaced before anyone could hear them, driven through the game's own
// flows on the simulated clock, judged as a listener would: each line stands at least its hold time, the
// line that waited behind it follows within two frames, and the order is kept.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "app/all_state.h"
#include "app/main_menu.h"
#include "app/zentaro.h"
#include "files/lang.h"
#include "game/ball.h"
#include "game/history.h"
#include "game/random.h"
#include "game/rules.h"
#include "game/state.h"
#include "io/input.h"
#include "match/game_menus.h"
#include "match/protocol.h"
#include "match/runner.h"
#include "menus/menu_fixture.h"
#include "net/net_test_util.h"
#include "net/session_state.h"
#include "net/transport.h"
#include "speech/speech_pacer.h"
#include "support/match_lines.h"
#include "support/speech_record.h"

using namespace korvel;

namespace {

constexpr uint32_t kTwoFrames = 2 * 18;

// Where `text` was first spoken; fails when it never was.
std::size_t index_of(const Timed& t, const std::string& text) {
  for (std::size_t i = 0; i < t.size(); ++i)
    if (t[i].first == text) return i;
  ADD_FAILURE() << "\"" << text << "\" was never spoken";
  return t.size();
}

// `first` stood for at least its hold time, and `next`, which waited behind it, came right after: within
// two frames of the end of that hold.
void expect_heard_then(const Timed& t, const std::string& first, const std::string& next) {
  const std::size_t i = index_of(t, first);
  if (i + 1 >= t.size()) {
    ADD_FAILURE() << "nothing followed \"" << first << "\"";
    return;
  }
  EXPECT_EQ(t[i + 1].first, next) << "after \"" << first << "\"";
  const uint32_t stood = t[i + 1].second - t[i].second;
  EXPECT_GE(stood, speech_hold_ms(first)) << "\"" << first << "\" was cut short";
  EXPECT_LE(stood, speech_hold_ms(first) + kTwoFrames) << "\"" << next << "\" kept waiting";
}

std::vector<std::string> order_of(const Timed& t) {
  std::vector<std::string> out;
  for (const auto& p : t) out.push_back(p.first);
  return out;
}

uint32_t g_leave_at = 0;
void leave_when_due() {
  if (media::get().ticks() >= g_leave_at) g_match.ExitToMenu = true;
}

class PacedFlows : public MenuTest {
 protected:
  netsock::Socket peer, ours;

  void SetUp() override {
    MenuTest::SetUp();
    set_match_lines({.opponent_serves = "Opponent's serve.",
                     .you_serve = "Your serve.",
                     .you_lost = "You lost the match.",
                     .you_won = "You won the match!",
                     .you = "You",
                     .opponent = "Opponent:"});
    menu_file("en", "main", "Main menu\nHost a game\nJoin a game\nQuit\n");
  }
  void TearDown() override {
    netsock::close(peer);
    MenuTest::TearDown();
  }
  void host_with_a_guest() {
    ASSERT_TRUE(nettest::make_pair(peer, ours));
    SESS.AmServer = 1;
    SESS.OPID = ours;
  }
  // The main menu after a session, until the player quits with "q" and Return at `quit_at`.
  void main_menu_until_quit(uint32_t quit_at) {
    sim.tap_at(quit_at, media::key::Q);
    sim.tap_at(quit_at + 1100, media::key::Return);
    try {
      HandleMenus();
      ADD_FAILURE() << "the main menu returned";
    } catch (const ProgramExit&) {
    }
  }
};

// "Match mode: Short (7)" was replaced by "Difficulty" after 19 ms, and "Bot difficulty: Easy" by
// "Your serve." at once.
TEST_F(PacedFlows, TheComputerMenusHoldTheLengthAndTheLevelBeforeWhatFollows) {
  keys({media::key::Return}, 2000);  // Short, then the player listens
  keys({media::key::Return});        // Easy
  g_leave_at = 5000;
  FRAME.HandleSpecials = leave_when_due;
  BotMenu();
  const Timed t = timed(sim);
  EXPECT_EQ(order_of(t), (std::vector<std::string>{"Match Mode", "Match mode: Short (7)", "Difficulty",
                                                   "Bot difficulty: Easy", "Your serve."}));
  expect_heard_then(t, "Match mode: Short (7)", "Difficulty");
  expect_heard_then(t, "Bot difficulty: Easy", "Your serve.");
}

// "New match started" was replaced by the host's settings at once, and who serves came 2.8 s late behind
// them: now who serves follows the start and the long settings line comes last.
TEST_F(PacedFlows, TheHostsMatchStartSaysWhoServesFirst) {
  host_with_a_guest();
  g_run.NetDifficulty = 2;
  server_start_match();
  WaitWindowEvent(5000);
  const Timed t = timed(sim);
  const std::string serve = g_match.ServeActive ? "Your serve." : "Opponent's serve.";
  EXPECT_EQ(order_of(t), (std::vector<std::string>{"New match started", serve,
                                                   "Host settings: difficulty Normal, length Standard (11)"}));
  expect_heard_then(t, "New match started", serve);
  expect_heard_then(t, serve, "Host settings: difficulty Normal, length Standard (11)");
  EXPECT_LT(t[1].second - t[0].second, 1000u) << "who serves, within a second of the start";
  EXPECT_EQ(HIST.EventBuffer.back(), "Host settings: difficulty Normal, length Standard (11)");
  EXPECT_NE(std::find(HIST.EventBuffer.begin(), HIST.EventBuffer.end(),
                      g_match.ServeActive ? "Match start – your serve" : "Match start – opponent's serve"),
            HIST.EventBuffer.end())
      << "who serves is in the history too";
  EXPECT_EQ(nettest::read_all(peer), "_P_S" + std::to_string(g_match.ServeActive ? 1 : 0) + "$_P_VG$")
      << "the start itself is not held up";
}

// A guest of another version: the error line was replaced by "Disconnected" at once, and that by the
// main menu after 24 ms.
TEST_F(PacedFlows, TheHostHoldsTheVersionErrorThenDisconnectedThenTheMainMenu) {
  host_with_a_guest();
  nettest::put(peer, "_P_HI0.99$");
  ASSERT_EQ(netsock::wait_readable(ours, 2000), 1);
  GameLoop();  // the frame reads the greeting, refuses it and clears the session
  EXPECT_TRUE(g_match.ExitToMenu);
  main_menu_until_quit(6000);
  const Timed t = timed(sim);
  expect_heard_then(t, "Error: opponent's game version is incompatible. Connection closed.", "Disconnected");
  expect_heard_then(t, "Disconnected", "Main menu");
}

// The final score line was replaced by the line after it at once.
TEST_F(PacedFlows, TheVerdictComesWithItsSoundThenTheFinalScoreIsHeldBeforeTheMatchStops) {
  g_match.VsBot = 1;
  g_match.GameActive = 1;
  g_match.Me.score = 7;
  g_match.Oponent.score = 3;
  ShowScores();
  WaitWindowEvent(3000);
  const Timed t = timed(sim);
  EXPECT_EQ(order_of(t), (std::vector<std::string>{"You won the match!", "You: 7 Opponent: 3",
                                                   "Match ended – press F1 to restart or adjust settings"}));
  EXPECT_EQ(t[0].second, 0u) << "the verdict at once";
  const uint32_t stood = t[1].second - t[0].second;
  EXPECT_GE(stood, speech_hold_ms("You won the match!"));
  EXPECT_LE(stood, 1000u + kTwoFrames) << "the final score follows the game's 1 s pause after the verdict";
  expect_heard_then(t, "You: 7 Opponent: 3", "Match ended – press F1 to restart or adjust settings");
}

// Arrows in a menu: every item is spoken at the moment the arrow is answered, exactly as without pacing.
TEST_F(PacedFlows, MenuArrowsAreAnsweredAsFastAsWithoutPacing) {
  auto run = [&](bool pacing) {
    reset_all_state();
    PACE.enabled = pacing;
    media::SimMedia fresh;
    media::set(&fresh);
    std::string err;
    fresh.mix_open(media::MixerFormat{44100, 0x8010, 2}, 1024, nullptr, err);
    uint32_t at = 100;
    for (int i = 0; i < 6; ++i, at += 60) fresh.tap_at(at, media::key::Down, 10);
    for (int i = 0; i < 2; ++i, at += 60) fresh.tap_at(at, media::key::Up, 10);
    fresh.tap_at(at + 1200, media::key::Q);
    fresh.tap_at(at + 2400, media::key::Return);
    try {
      HandleMenus();
    } catch (const ProgramExit&) {
    }
    Timed t = timed(fresh);
    media::set(&sim);
    return t;
  };
  const Timed unpaced = run(false);
  const Timed paced = run(true);
  EXPECT_EQ(paced, unpaced);
  // Eight arrows and the jump to Quit, each answered.
  EXPECT_GE(paced.size(), 10u);
}

// A point's sequence keeps its timing: the same sounds and titles at the same moments with the pacer on as
// with it off (the score line is heard long before the serve line follows it).
TEST_F(PacedFlows, APointSequenceKeepsItsTiming) {
  struct Run {
    Timed titles;
    std::vector<std::pair<std::string, uint32_t>> plays;
    uint32_t end = 0;
  };
  auto run = [&](bool pacing) {
    reset_all_state();
    PACE.enabled = pacing;
    L_Text[15] = "Your serve.";
    L_Text[18] = "You";
    L_Text[19] = "Opponent:";
    media::SimMedia fresh;
    media::set(&fresh);
    g_match.VsBot = 1;
    g_match.GameActive = 1;
    g_match.Me.score = 2;
    g_match.Oponent.score = 1;
    g_match.ServeActive = 1;
    g_match.ServeTurnUsed = 0;
    seed_game_rng(7);
    point_for_me();
    Run r;
    r.titles = timed(fresh);
    for (const auto& p : fresh.plays) r.plays.emplace_back(p.path, p.time);
    r.end = fresh.now();
    media::set(&sim);
    return r;
  };
  const Run unpaced = run(false);
  const Run paced = run(true);
  EXPECT_EQ(paced.titles, unpaced.titles);
  EXPECT_EQ(paced.plays, unpaced.plays);
  EXPECT_EQ(paced.end, unpaced.end);
  ASSERT_EQ(paced.titles.size(), 2u);
  EXPECT_EQ(paced.titles[0].first, "You: 3 Opponent: 1");
  EXPECT_EQ(paced.titles[1].first, "Your serve.") << "the first of the server's two serves was used";
  EXPECT_GE(paced.titles[1].second - paced.titles[0].second, 120u + 3000u) << "after the point's pauses";
}

}  // namespace
