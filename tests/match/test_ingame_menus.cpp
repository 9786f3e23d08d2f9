// The in-game control menus (F1), the network difficulty menu of hosting, and writing a chat message
// (F2), played with keys on the simulated clock; the host's lines are read back by the test standing in
// for the guest.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "game/history.h"
#include "game/state.h"
#include "match/chat.h"
#include "match/ingame_menus.h"
#include "match/netdiff.h"
#include "menus/menu_fixture.h"
#include "menus/text_entry.h"
#include "net/net_test_util.h"
#include "net/session_state.h"
#include "speech/speech_pacer.h"

using namespace korvel;

namespace {

// Each test scripts its keys first and then runs a menu to its end on the simulated clock. What
// came of it is read from the spoken titles, the game state and the socket the guest would read.
class InGameMenu : public MenuTest {
 protected:
  // The guest's end of the connection. It is connected only in tests that call host_session(), but
  // TearDown closes it in either case.
  netsock::Socket peer;

  void SetUp() override {
    MenuTest::SetUp();
    sim.quit_at(600000);  // a menu that never closes ends the test instead of hanging it
    // The speech pacer off: these tests are about the in-game menus' choices and lines, not when a title appears; they
    // read the titles right after the step that spoke them, without the pumping passes that would let waiting messages
    // out. Paced, these messages are covered in tests/speech/test_paced_flows.cpp.
    PACE.enabled = false;
  }
  void TearDown() override {
    netsock::close(peer);
    MenuTest::TearDown();
  }

  // Makes the game the host of a live connection. Its own end goes into SESS.OPID, where the
  // host's lines are sent, and the fixture keeps only the guest's end. No match is started, so a
  // test that needs a running one sets GameActive itself.
  void host_session() {
    netsock::Socket ours;
    ASSERT_TRUE(nettest::make_pair(peer, ours));
    SESS.AmServer = 1;
    SESS.OPID = ours;
  }
  // Reading consumes the lines, so a second call returns only what was sent since the first.
  std::string sent() { return nettest::read_all(peer, 50); }

