// A network match's records: the peer's serve and returns arrive as ball lines, the local returns are
// struck here, and the match counts under the network difficulty, apart from the computer's tables.
#include <gtest/gtest.h>

#include "audio/catalogue.h"
#include "files/records.h"
#include "game/ball.h"
#include "game/match_records.h"
#include "game/rules.h"
#include "game/state.h"
#include "net/net_fixture.h"
#include "net/session_state.h"
#include "support/peer_lines.h"

using namespace korvel;

namespace {

class NetworkRecords : public SoundedNetTest {
 protected:
  // The local player meets the ball coming at it.
  void return_it() {
    g_match.ball.y = 3;
    g_match.ball.x = g_match.Me.x;
    ShootBall();
    ASSERT_EQ(g_match.ball.going, 2);
  }
};

TEST_F(NetworkRecords, ThePeersStrokesAndOursMakeOneRallyCountedUnderTheNetworkDifficulty) {
  load_sounds({SFX_Hit_Op, SFX_Hit_Me, SFX_Ballsound});
  connect_as(false);
  g_match.GameActive = 1;
  g_run.NetDifficulty = 3;
  _apply_match_length(21, false);
  g_match.Oponent.x = 15;
  g_match.Me.x = 15;

  receive("_P_BD3$_P_BQ0$_P_BS60$_P_BE$");  // the peer serves
  EXPECT_EQ(g_match.rally_returns, 0);
  return_it();
  receive("_P_BD3$_P_BS150$_P_BQ0$_P_BE$");  // the peer returns
  return_it();
  const double fastest = g_match.ball.speed;
  EXPECT_GT(fastest, 0.15);
  EXPECT_EQ(g_match.rally_returns, 3);
  EXPECT_EQ(g_match.longest_rally, 3);

  // A point later, the next serve starts a rally of its own; the match's longest stays.
  g_match.Oponent.score = 1;
  g_match.ball.going = 0;
  receive("_P_BD3$_P_BQ0$_P_BS60$_P_BE$");
  EXPECT_EQ(g_match.rally_returns, 0);
  EXPECT_EQ(g_match.longest_rally, 3);

  g_match.Me.score = 19;
  g_match.Oponent.score = 21;
  ShowScores();
  const RecordKey net{RecordOpponent::network, 21, 3};
  ASSERT_EQ(RECS.records.matches.count(net), 1u);
  EXPECT_EQ(RECS.records.matches.size(), 1u) << "nothing under the computer's tables";
  const RecordEntry& e = RECS.records.matches.at(net);
  EXPECT_EQ(e.lost, 1);
  EXPECT_EQ(e.won, 0);
  EXPECT_EQ(e.longest_rally, 3);
  EXPECT_DOUBLE_EQ(e.fastest_ball, fastest);
  EXPECT_FALSE(e.has_best);
}

}  // namespace
