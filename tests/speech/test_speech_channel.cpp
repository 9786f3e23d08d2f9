#include <memory>
#include <string>
#include <vector>

#include "files/settings.h"
#include "speech/direct_speech.h"
#include "speech/speech.h"
#include "speech/speech_channel.h"
#include "support/sim_fixture.h"

using namespace korvel;

namespace {

// What runs on the machine, shortly: j JAWS, n NVDA, r Narrator, f the screen reader flag, s SAPI.
RunningSpeech running(const std::string& what) {
  RunningSpeech r;
  r.jaws = what.find('j') != std::string::npos;
  r.nvda = what.find('n') != std::string::npos;
  r.narrator = what.find('r') != std::string::npos;
  r.screen_reader_flag = what.find('f') != std::string::npos;
  r.sapi = what.find('s') != std::string::npos;
  r.speechd = what.find('d') != std::string::npos;
  return r;
}

std::string order_of(SpeechOutput output, const RunningSpeech& r, bool windows) {
  const ChannelOrder order = speech_channel_order(output, r, windows);
  std::string out;
  for (std::size_t i = 0; i < order.count; ++i) {
    if (!out.empty()) out += " > ";
    out += speech_channel_name(order.channels[i]);
  }
  return out;
}

struct OrderCase {
  const char* running;
  SpeechOutput output;
  bool windows;
  const char* order;
};

constexpr auto kAuto = SpeechOutput::Automatic;
constexpr auto kReader = SpeechOutput::ScreenReader;
constexpr auto kSapi = SpeechOutput::SapiVoice;
constexpr auto kSpeechd = SpeechOutput::SpeechDispatcher;
constexpr auto kTitle = SpeechOutput::WindowTitle;

TEST(SpeechChannelOrder, WhatRunsAndThePlayersChoiceGiveTheChannelsInTurn) {
  const OrderCase cases[] = {
      // Automatic on Windows: the running screen reader's own way; NVDA reads the title.
      {"s", kAuto, true, "SAPI voice > window title"},
      {"", kAuto, true, "window title"},  // no voice installed
      {"js", kAuto, true, "JAWS > UI Automation > window title"},
      {"ns", kAuto, true, "window title"},
      {"nfs", kAuto, true, "window title"},
      {"jns", kAuto, true, "window title"},  // both: NVDA reads the title, so JAWS's object would double it
      {"rs", kAuto, true, "UI Automation > window title"},
      {"rfs", kAuto, true, "UI Automation > window title"},
      {"fs", kAuto, true, "UI Automation > window title"},  // a screen reader not named here
      {"jrfs", kAuto, true, "JAWS > UI Automation > window title"},
      {"ds", kSpeechd, true, "SAPI voice > window title"},  // not Windows': as Automatic
      // The player's choice.
      {"js", kTitle, true, "window title"},
      {"rs", kTitle, true, "window title"},
      {"js", kSapi, true, "SAPI voice > window title"},
      {"ns", kSapi, true, "SAPI voice > window title"},
      {"", kSapi, true, "window title"},
      {"s", kReader, true, "UI Automation > window title"},  // none found: perhaps one that hides
      {"js", kReader, true, "JAWS > UI Automation > window title"},
      {"ns", kReader, true, "window title"},
      {"rs", kReader, true, "UI Automation > window title"},
      // Linux: speech-dispatcher where its library is, whatever a Windows choice said.
      {"d", kAuto, false, "speech-dispatcher > window title"},
      {"d", kSpeechd, false, "speech-dispatcher > window title"},
      {"d", kSapi, false, "speech-dispatcher > window title"},
      {"d", kReader, false, "speech-dispatcher > window title"},
      {"", kAuto, false, "window title"},
      {"d", kTitle, false, "window title"},
      {"jnrfs", kAuto, false, "window title"},
  };
  for (const OrderCase& c : cases)
    EXPECT_EQ(order_of(c.output, running(c.running), c.windows), c.order)
        << "running \"" << c.running << "\", output " << static_cast<int>(c.output) << ", windows " << c.windows;
}

TEST(SpeechChannelOrder, AFailedChannelGivesWayToTheNextAndTheTitleIsLeftLast) {
  const RunningSpeech jaws = running("js");
  EXPECT_EQ(choose_speech_channel(kAuto, jaws, true, 0), SpeechChannel::Jaws);
  EXPECT_EQ(choose_speech_channel(kAuto, jaws, true, channel_bit(SpeechChannel::Jaws)), SpeechChannel::Uia);
  EXPECT_EQ(
      choose_speech_channel(kAuto, jaws, true, channel_bit(SpeechChannel::Jaws) | channel_bit(SpeechChannel::Uia)),
      SpeechChannel::Title);
  // Even a failed title stays: it is where every message is written anyway.
  EXPECT_EQ(choose_speech_channel(kAuto, running("s"), true, 0xFF), SpeechChannel::Title);
  // A voice never stands in for a screen reader's channel: it would talk over the screen reader.
  EXPECT_EQ(choose_speech_channel(kAuto, running("rs"), true, channel_bit(SpeechChannel::Uia)), SpeechChannel::Title);
}

TEST(SpeechChannelOrder, TheVariableWinsOnlyWithAValueItKnows) {
  EXPECT_EQ(speech_output_from_env(nullptr, kSapi), kSapi);
  EXPECT_EQ(speech_output_from_env("whatever", kSapi), kSapi);
  EXPECT_EQ(speech_output_from_env("TITLE", kSapi), kTitle);
  EXPECT_EQ(speech_output_from_env("speechd", kTitle), kSpeechd);
  EXPECT_EQ(speech_output_from_env("sapi", kTitle), kSapi);
  EXPECT_EQ(speech_output_from_env("ScreenReader", kTitle), kReader);
  EXPECT_EQ(speech_output_from_env("auto", kTitle), kAuto);
}

// A stand-in system: what runs is set by the test, and each channel opened records what it is given
// into one log, prefixed with its name; the channels named in `broken` fail when they speak, those in
// `unopenable` when they open.
struct FakeSystem {
  static inline RunningSpeech now;
  static inline std::vector<std::string>* log = nullptr;
  static inline SpeechChannels broken = 0;
  static inline SpeechChannels unopenable = 0;