  // Runs a menu (keys scripted beforehand) and returns what was spoken from its opening on.
  template <typename F>
  std::vector<std::string> run(F&& menu) {
    // Counting what was already spoken lets a test run several menus and compare each one on its
    // own.
    const std::size_t from = spoken().size();
    try {
      menu();
    } catch (const ProgramExit&) {
      // Recorded as a failure without leaving the helper, so the caller still gets the titles
      // spoken up to then.
      ADD_FAILURE() << "the menu did not close";
    }
    return spoken_since(from);
  }
  void downs(int n) {
    for (int i = 0; i < n; ++i) keys({media::key::Down});
  }
};

using Spoken = std::vector<std::string>;

// Opening speaks the title but no item, so the first Down already says the second item, "Stop".
// With five items the fifth Down wraps round to "Pause". At 0:1 "Reset scores" joins the list and
// the wrap takes six.
TEST_F(InGameMenu, ARunningMatchAtNilHasFiveItemsAndAfterAPointSix) {
  host_session();
  g_match.GameActive = 1;
  downs(5);
  keys({media::key::Escape});
  EXPECT_EQ(run(InGameControlMenu), (Spoken{"Match control", "Stop", "Net difficulty: Normal (change)",
                                            "Match length: Standard (11) (change)", "Back", "Pause"}));
  g_match.Oponent.score = 1;
  downs(6);
  keys({media::key::Escape});
  EXPECT_EQ(run(InGameControlMenu), (Spoken{"Match control", "Stop", "Reset scores", "Net difficulty: Normal (change)",
                                            "Match length: Standard (11) (change)", "Back", "Pause"}));
  EXPECT_EQ(sent(), "");
}

TEST_F(InGameMenu, BetweenMatchesStartNewMatchStartsAtOnce) {
  host_session();
  downs(4);
  keys({media::key::Return});
  const Spoken said = run(InGameControlMenu);
  ASSERT_GE(said.size(), 5u);
  // Index 0 is the title, so index 4 is what the fourth Down landed on.
  EXPECT_EQ(said[4], "Start new match");
  EXPECT_EQ(g_match.GameActive, 1);
  EXPECT_EQ(g_match.ReadyToStart, 0);
  const std::string lines = sent();
  // Who serves first depends on whether the clock's whole second is odd, so either serve line is
  // right here.
  EXPECT_TRUE(lines == "_P_S0$_P_VG$" || lines == "_P_S1$_P_VG$") << lines;
  EXPECT_EQ(plays_of("Select.wav"), 1);
}

TEST_F(InGameMenu, ChoosingANetDifficultySendsExactlyOneLevelLine) {
  host_session();
  keys({media::key::Down, media::key::Return});
  // Separates the keys meant for the menu from those meant for the list it opens.
  pause(300);
  keys({media::key::Down, media::key::Return});
  const Spoken said = run(InGameControlMenu);
  EXPECT_EQ(g_run.NetDifficulty, 3);
  EXPECT_DOUBLE_EQ(g_run.T.BallBaseSpeed, 0.1);
  EXPECT_EQ(sent(), "_P_ND3$");
  EXPECT_EQ(HIST.EventBuffer.back(), "Net difficulty: Hardcore");
  // The chooser opens on the level in force.
  const auto title = std::find(said.begin(), said.end(), "Select net difficulty");
  ASSERT_NE(title, said.end());
  // Keeps title[1] and title[2] inside the vector. Unlike the control menu, the chooser speaks its
  // opening item by itself, so a single Down gives two titles, "Normal" and then "Hardcore".
  ASSERT_LT(title + 2, said.end());
  EXPECT_EQ(title[1], "Normal");
  EXPECT_EQ(title[2], "Hardcore");
}

// Up moves from Standard (11) to Short (7), but only Return would apply it: the length stays 11
// and no line goes out. "Match control" is counted once to show that the outer menu does not open
// again.
TEST_F(InGameMenu, EscapeInAChoiceListClosesTheWholeMenuWithoutAChange) {
  host_session();
  keys({media::key::Down, media::key::Down, media::key::Return});
  pause(300);
  keys({media::key::Up, media::key::Escape});
  const Spoken said = run(InGameControlMenu);
  EXPECT_EQ(g_run.Config_PointsToWin, 11);
  EXPECT_EQ(sent(), "");
  EXPECT_EQ(said.back(), "Short (7)") << "nothing more is said once the list is left";
  EXPECT_EQ(std::count(said.begin(), said.end(), "Match control"), 1);
}

// One Down from Standard (11) reaches Long (21), the third length, hence the 3 in the line sent.
TEST_F(InGameMenu, ChoosingAMatchLengthTellsTheGuest) {
  host_session();
  keys({media::key::Down, media::key::Down, media::key::Return});
  pause(300);
  keys({media::key::Down, media::key::Return});
  const Spoken said = run(InGameControlMenu);
  EXPECT_EQ(g_run.Config_PointsToWin, 21);
  EXPECT_EQ(sent(), "_P_GM3$");
  EXPECT_NE(std::find(said.begin(), said.end(), "Match length: Long (21)"), said.end());
}

// Return without an arrow takes the first item, which pauses a running match and resumes a paused
// one. Each sent() empties the socket, so each check sees the line of its own step alone.
TEST_F(InGameMenu, PauseAndStopReachTheGuest) {
  host_session();
  g_match.GameActive = 1;
  keys({media::key::Return});
  run(InGameControlMenu);
  EXPECT_EQ(g_match.paused, 1);
  EXPECT_EQ(sent(), "_P_CMDPAUSE$");
  keys({media::key::Return});
  const Spoken said = run(InGameControlMenu);
  EXPECT_EQ(g_match.paused, 0);
  EXPECT_EQ(sent(), "_P_CMDRESUME$");
  keys({media::key::Down, media::key::Return});
  run(InGameControlMenu);
  EXPECT_EQ(g_match.GameActive, 0);
  EXPECT_EQ(sent(), "_P_CMDSTOP$");
}

// Nine items, so the ninth Down is back on "Pause". From there S visits only the items beginning
// with that letter: "Stop", "Start new match", then round to "Stop" again.
TEST_F(InGameMenu, TheComputerMatchMenuListsItsItemsAndLetterKeysCycle) {
  g_match.VsBot = 1;
  g_match.GameActive = 1;
  g_match.Me.score = 2;
  downs(9);
  keys({media::key::S, media::key::S, media::key::S, media::key::Escape});
  EXPECT_EQ(run(InGameBotMenu),
            (Spoken{"Match control", "Stop", "Start new match", "Reset scores", "Bot difficulty: Normal (change)",
                    "Match length: Standard (11) (change)", "Return to main menu", "Learn the sounds", "Back", "Pause",
                    "Stop", "Start new match", "Stop"}));
}

TEST_F(InGameMenu, ReturnToMainMenuEndsTheComputerMatchWithoutTraffic) {
  host_session();  // a connection that must stay silent
  SESS.AmServer = 0;
  g_match.VsBot = 1;
  downs(3);
  keys({media::key::Return});
  const Spoken said = run(InGameBotMenu);
  EXPECT_EQ(said[3], "Return to main menu");
  EXPECT_TRUE(g_match.ExitToMenu);
  EXPECT_EQ(g_match.VsBot, 0);
  EXPECT_EQ(sent(), "");
}

// Level 3 is "Hard" here but "Hardcore" among the network levels, so the event text shows which
// list of names was used.
TEST_F(InGameMenu, TheComputersLevelIsChosenFromItsOwnNames) {
  g_match.VsBot = 1;
  keys({media::key::Down, media::key::Return});
  pause(300);
  keys({media::key::Down, media::key::Return});
  run(InGameBotMenu);
  EXPECT_EQ(g_run.BotDifficulty, 3);
  EXPECT_EQ(HIST.EventBuffer.back(), "Bot difficulty: Hard");
}

TEST_F(InGameMenu, StartNewMatchAgainstTheComputerRestartsIt) {
  g_match.VsBot = 1;
  g_match.GameActive = 1;
  g_match.Me.score = 4;
  // GameActive is 1 before and after, so only the serve going from 0 to 1 and the score from 4 to
  // 0 prove a restart.
  g_match.ServeActive = 0;
  keys({media::key::Down, media::key::Down, media::key::Return});
  run(InGameBotMenu);
  EXPECT_EQ(g_match.GameActive, 1);
  EXPECT_EQ(g_match.ServeActive, 1);
  EXPECT_EQ(g_match.Me.score, 0);
}

// Return alone takes the item the menu opens on. Level 5 was in force, yet 2 is set, and the
// ball's base speed follows the level.
TEST_F(InGameMenu, TheHostingDifficultyMenuStartsAtNormalWhateverIsInForce) {
  set_net_difficulty(5);
  keys({media::key::Return});
  const Spoken said = run(NetDifficultyMenu);
  EXPECT_EQ(said.front(), "Select difficulty");
  EXPECT_EQ(g_run.NetDifficulty, 2);
  EXPECT_DOUBLE_EQ(g_run.T.BallBaseSpeed, 0.05);
  EXPECT_EQ(said.back(), "Net difficulty: Normal");
}

TEST_F(InGameMenu, LeavingTheHostingDifficultyMenuKeepsTheLevel) {
  set_net_difficulty(4);
  keys({media::key::Down, media::key::Escape});
  run(NetDifficultyMenu);
  EXPECT_EQ(g_run.NetDifficulty, 4);
  // Level 4 is still in force, but Up counts from "Normal", so the result is 1 and not 3.
  keys({media::key::Up, media::key::Return});  // from "Normal" up to "Easy"
  run(NetDifficultyMenu);
  EXPECT_EQ(g_run.NetDifficulty, 1);
}

TEST_F(InGameMenu, F2SendsWhatIsTypedInTheEntry) {
  host_session();
  TEXT_ENTRY.overlay_single = [](const std::string&, const std::string&, const std::string&) {
    // The blanks at the ends are trimmed, leaving "cześć $". The typed $ then becomes a blank,
    // since it would otherwise end the line early for the guest. That blank survives because
    // trimming came first, so two blanks stand before the real terminator.
    return std::string(" cześć $ ");
  };
  write_chat_message();
  // Trimmed first, then the terminator made a blank.
  EXPECT_EQ(sent(), "_P_CHATcześć  $");
  EXPECT_EQ(HIST.ChatBuffer.back(), "Me: cześć  ");
  EXPECT_EQ(CHAT.ChatInputActive, 0);
}

TEST_F(InGameMenu, F2OpensTheLineEditorWhenNoWayOfTypingWorks) {
  host_session();
  // The return type is written out because a body that only throws would be deduced as void.
  TEXT_ENTRY.overlay_single = [](const std::string&, const std::string&, const std::string&) -> std::string {
    throw std::runtime_error("no window");
  };
  TEXT_ENTRY.has_console = [] { return false; };
  write_chat_message();
  EXPECT_FALSE(g_dialog.ChatGUIAvailable);
  // The message is now typed in the game's own line editor, so nothing has been sent when
  // write_chat_message() returns.
  EXPECT_EQ(CHAT.ChatInputActive, 1);
  EXPECT_EQ(spoken().back(), "Type a message. Edit field. Empty.");
  EXPECT_EQ(sent(), "");
}

TEST_F(InGameMenu, AnAnswerIsSentEvenAfterTypingOnceFailedEverywhere) {
  host_session();
  // Left false by an earlier failure. The flag must not keep the entry from being tried again, and
  // a successful answer must not open the line editor.
  g_dialog.ChatGUIAvailable = false;
  TEXT_ENTRY.overlay_single = [](const std::string&, const std::string&, const std::string&) {
    return std::string("back again");
  };
  write_chat_message();
  EXPECT_EQ(sent(), "_P_CHATback again$");
  EXPECT_EQ(CHAT.ChatInputActive, 0);
}

TEST_F(InGameMenu, AnEmptyAnswerSendsNothingAndSaysNothing) {
  host_session();
  // Hands back the default text it was given, like a player who confirms without typing.
  TEXT_ENTRY.overlay_single = [](const std::string&, const std::string&, const std::string& def) { return def; };
  const std::vector<std::string> before = spoken();
  write_chat_message();
  EXPECT_EQ(sent(), "");
  EXPECT_EQ(spoken(), before) << "the entry says its own title; nothing else is said";
  EXPECT_TRUE(HIST.ChatBuffer.empty());
}

}  // namespace
