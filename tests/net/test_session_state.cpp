#include "net/session_state.h"

#include "game/crowd.h"
#include "game/match_fixture.h"
#include "game/paddle.h"
#include "match/runner.h"

using namespace korvel;

namespace {

class SessionStateTest : public MatchTest {};

TEST_F(SessionStateTest, ClearingTheSessionEndsTheMatchAndSilencesTheTable) {
  begin(4);
  M.ball = Ball{12, 7, 0.2, 0.1, 2, 1};
  M.Me.score = 5;
  M.paused = 1;
  M.BotServeCooldown = 1234;
  M.ReadyToStart = 1;
  M.EndWaitTick = 99;
  CrowdControl("chant");
  CrowdControl("increase");
  PlaySound(SFX_Crowd_Loop, true);
  SESS.CountdownTimer = sim.add_timer(50, sim.first_user_event() + 1);

  ClearGame(0);

  EXPECT_TRUE(M.ExitToMenu);
  EXPECT_EQ(M.ball.going, 0);
  EXPECT_EQ(M.ball.direction, 0);
  EXPECT_EQ(M.ball.speed, 0.0);
  EXPECT_EQ(M.Me.x, 0.0);
  EXPECT_EQ(M.Me.score, 0);
  for (int v : {M.ServeActive, M.ServeTurnUsed, M.GameActive, M.VsBot, M.ReadyToStart, M.paused}) EXPECT_EQ(v, 0);
  EXPECT_EQ(M.BotServeCooldown, 0u);
  EXPECT_EQ(M.EndWaitTick, 0u);
  EXPECT_FALSE(playing(SFX_Crowd_Loop));
  EXPECT_FALSE(playing(SFX_Crowd_Chant));
  EXPECT_EQ(M.Crowd_ChantVol, 10);
  EXPECT_EQ(M.crowd_going, 0);
  EXPECT_EQ(R.BotDifficulty, 4) << "levels outlive the match";
  EXPECT_FALSE(SESS.CountdownTimer);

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
  const Case cases[] = {{0, 1, true, false, true},  {0, 1, false, true, false}, {0, 0, false, true, true},
                        {0, 0, true, false, false}, {1, 1, true, true, false}};
  for (const Case& c : cases) {
    M.VsBot = c.vs_bot;
    SESS.AmServer = c.am_server;
    SESS.OPID = c.opid ? std::optional<netsock::Socket>(netsock::Socket{}) : std::nullopt;
    SESS.ConnectionHND = c.conn ? std::optional<netsock::Socket>(netsock::Socket{}) : std::nullopt;
    EXPECT_EQ(_net_active(), c.live) << c.vs_bot << c.am_server << c.opid << c.conn;
  }
}

}  // namespace
