// P and H in a match: the pause at any moment against the computer (the host's pause and the guest's refusal
// over the network), and the list of the match's keys, which stands the match still against the computer
// and lets it go on over the network.
#include "game/history.h"
#include "game/match_fixture.h"
#include "match/match_keys.h"
#include "match/runner.h"
#include "net/net_test_util.h"
#include "net/session_state.h"
#include "speech/speech_pacer.h"

using namespace korvel;

namespace {

// Tests against the computer start with begin(1); network tests call connect instead and set
// GameActive by hand, holding the far end of the connection in `peer`. Keys are scheduled first
// and take effect once frames or HandleInput run the clock past them.
class MatchKeys : public MatchTest {
 protected:
  netsock::Socket peer;
  void SetUp() override {
    MatchTest::SetUp();
    PACE.enabled = false;
    // A list or menu that never closes ends the test at this time instead of hanging it.
    sim.quit_at(600000);
  }
  void TearDown() override {
    netsock::close(peer);
    MatchTest::TearDown();
  }
  // Makes this side the host or the guest over a real socket pair. The game keeps its connection
  // in OPID as host and in ConnectionHND as guest, so filling the field of the other role would
  // leave it without a connection.
  void connect(bool host) {
    netsock::Socket ours;
    ASSERT_TRUE(nettest::make_pair(peer, ours));
    g_match.VsBot = 0;
    SESS.AmServer = host ? 1 : 0;
    if (host)
      SESS.OPID = ours;
    else
      SESS.ConnectionHND = ours;
  }
  // What the game wrote to the other player; an empty string means that nothing came within the
  // wait.
  std::string sent() { return nettest::read_all(peer, 50); }
  // The delay counts from the moment of the call, not from the tap before it: calls with 200 and
  // 300 in a row, with no clock time between them, give keys 100 ms apart.
  void tap(uint32_t after_ms, media::Keycode k) { sim.tap_at(sim.now() + after_ms, k, 10); }
};

TEST_F(MatchKeys, PPausesAgainstTheComputerAtAnyMomentAndTheComputerFreezes) {
  begin(1);
  g_match.ServeActive = 0;  // the computer's serve, when F1 is refused
  tap(30, media::key::P);
  // Marks where the speech of this test begins. The key above is only scheduled so far, so its
  // "Paused" falls after the mark.
  const std::size_t titles = sim.titles.size();
  frames(200);  // some 3.6 s: long past any serve delay of the computer
  EXPECT_EQ(g_match.paused, 1);
  EXPECT_EQ(g_match.ball.going, 0) << "the computer does not serve while paused";
  EXPECT_EQ(spoken_since(titles), std::vector<std::string>{"Paused"});
  EXPECT_EQ(HIST.EventBuffer.back(), "Paused");

  // Unpaused, it serves; paused again in the rally, the ball stands still.
  tap(30, media::key::P);
  frames(150);
  EXPECT_EQ(g_match.paused, 0);
  ASSERT_EQ(g_match.ball.going, 1) << "the computer served";
  tap(10, media::key::P);
  frames(3);
  // Taken after three frames, when the pause asked for at 10 ms is in force. The comparison after
  // 100 more frames is exact, since a ball that is not moved keeps its very value.
  const double y = g_match.ball.y;
  frames(100);
  EXPECT_EQ(g_match.ball.y, y);
  const auto said = spoken_since(titles);
  // Counted from the start of the test: P was pressed three times, giving Paused, Resumed, Paused.
  EXPECT_EQ(std::count(said.begin(), said.end(), "Resumed"), 1);
  EXPECT_EQ(std::count(said.begin(), said.end(), "Paused"), 2);
}

TEST_F(MatchKeys, OverTheNetworkTheHostsPPausesAsItsMatchMenuDoes) {
  connect(true);
  g_match.GameActive = 1;
  tap(30, media::key::P);
  const std::size_t titles = sim.titles.size();
  frames(10);
  EXPECT_EQ(g_match.paused, 1);
  // The whole of what was sent, so a second command or a stray line would fail here too.
  EXPECT_EQ(sent(), "_P_CMDPAUSE$");
  EXPECT_EQ(spoken_since(titles), std::vector<std::string>{"Paused"});
}

TEST_F(MatchKeys, OverTheNetworkTheGuestsPIsRefusedAsItsF1Is) {
  connect(false);
  g_match.GameActive = 1;
  tap(30, media::key::P);
  // Both keys fall within the 30 frames, at about 18 ms each or 540 ms in all, and each must bring
  // its own refusal.
  tap(300, media::key::F1);
  const std::size_t titles = sim.titles.size();
  frames(30);
  EXPECT_EQ(g_match.paused, 0);
  EXPECT_EQ(sent(), "");
  EXPECT_EQ(spoken_since(titles),
            (std::vector<std::string>{"Only the host can control the match", "Only the host can control the match"}));
}

TEST_F(MatchKeys, HListsTheKeysWithTheComputerStandingStill) {
  begin(1);
  g_match.ball.going = 1;
  g_match.ball.y = 15;
  // A ball in motion, so that a match running on behind the list would carry it away from 15.
  g_match.ball.speed = 0.3;
  tap(10, media::key::H);
  tap(200, media::key::Down);
  tap(300, media::key::Down);
  tap(400, media::key::Up);
  tap(3000, media::key::Escape);
  const std::size_t titles = sim.titles.size();
  const uint32_t t0 = sim.now();
  // Carries the clock past the tap at 10 ms, so that the single HandleInput below finds H waiting.
  // That call returns only when the list closes, and the later keys are read inside it.
  sim.delay(20);
  HandleInput();
  EXPECT_GE(sim.now() - t0, 3000u) << "the list was open";
  EXPECT_EQ(g_match.ball.y, 15) << "the ball stood still";
  EXPECT_EQ(g_match.GameActive, 1) << "Escape closed the list, not the match";
  EXPECT_FALSE(g_match.ExitToMenu);
  const auto said = spoken_since(titles);
  ASSERT_GE(said.size(), 4u);
  EXPECT_EQ(said[0], "Match keys. The match is paused. Up and Down read the keys, Escape goes back.");
  EXPECT_EQ(said[1], "Left or J: a step left; held, it repeats.") << "the first Down reads the first key";
  EXPECT_EQ(said[2], "Right or L: a step right; held, it repeats.");
  EXPECT_EQ(said[3], "Left or J: a step left; held, it repeats.");
  const auto lines = match_key_lines();
  for (const char* key : {"S: speak the score.", "F3: speak the match settings.", "P: pause or resume.",
                          "H: this list of keys.", "Escape: leave the match for the main menu."})
    EXPECT_NE(std::find(lines.begin(), lines.end(), key), lines.end()) << key;
}

TEST_F(MatchKeys, OverTheNetworkTheListSaysTheMatchGoesOnAndItDoes) {
  connect(true);
  g_match.GameActive = 1;
  // The ball flies away from this side, so no stroke is needed here while the list is open.
  g_match.ball.going = 2;  // flying to the guest
  g_match.ball.y = 2;
  g_match.ball.speed = 0.1;
  tap(10, media::key::H);
  tap(1000, media::key::Escape);
  const std::size_t titles = sim.titles.size();
  sim.delay(20);
  HandleInput();
  const auto said = spoken_since(titles);
  ASSERT_FALSE(said.empty());
  EXPECT_EQ(said[0], "Match keys. The match goes on meanwhile. Up and Down read the keys, Escape goes back.");
  EXPECT_GT(g_match.ball.y, 5) << "the ball flew on while the list was open";
  const auto lines = match_key_lines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "F2: write a chat message."), lines.end());
  // The host's list names F1, the key that a guest is refused.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "F1: the match control menu."), lines.end());
}

}  // namespace
