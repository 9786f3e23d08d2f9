// What a player's keys put on the wire in a live network match, read off the other end of a real
// loopback connection; and the in-match keys that only make sense in a network match.
#include <SDL_keyboard.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "files/settings.h"
#include "game/history.h"
#include "game/paddle.h"
#include "game/state.h"
#include "io/input.h"
#include "match/chat.h"
#include "match/runner.h"
#include "menus/text_entry.h"
#include "net_fixture.h"

using namespace korvel;

namespace {

// The lines of a stretch of traffic, without their terminators.
std::vector<std::string> lines_of(const std::string& wire) {
  std::vector<std::string> out;
  std::size_t from = 0;
  for (std::size_t end; (end = wire.find('$', from)) != std::string::npos; from = end + 1)
    out.push_back(wire.substr(from, end - from));
  return out;
}

class Wire : public NetTest {
 protected:
  void SetUp() override {
    NetTest::SetUp();
    g_dialog.USE_WX_DIALOGS = false;
    sim.quit_at(600000);  // a dialog that never closes ends the test instead of hanging it
  }

  // A running match, the ball resting, the paddle at `x`.
  void live_match(bool host, double x) {
    connect_as(host);
    g_match.VsBot = 0;
    g_match.GameActive = 1;
    g_match.ball = Ball{};
    g_match.Me.x = x;
    sim.delay(1000);
  }
  // One input step in which `keys` went down (and stay down until released).
  void press(std::initializer_list<Keycode> keys) {
    for (Keycode k : keys) sim.key_down_at(sim.now(), k);
    HandleInput();
    for (Keycode k : keys) sim.key_up_at(sim.now() + 1, k);
    sim.delay(20);
    ExamineKeyboard();
  }
};

TEST_F(Wire, EveryPaddleStepSendsThePositionAlsoAtTheBorders) {
  struct Case {
    double x;
    Keycode key;
    const char* line;
    double after;
  };
  const Case cases[] = {
      {15, media::key::Left, "_P_P14$", 14}, {15, media::key::Right, "_P_P16$", 16}, {2, media::key::J, "_P_P1$", 1},
      {1, media::key::Left, "_P_P1$", 1},    {29, media::key::Right, "_P_P29$", 29}, {28, media::key::L, "_P_P29$", 29},
      {29, media::key::L, "_P_P29$", 29},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << " " << SDL_GetKeyName(c.key));
    live_match(true, c.x);
    press({c.key});
    EXPECT_EQ(sent_to_peer(), c.line);
    EXPECT_EQ(g_match.Me.x, c.after);
    netsock::close(peer);
    SESS.OPID.reset();
  }
}

TEST_F(Wire, AServeSendsItsFourBallLinesInOrder) {
  struct Case {
    double x;
    std::initializer_list<Keycode> keys;
    std::string wire;
  };
  // The serve's speed at the start-up ball is 0.05 + 0.05 x 0.2 = 0.06: 60 thousandths. Held toward
  // a side from x = 29 the angle is 0.03 + 14 x 0.02 = 0.31, capped at 0.25: 250 thousandths.
  const Case cases[] = {
      {15, {media::key::Up}, "_P_BD3$_P_BQ0$_P_BS60$_P_BE$"},
      {15, {media::key::LCtrl}, "_P_BD3$_P_BQ0$_P_BS60$_P_BE$"},
      // Right at the border: the step is refused (and reported), then the angled serve.
      {29, {media::key::Right, media::key::Up}, "_P_P29$_P_BD2$_P_BQ250$_P_BS60$_P_BE$"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wire);
    live_match(false, c.x);
    g_match.ServeActive = 1;
    press(c.keys);
    EXPECT_EQ(sent_to_peer(), c.wire);
    EXPECT_EQ(g_match.ball.going, 2);
    netsock::close(peer);
    SESS.ConnectionHND.reset();
  }
}

TEST_F(Wire, AReturnSendsItsFourBallLinesInOrder) {
  live_match(true, 15);
  apply_ball_preset(2);
  // Coming in 3 units away, struck 0.5 right of the paddle's centre: angled right at
  // 0.03 + 0.5 x 0.03 x 1.6 = 0.054 plus a gain of 0.0008 to 0.002; the speed 0.07 gains 0.004 to 0.01.
  g_match.ball = Ball{15.5, 3, 0.07, 0, 3, 1};
  press({media::key::Up});
  const auto lines = lines_of(sent_to_peer());
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "_P_BD2");
  ASSERT_EQ(lines[1].rfind("_P_BS", 0), 0u) << lines[1];
  ASSERT_EQ(lines[2].rfind("_P_BQ", 0), 0u) << lines[2];
  EXPECT_EQ(lines[3], "_P_BE");
  const int bs = std::atoi(lines[1].c_str() + 5), bq = std::atoi(lines[2].c_str() + 5);
  EXPECT_GE(bs, 73);  // 0.074 may fall a hair short of it
  EXPECT_LE(bs, 80);
  EXPECT_GE(bq, 54);
  EXPECT_LE(bq, 56);
}

TEST_F(Wire, F1OnTheGuestIsRefusedAndSendsNothing) {
  live_match(false, 15);
  press({media::key::F1});
  const auto said = spoken();
  ASSERT_FALSE(said.empty());
  EXPECT_EQ(said.back(), "Only the host can control the match");
  EXPECT_EQ(std::count(said.begin(), said.end(), "Match control"), 0) << "no menu opens";
  EXPECT_EQ(sent_to_peer(), "");
}

TEST_F(Wire, F2InTheMatchSendsWhatThePlayerTyped) {
  for (bool host : {true, false}) {
    SCOPED_TRACE(host ? "host" : "guest");
    live_match(host, 15);
    uint32_t t = sim.now() + 100;
    for (const char* c : {"h", "e", "j"}) {
      sim.key_down_at(t, c[0], 0, c);
      sim.key_up_at(t + 5, c[0]);
      t += 40;
    }
    sim.tap_at(t, media::key::Return);
    press({media::key::F2});
    EXPECT_EQ(sent_to_peer(), "_P_CHAThej$");
    ASSERT_FALSE(HIST.ChatBuffer.empty());
    EXPECT_EQ(HIST.ChatBuffer.back(), "Me: hej");
    EXPECT_EQ(g_match.Me.x, 15) << "the typing moved no paddle";
    netsock::close(peer);
    SESS.OPID.reset();
    SESS.ConnectionHND.reset();
    ExamineKeyboard();
  }
}

TEST_F(Wire, F2WithoutALiveConnectionOpensNothing) {
  g_match.VsBot = 1;
  g_match.GameActive = 1;
  press({media::key::F2});
  EXPECT_EQ(CHAT.ChatInputActive, 0);
  EXPECT_TRUE(spoken().empty());
}

}  // namespace
