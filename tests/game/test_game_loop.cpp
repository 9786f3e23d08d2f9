/*
 * Checks the main loop's order of work, its way out and its pace. The seven steps in FRAME are
 * replaced by functions that only record their names, and the third of them asks to leave in a
 * chosen frame, which lets GameLoop return.
 */
#include "app/zentaro.h"
#include "io/input.h"
#include "match/runner.h"
#include "support/sim_fixture.h"

using namespace korvel;

namespace {

// The replacement steps capture nothing, so they reach the running test through these globals.
std::vector<std::string>* g_calls = nullptr;
// Counted from 1. SetUp does not reset it, so each test sets it before GameLoop; at 0 no frame
// would match and the loop would not end.
int g_leave_in_frame = 0;
int g_frame = 0;

class GameLoopTest : public SimTest {
 protected:
  std::vector<std::string> calls;
  void SetUp() override {
    SimTest::SetUp();
    g_calls = &calls;
    g_frame = 0;
    FRAME = FrameSteps{
        [] { g_calls->push_back("HandleReceived"); },
        [] { g_calls->push_back("HandleStrings"); },
        [] {
          g_calls->push_back("HandleBall");
          // Raised in the third of seven steps, so the four recorded after it show that the frame
          // is completed.
          if (++g_frame == g_leave_in_frame) g_match.ExitToMenu = true;
        },
        [] { g_calls->push_back("HandleServer"); },
        [] { g_calls->push_back("HandleInput"); },
        [] { g_calls->push_back("HandleSpecials"); },
        [] { g_calls->push_back("UpdateSounds"); },
    };
  }
};

TEST_F(GameLoopTest, FramesRunTheHandlersInOrderAndFinishTheFrameThatLeaves) {
  g_leave_in_frame = 3;
  g_match.ExitToMenu = true;  // a stale request from an earlier match does not stop the new loop
  GameLoop();
  const std::vector<std::string> frame{"HandleReceived", "HandleStrings",  "HandleBall",  "HandleServer",
                                       "HandleInput",    "HandleSpecials", "UpdateSounds"};
  ASSERT_EQ(calls.size(), 3 * frame.size()) << "the frame that asked to leave ran to its end";
  for (std::size_t i = 0; i < calls.size(); ++i) EXPECT_EQ(calls[i], frame[i % frame.size()]);
}

TEST_F(GameLoopTest, AFrameLastsAtLeastEighteenMilliseconds) {
  g_leave_in_frame = 10;
  GameLoop();
  // Ten frames take 180 to 190 ms, so a frame may run over its 18 ms by one at most.
  EXPECT_GE(sim.now(), 10u * 18u);
  EXPECT_LE(sim.now(), 10u * 19u);
}

}  // namespace
