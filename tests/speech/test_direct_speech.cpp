/*
 * Checks that Speak() sets the simulated window title and also reaches a direct speech client when
 * one is set. A recorder stands in for the client and logs its calls in order; the remaining cases
 * cover choosing the mode and opening a library that does not exist.
 */
#include "files/settings.h"
#include "speech/direct_speech.h"
#include "speech/speech.h"
#include "speech/speech_pacer.h"
#include "support/sim_fixture.h"
#include "support/speech_record.h"

using namespace korvel;

namespace {

class DirectSpeechTest : public SimTest {
 protected:
  // The recorder writes here through a pointer.
  std::vector<std::string> log;
};

// With pacing off (KORVEL_SPEECH_PACING=0) every message cuts off the one before, as it always did;
// paced messages follow one another instead (tests/speech/test_speech_pacer.cpp).
TEST_F(DirectSpeechTest, EverySpeakSetsTheTitleAndReachesTheClientAfterACancel) {
  PACE.enabled = false;
  set_direct_speech(std::make_unique<SpeechRecorder>(&log));
  Speak("Menu");
  Speak("Menu");
  // The new language reaches the client with the next Speak, ahead of its cancel and text.
  CFG.config_Language = "PL";
  Speak("Graj");
  // The trailing space alternates, so a repeated message still changes the title.
  EXPECT_EQ(sim.titles, (std::vector<std::string>{"Menu ", "Menu", "Graj "}));
  EXPECT_EQ(log, (std::vector<std::string>{"lang:en", "cancel", "say:Menu", "cancel", "say:Menu", "lang:pl", "cancel",
                                           "say:Graj"}));
}

TEST_F(DirectSpeechTest, WithoutAClientOnlyTheTitleChanges) {
  Speak("Hello");
  EXPECT_EQ(sim.titles, std::vector<std::string>{"Hello "});
  EXPECT_EQ(direct_speech(), nullptr);
}

TEST(DirectSpeechMode, TheVariableChoosesAndWindowsNeverSpeaksDirectly) {
  EXPECT_EQ(direct_speech_mode("title", false), DirectSpeechMode::Off);
  EXPECT_EQ(direct_speech_mode("TITLE", false), DirectSpeechMode::Off);
  EXPECT_EQ(direct_speech_mode("speechd", false), DirectSpeechMode::On);
  // A null pointer means no value was given: direct speech is then on, except on Windows.
  EXPECT_EQ(direct_speech_mode(nullptr, false), DirectSpeechMode::On);
  EXPECT_EQ(direct_speech_mode("whatever", false), DirectSpeechMode::On);
  EXPECT_EQ(direct_speech_mode(nullptr, true), DirectSpeechMode::Off);
}

TEST(DirectSpeechLibrary, AMissingLibraryGivesNoClient) {
  EXPECT_EQ(open_speechd("libkorvel-no-such-speech-library.so.9"), nullptr);
}

}  // namespace
