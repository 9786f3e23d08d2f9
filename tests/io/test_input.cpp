#include "io/input.h"
#include "match/chat.h"
#include "support/sim_fixture.h"

using namespace korvel;

namespace {

class InputTest : public SimTest {};

TEST_F(InputTest, TapInsideOnePassIsReportedOnce) {
  sim.tap_at(3, SDLK_a, 5);  // down at 3, up at 8: gone before the pass asks
  CustomSleep(16);
  EXPECT_FALSE(KeyboardPushed(SDLK_a));
  EXPECT_TRUE(KeyboardPressed(SDLK_a));
  EXPECT_FALSE(KeyboardPressed(SDLK_a));
  CustomSleep(16);
  EXPECT_FALSE(KeyboardPressed(SDLK_a));
}

TEST_F(InputTest, StaleLatchIsDroppedButAHeldKeyStillCounts) {
  sim.tap_at(0, SDLK_a, 5);
  sim.key_down_at(0, SDLK_b);
  WaitWindowEvent(50);  // both key-downs latched at tick 0, queried 50 ms later
  EXPECT_FALSE(KeyboardPressed(SDLK_a));
  EXPECT_TRUE(KeyboardPressed(SDLK_b));  // the level edge reports a key still held
}

TEST_F(InputTest, HeldKeyIsReportedOnceUntilReleased) {
  sim.key_down_at(0, SDLK_LEFT);
  sim.key_up_at(200, SDLK_LEFT);
  sim.key_down_at(300, SDLK_LEFT);
  int presses = 0;
  while (sim.now() < 400) {
    ExamineKeyboard();
    presses += KeyboardPressed(SDLK_LEFT);
    WaitWindowEvent(1);
    CustomSleep(16);
  }
  EXPECT_EQ(presses, 2);
}

TEST_F(InputTest, ReleaseRightAfterPressInSamePassIsFalse) {
  sim.key_down_at(0, SDLK_RETURN);
  sim.key_up_at(50, SDLK_RETURN);
  ExamineKeyboard();
  EXPECT_TRUE(KeyboardPressed(SDLK_RETURN));
  WaitWindowEvent(60);
  // The press query sees the key up and clears its flag, so the release query that follows finds nothing.
  EXPECT_FALSE(KeyboardPressed(SDLK_RETURN));
  EXPECT_FALSE(KeyboardReleased(SDLK_RETURN));
}

TEST_F(InputTest, ReleaseIsReportedOnceAfterAPressOfAHeldKey) {
  sim.key_down_at(0, SDLK_SPACE);
  sim.key_up_at(100, SDLK_SPACE);
  ExamineKeyboard();
  EXPECT_TRUE(KeyboardPressed(SDLK_SPACE));
  EXPECT_FALSE(KeyboardReleased(SDLK_SPACE));
  WaitWindowEvent(150);
  EXPECT_TRUE(KeyboardReleased(SDLK_SPACE));
  EXPECT_FALSE(KeyboardReleased(SDLK_SPACE));
}

TEST_F(InputTest, ResetEdgesOfAHeldKeyReportsItAgain) {
  sim.key_down_at(0, SDLK_x);
  ExamineKeyboard();
  EXPECT_TRUE(KeyboardPressed(SDLK_x));
  EXPECT_FALSE(KeyboardPressed(SDLK_x));
  ResetInputEdges({SDLK_x});
  EXPECT_TRUE(KeyboardPressed(SDLK_x));
}

TEST_F(InputTest, WaitsLastAsLongAsTheyShould) {
  uint64_t polls = sim.poll_calls;
  WaitWindowEvent(0);
  EXPECT_EQ(sim.now(), 0u);
  EXPECT_EQ(sim.poll_calls, polls) << "a wait of 0 ms drains nothing";

  CustomSleep(0);
  EXPECT_EQ(sim.now(), 1u);
  EXPECT_EQ(sim.delay_calls, 1u) << "a sleep of 0 ms drains once";

  uint32_t start = sim.now();
  CustomSleep(16);
  EXPECT_GE(sim.now() - start, 17u);
  EXPECT_LE(sim.now() - start, 18u);
}

TEST_F(InputTest, QuitDuringAnyWaitEndsWithStatusZero) {
  for (int which = 0; which < 3; ++which) {
    SetUp();
    sim.quit_at(sim.now() + 5);
    try {
      if (which == 0) CustomSleep(16);
      if (which == 1) WaitWindowEvent(20);
      if (which == 2) {
        for (int i = 0; i < 10; ++i) {
          ExamineKeyboard();
          sim.delay(1);
        }
      }
      ADD_FAILURE() << "the wait returned after a quit event (" << which << ")";
    } catch (const ProgramExit& e) {
      EXPECT_EQ(e.status, 0);
    }
  }
}

TEST_F(InputTest, ChatEditorTakesKeyDownsWithoutLatch) {
  CHAT.ChatInputActive = 1;
  sim.tap_at(1, SDLK_s, 3);    // a tap: only a latch could have reported it
  sim.key_down_at(1, SDLK_d);  // held: the level edge still reports it
  CustomSleep(16);
  EXPECT_FALSE(KeyboardPressed(SDLK_s));
  EXPECT_TRUE(KeyboardPressed(SDLK_d));
}

TEST_F(InputTest, FocusChangesTrackTheWindow) {
  media::Event lost;
  lost.type = media::EventType::FocusLost;
  media::Event gained;
  gained.type = media::EventType::FocusGained;
  sim.at(1, lost);
  ExamineKeyboard();
  sim.delay(2);
  ExamineKeyboard();
  EXPECT_EQ(g_input._window_active, 0);
  sim.at(5, gained);
  sim.delay(5);
  ExamineKeyboard();
  EXPECT_EQ(g_input._window_active, 1);
}

TEST_F(InputTest, AltGuardFollowsBothAltKeys) {
  sim.key_down_at(0, SDLK_LALT);
  sim.key_down_at(1, SDLK_RALT);
  sim.key_up_at(2, SDLK_LALT);
  ExamineKeyboard();
  EXPECT_EQ(g_input._alt_down, 1);
  sim.delay(5);
  ExamineKeyboard();
  EXPECT_EQ(g_input._alt_down, 0) << "any Alt key-up clears the guard";
}

}  // namespace
