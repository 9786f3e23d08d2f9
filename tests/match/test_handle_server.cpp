// The per-frame start and end decisions of host and guest, and the host's match start.
#include <gtest/gtest.h>

#include <string>

#include "game/history.h"
#include "game/state.h"
#include "io/input.h"
#include "match/ingame_menus.h"
#include "match/protocol.h"
#include "match/runner.h"
#include "net/net_fixture.h"
#include "net/session_state.h"
#include "net/transport.h"
#include "support/peer_lines.h"

using namespace korvel;

namespace {

class Server : public NetTest {
 protected:
  // Frames of the match logic alone, each pumping events as the frame does, until `done` or a bound.
  template <typename Pred>
  void frames_until(Pred done, int max_frames = 2000) {
    for (int i = 0; i < max_frames && !done(); ++i) {
      HandleStrings();
      HandleServer();
      WaitWindowEvent(1);
      CustomSleep(16);
    }
  }
  // A running match whose count already has a winner.
  void decided_match() {
    g_match.GameActive = 1;
    g_run.Config_PointsToWin = 11;
    g_match.Me.score = 11;
    g_match.Oponent.score = 3;
  }
};

TEST_F(Server, TwoReadyLinesRestartTheCountdownTwice) {
  connect_as(true);
  sim.quit_at(60000);  // a safety net: the test must never run on
  receive("_P_R$");
  EXPECT_EQ(g_match.ReadyToStart, 1);
  CustomSleep(2000);
  const uint32_t second = sim.now();
  receive("_P_R$");
  EXPECT_EQ(g_match.GameStartTimer, second);
  frames_until([] { return g_match.GameActive == 1; });
  ASSERT_EQ(g_match.GameActive, 1);
  // The start itself pauses 120 ms after its first words; it began 3000 ms after the second line.
  EXPECT_GE(sim.now(), second + kStartCountdownMs + 120);
  EXPECT_LE(sim.now(), second + kStartCountdownMs + 120 + 40);
  const std::string sent = sent_to_peer();
  EXPECT_TRUE(sent == "_P_S0$_P_VG$" || sent == "_P_S1$_P_VG$") << sent;
}

TEST_F(Server, TheCountdownTimerStartsTheMatchFromAnyEventPump) {
  connect_as(true);
  receive("_P_R$");
  // No frame runs: a menu's or a pause's pump alone delivers the timer's event.
  CustomSleep(kStartCountdownMs + 50);
  EXPECT_EQ(g_match.GameActive, 1);
  EXPECT_EQ(g_match.ReadyToStart, 0);
  EXPECT_FALSE(SESS.CountdownTimer.has_value());
}

TEST_F(Server, TheHostServesFirstOnAnOddSecond) {
  connect_as(true);
  CustomSleep(3000);  // whole second 3: odd
  server_start_match();
  EXPECT_EQ(g_match.ServeActive, 1);
  EXPECT_EQ(sent_to_peer(), "_P_S1$_P_VG$");
  ClearGame(0);
  connect_as(true);
  CustomSleep(1000 - sim.now() % 1000);  // next whole second, even
  server_start_match();
  EXPECT_EQ(g_match.ServeActive, 0);
  EXPECT_EQ(sent_to_peer(), "_P_S0$_P_VG$");
}

// Every start, the host's, the guest's and one against the computer, begins from nothing the last match
// carried beside its table: the computer's accumulators, key repeat, the mouse, the score key's latch.
TEST_F(Server, EveryMatchStartWipesWhatTheLastMatchCarried) {
  for (const std::string start : {"host", "guest", "computer"}) {
    SCOPED_TRACE(start);
    ClearGame(0);
    g_match._bot_step_accum = 0.75;
    g_match._bot_border_latch = 1;
    g_match._bot_last_step_ms = 1234;
    g_match.BotTargetX = 3.0;
    g_match._key_repeat_dir = -1;
    g_match._key_repeat_tick = 7;
    g_match._s_latch = 1;
    g_match.MouseDelta = 5;
    g_match.MouseButtonsPressed["left"] = 1;
    if (start == "host") {
      connect_as(true);
      server_start_match();
    } else if (start == "guest") {
      connect_as(false);
      receive("_P_S1$");
    } else {
      g_match.VsBot = 1;
      _start_vsbot_match();
    }
    ASSERT_EQ(g_match.GameActive, 1);
    const MatchState fresh;
    EXPECT_EQ(g_match._bot_step_accum, fresh._bot_step_accum);
    EXPECT_EQ(g_match._bot_border_latch, fresh._bot_border_latch);
    EXPECT_EQ(g_match._bot_last_step_ms, fresh._bot_last_step_ms);
    EXPECT_EQ(g_match.BotTargetX, fresh.BotTargetX);
    EXPECT_EQ(g_match._key_repeat_dir, fresh._key_repeat_dir);
    EXPECT_EQ(g_match._key_repeat_tick, fresh._key_repeat_tick);
    EXPECT_EQ(g_match._s_latch, fresh._s_latch);
    EXPECT_EQ(g_match.MouseDelta, fresh.MouseDelta);
    EXPECT_TRUE(g_match.MouseButtonsPressed.empty());
  }
}

TEST_F(Server, ALateOrRepeatedStartDoesNothing) {
  connect_as(true);
  server_start_match();
  ASSERT_EQ(g_match.GameActive, 1);
  sent_to_peer();
  g_match.Me.score = 3;
  server_start_match();
  receive("_P_CMDSTART$");
  EXPECT_EQ(g_match.Me.score, 3);
  EXPECT_EQ(sent_to_peer(), "");
  SESS.AmServer = 0;
  g_match.GameActive = 0;
  server_start_match();
  EXPECT_EQ(g_match.GameActive, 0) << "only the host starts a match";
}

TEST_F(Server, TheHostGivesTheVerdictOnceAndIgnoresALateRequest) {
  connect_as(true);
  decided_match();
  HandleServer();
  EXPECT_EQ(sent_to_peer(), "_P_D$");
  EXPECT_EQ(g_match.GameActive, 0);
  g_match.Me.score = 11;  // whatever the count says now, no match runs
  receive("_P_DRQ$");
  HandleServer();
  EXPECT_EQ(sent_to_peer(), "");
}

TEST_F(Server, TheHostAnswersTheGuestsRequestWhenItsOwnCountAgrees) {
  connect_as(true);
  g_match.GameActive = 1;
  g_match.Me.score = 10;
  g_match.Oponent.score = 9;
  receive("_P_DRQ$");
  EXPECT_EQ(sent_to_peer(), "");
  EXPECT_EQ(g_match.GameActive, 1);
  g_match.Me.score = 11;
  receive("_P_DRQ$");
  EXPECT_EQ(sent_to_peer(), "_P_D$");
  EXPECT_EQ(g_match.GameActive, 0);
}

TEST_F(Server, TheGuestAsksOnceThenEndsItselfAfter1500ms) {
  connect_as(false);
  CustomSleep(100);
  decided_match();
  HandleServer();
  const uint32_t asked = g_match.EndWaitTick;
  EXPECT_EQ(asked, sim.now());
  EXPECT_EQ(sent_to_peer(), "_P_DRQ$");
  CustomSleep(kGuestEndWaitMs - 20);
  HandleServer();
  EXPECT_EQ(g_match.GameActive, 1);
  EXPECT_EQ(sent_to_peer(), "") << "asked once";
  frames_until([] { return g_match.GameActive == 0; }, 10);
  EXPECT_EQ(g_match.GameActive, 0);
  EXPECT_GT(sim.now() - asked, kGuestEndWaitMs);
  EXPECT_EQ(g_match.EndWaitTick, 0u);
  // The next match on the same connection asks again and waits again.
  decided_match();
  HandleServer();
  EXPECT_EQ(sent_to_peer(), "_P_DRQ$");
  EXPECT_NE(g_match.EndWaitTick, 0u);
}

TEST_F(Server, TheHostsVerdictEndsTheGuestsWaitFirst) {
  connect_as(false);
  decided_match();
  HandleServer();
  ASSERT_EQ(sent_to_peer(), "_P_DRQ$");
  receive("_P_D$");
  EXPECT_EQ(g_match.GameActive, 0);
  HandleServer();
  EXPECT_EQ(g_match.EndWaitTick, 0u);
  const std::size_t said = spoken().size();
  const std::size_t events = HIST.EventBuffer.size();
  receive("_P_D$");  // a second verdict with no match running says nothing more
  EXPECT_EQ(g_match.GameActive, 0);
  EXPECT_EQ(spoken().size(), said);
  EXPECT_EQ(HIST.EventBuffer.size(), events);
}

TEST_F(Server, AgainstTheComputerTheMatchEndsOnItsWinnerWithoutTraffic) {
  connect_as(true);
  g_match.VsBot = 1;
  decided_match();
  HandleServer();
  EXPECT_EQ(g_match.GameActive, 0);
  EXPECT_EQ(sent_to_peer(), "");
}

}  // namespace