  class Channel final : public DirectSpeech {
   public:
    explicit Channel(SpeechChannel c) : c_(c) {}
    bool cancel() override { return note("cancel"); }
    bool say(const std::string& t) override { return note("say:" + t); }
    bool set_language(const std::string& code) override { return note("lang:" + code); }
    bool speak(const std::string& t, bool replacing, bool keep) override {
      return note(std::string(replacing ? "replace:" : "say:") + (keep ? "news:" : "") + t);
    }

   private:
    bool note(const std::string& what) {
      log->push_back(std::string(speech_channel_name(c_)) + " " + what);
      return (broken & channel_bit(c_)) == 0;
    }
    SpeechChannel c_;
  };

  static RunningSpeech detect() { return now; }
  static std::unique_ptr<DirectSpeech> open(SpeechChannel c) {
    if (unopenable & channel_bit(c)) return nullptr;
    return std::make_unique<Channel>(c);
  }
  static bool windows() { return true; }
};

class ChosenSpeechChannel : public SimTest {
 protected:
  std::vector<std::string> log;
  void SetUp() override {
    SimTest::SetUp();
    PACE.enabled = false;  // each message out at once: the channel's part alone is under test
    FakeSystem::now = {};
    FakeSystem::log = &log;
    FakeSystem::broken = 0;
    FakeSystem::unopenable = 0;
    set_speech_system({FakeSystem::detect, FakeSystem::open, FakeSystem::windows});
  }
  void TearDown() override {
    SimTest::TearDown();
    speech_channel_prefs() = SpeechChannelPrefs{};
    FakeSystem::log = nullptr;
  }
};

TEST_F(ChosenSpeechChannel, AChannelThatFailsIsDroppedForTheRunAndTheNextSaysTheSameMessage) {
  FakeSystem::now = running("js");
  FakeSystem::broken = channel_bit(SpeechChannel::Jaws);
  init_direct_speech();
  EXPECT_EQ(speech_channel_in_use(), SpeechChannel::Jaws);
  Speak("Menu");
  EXPECT_EQ(speech_channel_in_use(), SpeechChannel::Uia);
  Speak("Play");
  EXPECT_EQ(log, (std::vector<std::string>{"JAWS lang:en", "JAWS replace:Menu", "UI Automation lang:en",
                                           "UI Automation replace:Menu", "UI Automation replace:Play"}));
  EXPECT_EQ(spoken(), (std::vector<std::string>{"Menu", "Play"}));  // the title, once each
  // Dropped for the run: JAWS's return changes nothing.
  FakeSystem::broken = 0;
  FakeSystem::now = running("jfs");
  speech_window_focused();
  EXPECT_EQ(speech_channel_in_use(), SpeechChannel::Uia);
}

TEST_F(ChosenSpeechChannel, AChannelThatCannotOpenLeavesTheNextAndTheTitleIsTheLastResort) {
  FakeSystem::now = running("s");
  FakeSystem::unopenable = channel_bit(SpeechChannel::Sapi);
  init_direct_speech();
  EXPECT_EQ(speech_channel_in_use(), SpeechChannel::Title);
  Speak("Menu");
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(spoken(), std::vector<std::string>{"Menu"});
}

TEST_F(ChosenSpeechChannel, AScreenReaderStartedOrStoppedIsFollowedWhenTheWindowRegainsTheFocus) {
  FakeSystem::now = running("s");
  init_direct_speech();
  EXPECT_EQ(speech_channel_in_use(), SpeechChannel::Sapi);
  FakeSystem::now = running("nfs");  // NVDA started: it reads the title, the voice must not double it
  speech_window_focused();
  EXPECT_EQ(speech_channel_in_use(), SpeechChannel::Title);
  Speak("Menu");
  FakeSystem::now = running("rfs");
  speech_window_focused();
  Speak("Play");
  FakeSystem::now = running("s");
  speech_window_focused();
  Speak("Exit");
  EXPECT_EQ(log, (std::vector<std::string>{"UI Automation lang:en", "UI Automation replace:Play", "SAPI voice lang:en",
                                           "SAPI voice replace:Exit"}));
}

TEST_F(ChosenSpeechChannel, TheChannelFollowsThePlayersChoiceAndTheVariableWinsOverIt) {
  FakeSystem::now = running("js");
  init_direct_speech();
  speech_channel_prefs().output = SpeechOutput::WindowTitle;
  Speak("Menu");
  EXPECT_EQ(speech_channel_in_use(), SpeechChannel::Title);
  speech_channel_prefs().output = SpeechOutput::SapiVoice;
  Speak("Play");
  EXPECT_EQ(log, (std::vector<std::string>{"SAPI voice lang:en", "SAPI voice replace:Play"}));

  reset_speech_channels();
  set_speech_system({FakeSystem::detect, FakeSystem::open, FakeSystem::windows});
  setenv("KORVEL_SPEECH", "title", 1);
  init_direct_speech();
  unsetenv("KORVEL_SPEECH");
  speech_channel_prefs().output = SpeechOutput::Automatic;
  Speak("Exit");
  EXPECT_EQ(speech_channel_in_use(), SpeechChannel::Title);
}

TEST_F(ChosenSpeechChannel, PacedMessagesTellTheChannelWhatReplacesAndWhatIsNews) {
  PACE.enabled = true;
  FakeSystem::now = running("rs");
  init_direct_speech();
  Speak("15 : 10");
  Speak("Good match", say::kChatLine);  // waits its turn, then follows: news no key can bring back
  sim.delay(kSpeechMaxHoldMs + 10);
  speech_pacer_pump();
  speech_interrupt();  // a key
  Speak("Menu");
  EXPECT_EQ(log, (std::vector<std::string>{"UI Automation lang:en", "UI Automation say:15 : 10",
                                           "UI Automation say:news:Good match", "UI Automation cancel",
                                           "UI Automation say:Menu"}));
}

}  // namespace
