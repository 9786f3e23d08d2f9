// Options, Speech as the speech layer follows it: the output choice and the voice rate reach
// speech-dispatcher, the pacing scales every hold, and "Keys cut speech: Off" lets an answer queue.
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "files/settings.h"
#include "platform/os.h"
#include "speech/direct_speech.h"
#include "speech/speech.h"
#include "speech/speech_options.h"
#include "speech/speech_output.h"
#include "speech/speech_pacer.h"
#include "support/sim_fixture.h"
#include "support/speech_record.h"
#include "support/win_env.h"

using namespace korvel;

namespace {

// Sets (or, with no value, clears) an environment variable for one test and puts the old value back.
class ScopedEnv {
 public:
  // The old value is copied into a string before setenv runs, because the pointer from getenv may
  // no longer be good once the variable changes. The name is kept as a bare pointer, so it must
  // outlive the object; the tests pass literals.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  // A variable that was unset is unset again, not left behind as an empty string; the optional
  // keeps those two states apart.
  ~ScopedEnv() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }
  // A copy would put the old value back a second time, perhaps over a newer setting.
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// A client that also records the voice rate it is given: "rate:<n>".
class RatedRecorder : public SpeechRecorder {
 public:
  explicit RatedRecorder(std::vector<std::string>* log) : SpeechRecorder(log), log_(log) {}
  // The rate goes into the same log as the other calls, so a test can check where it falls among
  // "cancel" and "say".
  bool set_rate(int rate) override {
    log_->push_back("rate:" + std::to_string(rate));
    return true;
  }

