#include "speech/speech.h"
#include "speech/speech_pacer.h"
#include "support/sim_fixture.h"

using namespace korvel;

namespace {

// The title each message gets. Pacing decides only when a title appears, and it is off here so that
// consecutive messages reach the title at once; tests/speech/test_speech_pacer.cpp covers the toggle with
// pacing on.
class SpeechTest : public SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    PACE.enabled = false;
  }
};

TEST_F(SpeechTest, RepeatedTextStillChangesTheTitle) {
  Speak("Menu");
  Speak("Menu");
  Speak("Menu");
  EXPECT_EQ(sim.titles, (std::vector<std::string>{"Menu ", "Menu", "Menu "}));
}

TEST_F(SpeechTest, EmptyTextFlipsTheToggleToo) {
  Speak("");
  Speak("");
  Speak("a");
  EXPECT_EQ(sim.titles, (std::vector<std::string>{" ", "", "a "}));
}

TEST_F(SpeechTest, OtherSpeechModesSayNothing) {
  SPK.SRMode = 0;
  Speak("hello");
  EXPECT_TRUE(sim.titles.empty());
  EXPECT_EQ(SPK._speak_toggle, 0);
}

TEST_F(SpeechTest, WindowOpensDesktopSizedAndTitledKorvel) {
  _open_window();
  EXPECT_TRUE(sim.window_created);
  EXPECT_EQ(sim.window_w, 800);
  EXPECT_EQ(sim.window_h, 600);
  ASSERT_FALSE(sim.titles.empty());
  EXPECT_EQ(sim.titles.back(), "Korvel");
  Speak("first");
  EXPECT_EQ(sim.titles.back(), "first ") << "the first message of a run carries the blank";
}

}  // namespace
