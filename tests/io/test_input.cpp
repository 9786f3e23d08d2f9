/*
 * Checks the keyboard edge queries, the waits and the input flags against a simulated clock.
 * Events are scheduled at a tick, and ExamineKeyboard or a wait pumps those that are due. The
 * queries then answer from a latch left by the key-down or from the key still being held. A query
 * uses up the edge it reports, so the number and order of the calls are part of each test.
 */
#include "io/input.h"
#include "match/chat.h"
#include "support/sim_fixture.h"

using namespace korvel;

namespace {

class InputTest : public SimTest {};

TEST_F(InputTest, TapInsideOnePassIsReportedOnce) {
  sim.tap_at(3, media::key::A, 5);  // down at 3, up at 8: gone before the pass asks
  CustomSleep(16);
  // The key is already up, so the level query says no while the latch still answers one press
  // query.
  EXPECT_FALSE(KeyboardPushed(media::key::A));
  EXPECT_TRUE(KeyboardPressed(media::key::A));
  EXPECT_FALSE(KeyboardPressed(media::key::A));
  CustomSleep(16);
  EXPECT_FALSE(KeyboardPressed(media::key::A));
}

TEST_F(InputTest, StaleLatchIsDroppedButAHeldKeyStillCounts) {
  sim.tap_at(0, media::key::A, 5);
  sim.key_down_at(0, media::key::B);
  // At 50 ms the latch is too old to count, while the tap in the test above is still reported
  // after a 16 ms sleep.
  WaitWindowEvent(50);  // both key-downs latched at tick 0, queried 50 ms later
  EXPECT_FALSE(KeyboardPressed(media::key::A));
  EXPECT_TRUE(KeyboardPressed(media::key::B));  // the level edge reports a key still held
}

TEST_F(InputTest, HeldKeyIsReportedOnceUntilReleased) {
  sim.key_down_at(0, media::key::Left);
  sim.key_up_at(200, media::key::Left);
  sim.key_down_at(300, media::key::Left);
  int presses = 0;
  // The key stays down over several passes, yet each of the two key-downs, at 0 and at 300, adds
  // one press.
  while (sim.now() < 400) {
    ExamineKeyboard();
    presses += KeyboardPressed(media::key::Left);
    WaitWindowEvent(1);
    CustomSleep(16);
  }
  EXPECT_EQ(presses, 2);
}

TEST_F(InputTest, ReleaseRightAfterPressInSamePassIsFalse) {
  sim.key_down_at(0, media::key::Return);
  sim.key_up_at(50, media::key::Return);
  ExamineKeyboard();
  EXPECT_TRUE(KeyboardPressed(media::key::Return));
  WaitWindowEvent(60);
  // The press query sees the key up and clears its flag, so the release query that follows finds nothing.
  EXPECT_FALSE(KeyboardPressed(media::key::Return));
  EXPECT_FALSE(KeyboardReleased(media::key::Return));
}

TEST_F(InputTest, ReleaseIsReportedOnceAfterAPressOfAHeldKey) {
  sim.key_down_at(0, media::key::Space);
  sim.key_up_at(100, media::key::Space);
  ExamineKeyboard();
  EXPECT_TRUE(KeyboardPressed(media::key::Space));
  EXPECT_FALSE(KeyboardReleased(media::key::Space));
  // Unlike the test above, no press query runs between the key-up and the release query, so the
  // flag is still there to be reported.
  WaitWindowEvent(150);
  EXPECT_TRUE(KeyboardReleased(media::key::Space));
  EXPECT_FALSE(KeyboardReleased(media::key::Space));
}

TEST_F(InputTest, ResetEdgesOfAHeldKeyReportsItAgain) {
  sim.key_down_at(0, media::key::X);
  ExamineKeyboard();
  EXPECT_TRUE(KeyboardPressed(media::key::X));
  EXPECT_FALSE(KeyboardPressed(media::key::X));
  // The key is still down, so forgetting its edge makes the next query count it as a new press.
  ResetInputEdges({media::key::X});
  EXPECT_TRUE(KeyboardPressed(media::key::X));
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
  // A sleep overshoots its argument slightly: 16 ms takes 17 or 18 ticks.
  EXPECT_GE(sim.now() - start, 17u);
  EXPECT_LE(sim.now() - start, 18u);
}

TEST_F(InputTest, QuitDuringAnyWaitEndsWithStatusZero) {
  for (int which = 0; which < 3; ++which) {
    // The fixture is set up again for each round because the round before ended in a quit. The
    // quit is placed relative to the current tick.
    SetUp();
    sim.quit_at(sim.now() + 5);
    try {
      if (which == 0) CustomSleep(16);
      if (which == 1) WaitWindowEvent(20);
      if (which == 2) {
        // ExamineKeyboard is stepped by hand here, one tick at a time, and ten steps go past the
        // quit at 5.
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
  sim.tap_at(1, media::key::S, 3);    // a tap: only a latch could have reported it
  sim.key_down_at(1, media::key::D);  // held: the level edge still reports it
  CustomSleep(16);
  EXPECT_FALSE(KeyboardPressed(media::key::S));
  EXPECT_TRUE(KeyboardPressed(media::key::D));
}

TEST_F(InputTest, FocusChangesTrackTheWindow) {
  media::Event lost;
  lost.type = media::EventType::FocusLost;
  media::Event gained;
  gained.type = media::EventType::FocusGained;
  sim.at(1, lost);
  ExamineKeyboard();
  // The clock has to pass tick 1 before the next pump can deliver the lost focus.
  sim.delay(2);
  ExamineKeyboard();
  EXPECT_EQ(g_input._window_active, 0);
  sim.at(5, gained);
  sim.delay(5);
  ExamineKeyboard();
  EXPECT_EQ(g_input._window_active, 1);
}

TEST_F(InputTest, AltGuardFollowsBothAltKeys) {
  // Right Alt is not released in this test, yet the Left Alt key-up at 2 is enough to clear the
  // guard.
  sim.key_down_at(0, media::key::LAlt);
  sim.key_down_at(1, media::key::RAlt);
  sim.key_up_at(2, media::key::LAlt);
  ExamineKeyboard();
  EXPECT_EQ(g_input._alt_down, 1);
  sim.delay(5);
  ExamineKeyboard();
  EXPECT_EQ(g_input._alt_down, 0) << "any Alt key-up clears the guard";
}

}  // namespace
