/*
 * Checks the match rules by what they leave behind: the fields of g_match and g_run, the titles
 * spoken, the HIST event buffer and the sounds played on the simulated media. Some tests call a
 * rule directly; others start a match with begin, set the scores by hand and let frames or a rule
 * function act on them. Titles and sounds pile up within a test, so a check on new output notes
 * the list size before the call and looks past it afterwards.
 */
#include "files/settings.h"
#include "game/ball.h"
#include "game/crowd.h"
#include "game/history.h"
#include "game/rules.h"
#include "match/ingame_menus.h"
#include "match/protocol.h"
#include "match_fixture.h"
#include "speech/speech_pacer.h"

using namespace korvel;

namespace {

class RulesTest : public MatchTest {
 protected:
  void SetUp() override {
    MatchTest::SetUp();
    // The speech pacer off: these tests are about the match rules, not when a title appears; they read the titles right
    // after the step that spoke them, without the pumping passes that would let waiting messages out. Paced, these
    // messages are covered in tests/speech/test_paced_flows.cpp.
    PACE.enabled = false;
  }
};

TEST_F(RulesTest, TheWinnerRuleNeedsTheTargetAndALeadOfTwo) {
  struct Case {
    int a, b, target;
    bool won;
  };
  // Both conditions must hold at once: 7:6 reaches 7 but leads by one, and 6:4 leads by two but is
  // short of 7. Either side can win, as 10:12 shows, and play past the target still needs the
  // lead, so 12:11 goes on and 13:11 ends.
  const Case cases[] = {{7, 5, 7, true},    {7, 6, 7, false},   {8, 6, 7, true},     {6, 4, 7, false},
                        {11, 0, 11, true},  {10, 12, 11, true}, {10, 10, 11, false}, {12, 11, 11, false},
                        {13, 11, 11, true}, {21, 19, 21, true}, {0, 0, 7, false}};
  for (const Case& c : cases) EXPECT_EQ(_has_match_winner(c.a, c.b, c.target), c.won) << c.a << ":" << c.b;
}

TEST_F(RulesTest, EachPlayerServesTwoPointsInARow) {
  g_match.ServeActive = 1;
  // The serve changes on the second, fourth and sixth call. ServeActive alone can't give this,
  // since the first two calls both start from 1 and end differently, so the rotation also depends
  // on a count that must start fresh.
  const int expected_server[] = {1, 0, 0, 1, 1, 0};
  for (int point = 1; point <= 6; ++point) {
    _advance_serve_rotation();
    EXPECT_EQ(g_match.ServeActive, expected_server[point - 1]) << "after point " << point;
    // The server is announced after every point, also when the serve stays where it was.
    EXPECT_EQ(spoken().back(), g_match.ServeActive ? "You serve" : "Opponent serves");
  }
}

TEST_F(RulesTest, LengthsModesAndLabels) {
  EXPECT_EQ(_match_length_points_for_mode(1), 7);
  EXPECT_EQ(_match_length_points_for_mode(3), 21);
  // An unknown mode or unreadable text falls back to 11 points, while text holding a number is
  // accepted with spaces around it.
  EXPECT_EQ(_match_length_points_for_mode(4), 11);
  EXPECT_EQ(_match_length_points_for_mode("x"), 11);
  EXPECT_EQ(_match_length_points_for_mode(" 1 "), 7);
  EXPECT_EQ(_match_mode_for_points(21), 3);
  EXPECT_EQ(_match_mode_for_points(9), 2);
  EXPECT_EQ(_match_mode_for_points("seven"), 2);
  // Out-of-range modes go to the nearest end of 1 to 3 and not to the default: 9 gives 3 and -4
  // gives 1.
  EXPECT_EQ(_sanitize_match_mode(9), 3);
  EXPECT_EQ(_sanitize_match_mode(std::optional<std::string_view>("-4")), 1);

  EXPECT_EQ(_match_length_label("pl", 21, true), "Długi mecz (21)");
  EXPECT_EQ(_match_length_label("PL", 11), "Standardowy (11)");
  // A length without a name of its own is called standard but keeps its real number. Language
  // codes match in either case, and "de" gets the English texts.
  EXPECT_EQ(_match_length_label("en", 9), "Standard (9)");
  EXPECT_EQ(_match_length_label("EN", 7, true), "Short match (7)");
  EXPECT_EQ(_match_length_label("de", 21, true), "Long match (21)");

  // Network and bot difficulties have separate name tables: level 3 is Hardcore in one and Hard in
  // the other.
  EXPECT_EQ(_net_difficulty_label("en", 3), "Hardcore");
  EXPECT_EQ(_net_difficulty_label("pl", 5), "Niemożliwy");
  EXPECT_EQ(_net_difficulty_label("en", 0), "Normal");
  EXPECT_EQ(_net_difficulty_label("en", "abc"), "Normal");
  EXPECT_EQ(bot_difficulty_label("en", 3), "Hard");
  EXPECT_EQ(bot_difficulty_label("pl", 3), "Trudny");
}

TEST_F(RulesTest, ApplyingALengthTakesOnlySevenElevenOrTwentyOne) {
  struct Case {
    std::string asked;
    int points, mode;
  };
  // An unsupported length is replaced by 11 and not rounded to a neighbour, so 15 gives 11 points
  // and mode 2.
  const Case cases[] = {{"7", 7, 1}, {"21", 21, 3}, {"15", 11, 2}, {"word", 11, 2}, {"11", 11, 2}};
  for (const Case& c : cases) {
    _apply_match_length(c.asked);
    EXPECT_EQ(g_run.Config_PointsToWin, c.points) << c.asked;
    EXPECT_EQ(g_run.GameMode, c.mode);
  }
  _apply_match_length(21);
  EXPECT_EQ(spoken().back(), "Match length: Long (21)");
  EXPECT_EQ(HIST.EventBuffer.back(), "Match length: Long (21)");
  const std::size_t titles = sim.titles.size(), events = HIST.EventBuffer.size();
  // With false as the second argument the length changes without a title or a history entry; other
  // tests use this to set the target quietly.
  _apply_match_length(7, false);
  EXPECT_EQ(sim.titles.size(), titles);
  EXPECT_EQ(HIST.EventBuffer.size(), events);
}

TEST_F(RulesTest, ShowScoresGivesTheVerdictAndStopsTheMatch) {
  struct Case {
    int me, op;
    std::string verdict, sound, crowd, cue;
  };
  const Case cases[] = {{7, 5, "You won", SFX_Won, SFX_Crowd_Won, "announcer:youwin"},
                        {10, 12, "You lost", SFX_Lost, SFX_Crowd_Lost, "announcer:theywin"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.verdict);
    // Each case needs a new match, because ShowScores clears the scores and ends the running one.
    begin(2);
    g_match.Me.score = c.me;
    g_match.Oponent.score = c.op;
    const std::size_t titles = sim.titles.size(), plays = sim.plays.size();
    const uint32_t t0 = sim.now();
    ShowScores();
    // ShowScores itself lets at least 1000 ms of simulated time pass before it returns.
    EXPECT_GE(sim.now() - t0, 1000u);
    EXPECT_EQ(played_names(plays), (std::vector<std::string>{c.sound, c.crowd, c.cue}));
    EXPECT_EQ(spoken_since(titles),
              (std::vector<std::string>{c.verdict, "You: " + std::to_string(c.me) + " Computer " + std::to_string(c.op),
                                        "Match ended – press F1 to restart or adjust settings"}));
    ASSERT_GE(HIST.EventBuffer.size(), 2u);
    // The stop reaches the history after the closing message, but it is not among the three titles
    // checked above, so it is logged without being spoken.
    EXPECT_EQ(HIST.EventBuffer[HIST.EventBuffer.size() - 2], "Match ended – press F1 to restart or adjust settings");
    EXPECT_EQ(HIST.EventBuffer.back(), "Match stopped");
    EXPECT_EQ(g_match.Me.score, 0);
    EXPECT_EQ(g_match.Oponent.score, 0);
    EXPECT_EQ(g_match.GameActive, 0);
    EXPECT_EQ(g_match.ServeActive, 0);
  }
}

TEST_F(RulesTest, TheMatchEndsByItselfInTheFrameTheRuleHolds) {
  begin(2);
  _apply_match_length(7, false);
  g_match.Me.score = 6;
  g_match.Oponent.score = 7;
  frames(1);
  EXPECT_EQ(g_match.GameActive, 1) << "7:6 goes on";
  // 9:7 meets both the target of 7 and the lead of two, so the next frame ends the match without a
  // direct call to ShowScores.
  g_match.Me.score = 9;
  frames(1);
  EXPECT_EQ(g_match.GameActive, 0);
  // The verdict is third from the end because the score line and the closing message follow it.
  EXPECT_EQ(spoken()[spoken().size() - 3], "You won");
}

TEST_F(RulesTest, PauseAndResume) {
  begin(2);
  sim.tap_at(sim.now(), media::key::Up);
  frames(5);
  ASSERT_TRUE(playing(SFX_Ballsound));
  _pause_toggle(true);
  EXPECT_EQ(g_match.paused, 1);
  EXPECT_FALSE(playing(SFX_Ballsound));
  EXPECT_EQ(spoken().back(), "Paused");
  EXPECT_EQ(HIST.EventBuffer.back(), "Paused");
  // Ten paused frames must leave the ball exactly here; the frame after the resume then moves it
  // on from the same place.
  const double y = g_match.ball.y;
  frames(10);
  EXPECT_EQ(g_match.ball.y, y);
  const std::size_t before = sim.plays.size();
  _pause_toggle(false);
  EXPECT_EQ(spoken().back(), "Resumed");
  EXPECT_TRUE(playing(SFX_Ballsound));
  const auto p = played(before);
  // The resume starts one sound and no more, the rolling sound, looped again as the pause had
  // stopped it.
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(p[0].loops, -1);
  frames(1);
  EXPECT_GT(g_match.ball.y, y);
}

TEST_F(RulesTest, ResumingWhileTheBallWaitsForAServeRestartsNoRollingSound) {
  begin(2);
  _pause_toggle(true);
  // No serve key was tapped, so the ball is not rolling and the resume has no sound to bring back.
  const std::size_t before = sim.plays.size();
  _pause_toggle(false);
  EXPECT_EQ(count_played(SFX_Ballsound, before), 0);
  EXPECT_FALSE(playing(SFX_Ballsound));
}

TEST_F(RulesTest, StoppingAMatchAgainstTheComputer) {
  begin(2);
  CrowdControl("chant");
  sim.tap_at(sim.now(), media::key::Up);
  frames(3);
  g_match.Me.score = 3;
  g_match.Oponent.score = 2;
  // Setting the field directly bypasses _pause_toggle, which would silence the ball itself; the
  // later check on SFX_Ballsound therefore tests the stop.
  g_match.paused = 1;
  const std::size_t titles = sim.titles.size();
  _stop_current_match();
  EXPECT_EQ(spoken_since(titles), std::vector<std::string>{"Match stopped"}) << "the scores go silently";
  EXPECT_EQ(g_match.GameActive, 0);
  EXPECT_EQ(g_match.ServeActive, 0);
  EXPECT_EQ(g_match.Me.score, 0);
  EXPECT_EQ(g_match.Oponent.score, 0);
  EXPECT_EQ(g_match.ball.going, 0);
  EXPECT_EQ(g_match.Me.x, 15);
  EXPECT_FALSE(playing(SFX_Ballsound));
  EXPECT_TRUE(playing(SFX_Crowd_Chant)) << "the chant plays on until the next point";
  EXPECT_EQ(g_match.paused, 1) << "a stop keeps a pause";
}

TEST_F(RulesTest, ResettingScoresSpeaksUnlessAskedNotTo) {
  g_match.Me.score = 2;
  // The second argument turns the announcement off; by default it is spoken, as the next call
  // shows.
  _reset_scores(true, false);
  EXPECT_TRUE(spoken().empty());
  g_match.Oponent.score = 5;
  _reset_scores();
  EXPECT_EQ(g_match.Oponent.score, 0);
  EXPECT_EQ(spoken().back(), "Scores reset");
}

TEST_F(RulesTest, AStartRequestAgainstTheComputerDoesNothing) {
  begin(2);
  // The match is made inactive first, so that a start by the request would show as GameActive
  // going back to 1.
  g_match.GameActive = 0;
  _start_match_request();
  EXPECT_EQ(g_match.GameActive, 0);
  EXPECT_TRUE(spoken().empty());
  EXPECT_TRUE(HIST.EventBuffer.empty());
}

TEST_F(RulesTest, PolishTextsFollowTheLanguageCode) {
  CFG.config_Language = "PL";
  begin(2);
  _stop_current_match(true);
  EXPECT_EQ(spoken().back(), "Zatrzymano rozgrywkę");
  g_run.BotDifficulty = 4;
  // Applied silently, so the last title can only come from the announcement that follows, which
  // joins difficulty 4 and length 7 in one sentence.
  _apply_match_length(7, false);
  _announce_local_match_settings();
  EXPECT_EQ(spoken().back(), "Tryb bot: trudność Szalony, długość Krótki (7)");
}

TEST_F(RulesTest, NetworkSettingsAreAnnouncedOnlyInALiveNetworkMatch) {
  // Playing against the computer is enough to keep the network announcement out of both speech and
  // history.
  g_match.VsBot = 1;
  _announce_network_match_settings();
  EXPECT_TRUE(spoken().empty());
  EXPECT_TRUE(HIST.EventBuffer.empty());
}

}  // namespace
