/*
 * Checks how a match is torn down and when a network match counts as live. The first test dirties
 * the shared globals g_match and SESS, starts crowd sounds and a timer, calls ClearGame once, then
 * reads back the globals, the sounds and the event queue. The second sets the role, the bot flag
 * and the two optional sockets by hand and asks _net_active, so it opens no connection.
 */
#include "game/crowd.h"
#include "game/match_fixture.h"
#include "game/paddle.h"
#include "io/input.h"
#include "match/runner.h"
#include "net/session_state.h"

using namespace korvel;

namespace {

class SessionStateTest : public MatchTest {};

TEST_F(SessionStateTest, ClearingTheSessionEndsTheMatchAndSilencesTheTable) {
  begin(4);
  g_match.ball = Ball{12, 7, 0.2, 0.1, 2, 1};
  g_match.Me.score = 5;
  g_match.paused = 1;
  g_match.BotServeCooldown = 1234;
  g_match.ReadyToStart = 1;
  g_match.EndWaitTick = 99;
  CrowdControl("chant");
  CrowdControl("increase");
  PlaySound(SFX_Crowd_Loop, true);
  SESS.CountdownTimer = sim.add_timer(50, START_COUNTDOWN_EVENT);

  ClearGame(0);

  EXPECT_TRUE(g_match.ExitToMenu);
  EXPECT_EQ(g_match.ball.going, 0);
  EXPECT_EQ(g_match.ball.direction, 0);
  EXPECT_EQ(g_match.ball.speed, 0.0);
  EXPECT_EQ(g_match.Me.x, 0.0);
  EXPECT_EQ(g_match.Me.score, 0);
  for (int v : {g_match.ServeActive, g_match.ServeTurnUsed, g_match.GameActive, g_match.VsBot, g_match.ReadyToStart,
                g_match.paused})
    EXPECT_EQ(v, 0);
  EXPECT_EQ(g_match.BotServeCooldown, 0u);
  EXPECT_EQ(g_match.EndWaitTick, 0u);
  EXPECT_FALSE(playing(SFX_Crowd_Loop));
  EXPECT_FALSE(playing(SFX_Crowd_Chant));
  EXPECT_EQ(g_match.Crowd_ChantVol, 10);
  EXPECT_EQ(g_match.crowd_going, 0);
  EXPECT_EQ(g_run.BotDifficulty, 4) << "levels outlive the match";
  EXPECT_FALSE(SESS.CountdownTimer);

  // The timer was due after 50, so a step of 100 would have queued its event; the empty handle
  // alone would not prove that.
  sim.delay(100);
  media::Event ev;
  bool timer_fired = false;
  while (sim.poll_event(ev)) timer_fired |= ev.type == media::EventType::User;
  EXPECT_FALSE(timer_fired) << "the countdown was cancelled";
}

TEST_F(SessionStateTest, ANetworkMatchIsLiveOnlyWithTheConnectionOfItsRole) {
  struct Case {
    int vs_bot, am_server;
    bool opid, conn, live;
  };
  // A host is live through OPID and a guest through ConnectionHND. The last row holds a socket for
  // either role, yet VsBot overrules both.
  const Case cases[] = {{0, 1, true, false, true},
                        {0, 1, false, true, false},
                        {0, 0, false, true, true},
                        {0, 0, true, false, false},
                        {1, 1, true, true, false}};
  for (const Case& c : cases) {
    g_match.VsBot = c.vs_bot;
    SESS.AmServer = c.am_server;
    SESS.OPID = c.opid ? std::optional<netsock::Socket>(netsock::Socket{}) : std::nullopt;
    SESS.ConnectionHND = c.conn ? std::optional<netsock::Socket>(netsock::Socket{}) : std::nullopt;
    EXPECT_EQ(_net_active(), c.live) << c.vs_bot << c.am_server << c.opid << c.conn;
  }
}

}  // namespace