 private:
  std::vector<std::string>* log_;
};

class SpeechOptionsTest : public SimTest {
 protected:
  std::vector<std::string> log;
};

TEST(SpeechOutputMode, TheVariableWinsAndThePlayersChoiceDecidesOtherwise) {
  struct Case {
    const char* env;
    // The platform is an argument, so both answers for Automatic are checked on whichever system
    // runs the test.
    bool windows;
    SpeechOutput output;
    DirectSpeechMode want;
  };
  using O = SpeechOutput;
  using M = DirectSpeechMode;
  // With the variable unset, Automatic gives On off Windows and Off on Windows. "speechd" beats a
  // choice of WindowTitle, and "title" beats a choice of SpeechDispatcher.
  const Case cases[] = {
      {nullptr, false, O::Automatic, M::On},         {nullptr, true, O::Automatic, M::Off},
      {nullptr, false, O::WindowTitle, M::Off},      {nullptr, false, O::SpeechDispatcher, M::On},
      {nullptr, true, O::WindowTitle, M::Off},       {"speechd", false, O::WindowTitle, M::On},
      {"title", false, O::SpeechDispatcher, M::Off}, {"", false, O::WindowTitle, M::Off},
  };
  for (const Case& c : cases)
    EXPECT_EQ(direct_speech_mode(c.env, c.windows, c.output), c.want)
        << (c.env ? c.env : "(unset)") << " windows " << c.windows << " output " << static_cast<int>(c.output);
}

TEST(SpeechOutputNames, EveryOutputKeepsItsNameAndAnUnknownNameIsAutomatic) {
  // The list is written by hand: a new output is checked only once it is added here.
  for (SpeechOutput o : {SpeechOutput::Automatic, SpeechOutput::ScreenReader, SpeechOutput::SapiVoice,
                         SpeechOutput::SpeechDispatcher, SpeechOutput::WindowTitle})
    EXPECT_EQ(speech_output_from_name(speech_output_name(o)), o);
  EXPECT_EQ(speech_output_from_name("braille"), SpeechOutput::Automatic);
  EXPECT_EQ(speech_output_from_name(""), SpeechOutput::Automatic);
}

TEST_F(SpeechOptionsTest, ChoosingTheWindowTitleLetsSpeechDispatcherGoAndTheSettingsReachThePrefs) {
  if (os::is_windows()) GTEST_SKIP() << "the Windows channels follow the choice themselves";
  // The variable wins over the setting, so a value left in the shell would decide this test.
  ScopedEnv env("KORVEL_SPEECH", nullptr);
  set_direct_speech(std::make_unique<SpeechRecorder>(&log));
  CFG.speech_output = "title";
  CFG.voice_rate = -4;
  apply_speech_options();
  EXPECT_EQ(speech_channel_prefs().output, SpeechOutput::WindowTitle);
  EXPECT_EQ(speech_channel_prefs().voice_rate, -4);
  EXPECT_EQ(direct_speech(), nullptr);
  EXPECT_EQ(log, std::vector<std::string>{"cancel"}) << "what it was saying is cut off as it goes";
  Speak("Menu");
  // The pacer's titles must differ from the one before, even for a repeated text, hence the
  // trailing space on this first one.
  EXPECT_EQ(sim.titles, std::vector<std::string>{"Menu "}) << "the title speaks alone";
}

TEST_F(SpeechOptionsTest, TheEnvironmentKeepsSpeechDispatcherForTheRun) {
  ScopedEnv env("KORVEL_SPEECH", "speechd");
  set_direct_speech(std::make_unique<SpeechRecorder>(&log));
  CFG.speech_output = "title";
  apply_speech_options();
  EXPECT_NE(direct_speech(), nullptr);
}

TEST_F(SpeechOptionsTest, TheVoiceRateReachesTheClientOnceEachTimeItChanges) {
  // Without pacing each message goes out at once after a "cancel". With it, "b" and "c" would wait
  // for a clock that this test never moves.
  PACE.enabled = false;
  set_direct_speech(std::make_unique<RatedRecorder>(&log));
  Speak("a");
  speech_channel_prefs().voice_rate = 7;
  Speak("b");
  Speak("c");
  speech_channel_prefs().voice_rate = 0;
  Speak("d");
  // The new rate is sent just before the next message. "c" brings no second "rate:7", while the
  // return to 0 is sent because 7 was in force.
  EXPECT_EQ(log, (std::vector<std::string>{"lang:en", "cancel", "say:a", "rate:7", "cancel", "say:b", "cancel", "say:c",
                                           "rate:0", "cancel", "say:d"}))
      << "at 0 from the start the synthesizer keeps its own rate";
}

TEST(SpeechPacingScale, TheHoldItsFloorAndItsCeilingScaleTogether) {
  struct Case {
    uint32_t scale, chars, want;
  };
  // At 45 ms a character, 10 characters give 450, and 70% of that is 315. Two characters would
  // give 90, so the floor of 300 holds and scales to 210; a hundred would give 4500, so the
  // ceiling of 2000 scales to 1400.
  const Case cases[] = {
      {100, 10, 450}, {100, 2, 300}, {100, 100, 2000},  // Normal: as it always was
      {70, 10, 315},  {70, 2, 210},  {70, 100, 1400},   // Faster
      {140, 10, 630}, {140, 2, 420}, {140, 100, 2800},  // Slower
  };
  for (const Case& c : cases)
    EXPECT_EQ(speech_hold_ms(std::string(c.chars, 'x'), c.scale), c.want) << c.scale << "% " << c.chars;
}

TEST_F(SpeechOptionsTest, ThePacingChoiceAndTheVariableSetThePacer) {
  struct Case {
    const char* env;
    SpeechPacing pacing;
    bool enabled;
    uint32_t scale;
  };
  // The variable overrides only the switch, and the scale still follows the setting: "0" with
  // Slower is disabled at 140. Off has no scale of its own and leaves 100.
  const Case cases[] = {
      {nullptr, SpeechPacing::Normal, true, 100}, {nullptr, SpeechPacing::Faster, true, 70},
      {nullptr, SpeechPacing::Slower, true, 140}, {nullptr, SpeechPacing::Off, false, 100},
      {"0", SpeechPacing::Slower, false, 140},    {"1", SpeechPacing::Off, true, 100},
  };
  for (const Case& c : cases) {
    // Made inside the loop, so each case's value is undone before the next one is set.
    ScopedEnv env("KORVEL_SPEECH_PACING", c.env);
    CFG.speech_pacing = c.pacing;
    apply_pacing_options();
    EXPECT_EQ(PACE.enabled, c.enabled) << (c.env ? c.env : "(unset)") << " " << static_cast<int>(c.pacing);
    EXPECT_EQ(PACE.hold_scale_percent, c.scale) << static_cast<int>(c.pacing);
  }
}

TEST_F(SpeechOptionsTest, PacingTurnedOffLetsOutWhatWaits) {
  ScopedEnv env("KORVEL_SPEECH_PACING", nullptr);
  Speak("first");
  Speak("second");
  // Shows that "second" really is held; otherwise the check after the switch would prove nothing.
  // The clock stands still throughout, so only turning pacing off can release it.
  ASSERT_EQ(sim.spoken(), std::vector<std::string>{"first"});
  CFG.speech_pacing = SpeechPacing::Off;
  apply_pacing_options();
  EXPECT_EQ(sim.spoken(), (std::vector<std::string>{"first", "second"}));
  Speak("third");
  EXPECT_EQ(sim.spoken().back(), "third") << "out at once";
}

TEST_F(SpeechOptionsTest, WithKeysNotCuttingSpeechAKeysAnswerQueuesBehindWhatWaits) {
  ScopedEnv env("KORVEL_SPEECH_PACING", nullptr);
  for (bool keys_cut : {true, false}) {
    // Both rounds share one fixture, so the first round's queue, hold and titles must be cleared
    // by hand.
    reset_pacer_state();
    sim.titles.clear();
    CFG.keys_cut_speech = keys_cut;
    apply_pacing_options();
    Speak("Score two one");
    Speak("Your serve");
    // The press by itself drops nothing. It makes the next Speak its answer, and that is when
    // "Your serve" is dropped or kept.
    speech_key_pressed();
    Speak("Menu item");
    // 300 steps of 10 ms make 3000 ms, ample for the longer round: 13 characters hold 585 ms and
    // 10 hold 450, so "Menu item" is due after about 1035 ms.
    for (int i = 0; i < 300; ++i) {
      sim.delay(10);
      speech_pacer_pump();
    }
    if (keys_cut)
      EXPECT_EQ(sim.spoken(), (std::vector<std::string>{"Score two one", "Menu item"}));
    else
      EXPECT_EQ(sim.spoken(), (std::vector<std::string>{"Score two one", "Your serve", "Menu item"}));
  }
}

}  // namespace
