// The speech pacer on the simulated clock: each title keeps the window for its hold time, newer news
// about the same thing takes the place of the old, a press that is answered in words drops what waits
// (news no key can bring back excepted), a press that says nothing drops nothing, the direct speech is cut
// off only where the title is, and the game's last words are heard.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "app/all_state.h"
#include "files/assets.h"
#include "files/lang.h"
#include "files/settings.h"
#include "io/input.h"
#include "report/diag.h"
#include "speech/direct_speech.h"
#include "speech/speech.h"
#include "speech/speech_pacer.h"
#include "support/sim_fixture.h"
#include "support/speech_record.h"

using namespace korvel;

namespace {

// Pacing stays at its start-up setting here, which is on. Tests read the simulated clock, so a
// title's moment can be checked to the millisecond.
class SpeechPacer : public SimTest {
 protected:
  // A screen of the usual shape: every pass drains, answers Down with `answer`, and waits a 17 ms pass.
  void run_screen_until(uint32_t end, const std::string& answer = "answer") {
    while (sim.now() < end) {
      // The drain comes first so that KeyboardPressed sees a press in the pass that took it in,
      // and the answer is spoken before that pass waits. The pacer ties an answer to its press by
      // this order.
      ExamineKeyboard();
      if (KeyboardPressed(media::key::Down)) Speak(answer);
      WaitWindowEvent(1);
      CustomSleep(16);
    }
  }
};

struct HoldCase {
  const char* text;
  // The expected hold, in milliseconds.
  uint32_t ms;
};

class HoldTime : public ::testing::TestWithParam<HoldCase> {};

// 45 ms a character, never under 300 ms, never over 2000 ms; characters, not bytes.
TEST_P(HoldTime, FollowsTheLengthWithinTheFloorAndCeiling) {
  EXPECT_EQ(speech_hold_ms(GetParam().text), GetParam().ms) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Table, HoldTime,
    ::testing::Values(HoldCase{"", 300}, HoldCase{"Back", 300}, HoldCase{"Normal", 300},  // 6 × 45 = 270
                      HoldCase{"Insane!", 315},                                           // 7 characters
                      HoldCase{"Match mode: Short (7)", 945},                             // 21
                      HoldCase{"Poziom bota: Łatwy", 810},                                // 18 characters in 19 bytes
                      HoldCase{"Język: polski, głośność: sto", 1260},                     // 28 characters
                      HoldCase{"abcdefghijabcdefghijabcdefghijabcdefghijabcd", 1980},     // 44
                      HoldCase{"abcdefghijabcdefghijabcdefghijabcdefghijabcde", 2000},    // 45 would be 2025
                      HoldCase{"Error: opponent's game version is incompatible. Connection closed.", 2000}));

// The first title has 21 characters, so 21 × 45 = 945 ms must pass before "Difficulty" may follow.
// One long wait is enough to send it, because WaitWindowEvent lets out what has come due while it
// waits.
TEST_F(SpeechPacer, AMessageGoesOutAtOnceWhenNothingIsHeldAndTheNextWaitsForItsHold) {
  Speak("Match mode: Short (7)");
  Speak("Difficulty");
  EXPECT_EQ(timed(sim), (Timed{{"Match mode: Short (7)", 0}}));
  WaitWindowEvent(2000);
  EXPECT_EQ(timed(sim), (Timed{{"Match mode: Short (7)", 0}, {"Difficulty", 945}}));
  // Once the hold has passed, the next message is not held at all.
  sim.delay(600);
  // "Difficulty" went out at 945 and holds 10 × 45 = 450 ms, until 1395. At 2600 nothing holds the
  // window any more, so this title appears without a wait.
  Speak("Easy");
  EXPECT_EQ(sim.title_times.back(), 2000u + 600u);
}

// Messages given no topic do not replace each other, so even a repeat gets its own turn. Each of
// these is short enough for the 300 ms floor, which puts the titles at 0, 300 and 600, and the
// trailing blank alternates in the order they go out.
TEST_F(SpeechPacer, WaitingMessagesKeepTheirOrderAndEveryTitleStillDiffersFromTheOneBefore) {
  Speak("one");
  Speak("one");
  Speak("three");
  WaitWindowEvent(1000);
  EXPECT_EQ(sim.titles, (std::vector<std::string>{"one ", "one", "three "}));
  EXPECT_EQ(sim.title_times, (std::vector<uint32_t>{0, 300, 600}));
}

// The first title would hold the window until 900 (20 × 45), yet the answer cuts it short. An
// answer both empties the queue of ordinary messages and skips the rest of the hold.
TEST_F(SpeechPacer, APressDropsWhatWaitsAndItsAnswerGoesOutInTheSamePass) {
  Speak("Bot difficulty: Easy");  // held 900 ms
  Speak("Your serve.");
  Speak("Opponent's serve.");
  sim.tap_at(100, media::key::Down);
  run_screen_until(1500);
  const Timed t = timed(sim);
  ASSERT_EQ(t.size(), 2u) << "the two waiting messages were dropped";
  EXPECT_EQ(t[0], (std::pair<std::string, uint32_t>{"Bot difficulty: Easy", 0}));
  EXPECT_EQ(t[1].first, "answer");
  // The press is seen by the first drain at or after 100 ms; a pass lasts 18 ms, and the answer goes out
  // in the pass that saw it, before that pass waits.
  EXPECT_GE(t[1].second, 100u);
  EXPECT_LT(t[1].second, 100u + 18u);
  EXPECT_EQ(PACE.dropped, 2u);
}

// The screen reads only the Down key, so the button gets no words in reply and both messages must
// be heard.
TEST_F(SpeechPacer, AMouseButtonPressDropsNothing) {
  Speak("Bot difficulty: Easy");
  Speak("Your serve.");
  sim.mouse_button_at(100, true);
  sim.mouse_button_at(150, false);
  run_screen_until(1500);
  EXPECT_EQ(spoken(), (std::vector<std::string>{"Bot difficulty: Easy", "Your serve."}));
}

TEST_F(SpeechPacer, APressTheScreenDoesNotAnswerDropsNothing) {
  Speak("Bot difficulty: Easy");
  Speak("Your serve.");
  // Eight taps, from 50 to 1450, fall both before and after the moment the second message is due.
  // It must still appear at exactly 900, so an unanswered press neither drops a message nor shifts
  // its time.
  for (uint32_t t = 50; t < 1500; t += 200) sim.tap_at(t, media::key::Left);
  sim.tap_at(70, media::key::LShift);
  run_screen_until(1500);  // answers Down only
  EXPECT_EQ(timed(sim), (Timed{{"Bot difficulty: Easy", 0}, {"Your serve.", 900}}));
  EXPECT_EQ(PACE.dropped, 0u);
}

// A held letter key brings only its characters after its press: outside text entry they answer nothing.
TEST_F(SpeechPacer, KeylessTextAnswersOnlyWhileTextIsTyped) {
  Speak("Bot difficulty: Easy");
  Speak("Your serve.");
  for (uint32_t t = 50; t < 1500; t += 40) sim.key_down_at(t, media::key::Unknown, 0, "l");
  run_screen_until(1500);
  EXPECT_EQ(timed(sim), (Timed{{"Bot difficulty: Easy", 0}, {"Your serve.", 900}}));
  EXPECT_EQ(PACE.dropped, 0u);

  media::Event typed;
  typed.type = media::EventType::KeyDown;
  typed.key = media::key::Unknown;
  typed.text[0] = 'l';
  dispatch_event(typed);
  EXPECT_FALSE(PACE.answer_due);
  g_input._typing = 1;  // the typed-answer overlay
  dispatch_event(typed);
  EXPECT_TRUE(PACE.answer_due) << "typing cuts speech short, as in any text field";
}

// A press counts as answered only by words spoken while it is fresh. If an old press still
// counted, the opponent's line would be taken for its answer and "Your serve." would be lost.
TEST_F(SpeechPacer, AMessageArrivingAfterThePressIsOverIsNotItsAnswer) {
  Speak("Bot difficulty: Easy");  // held 900 ms
  Speak("Your serve.");
  sim.tap_at(100, media::key::Left);  // nothing answers it
  run_screen_until(200);              // the screen has read its keys several times since, and not answered
  Speak("Opponent: hi");
  WaitWindowEvent(2000);
  EXPECT_EQ(spoken(), (std::vector<std::string>{"Bot difficulty: Easy", "Your serve.", "Opponent: hi"}));
}

// The answer overtakes everything that waits, and the chat line and the verdict then follow in
// their old order. "answer" has 6 characters, 270 ms by length, so the 300 ms floor decides when
// the chat line comes. "Your serve." is spoken without a topic here and is therefore dropped.
TEST_F(SpeechPacer, AnAnsweredPressKeepsNewsNoKeyCanBringBack) {
  Speak("Bot difficulty: Easy");
  Speak("Opponent: well played", say::kChatLine);
  Speak("Your serve.");
  Speak("You won the match!", say::kVerdict);
  sim.tap_at(100, media::key::Down);
  run_screen_until(3000);
  const Timed t = timed(sim);
  ASSERT_EQ(t.size(), 4u);
  EXPECT_EQ(t[1].first, "answer");
  EXPECT_LT(t[1].second, 100u + 18u);
  EXPECT_EQ(t[2], (std::pair<std::string, uint32_t>{"Opponent: well played", t[1].second + 300}));
  EXPECT_EQ(t[3].first, "You won the match!");
  EXPECT_EQ(PACE.dropped, 1u) << "the serve notice alone";
}

// ---- what a message is about ----

TEST_F(SpeechPacer, ANewerMessageAboutTheSameThingTakesTheTurnOfTheOneThatWaits) {
  Speak("Bot difficulty: Easy");
  Speak("You: 1 Opponent: 0", say::kScore);
  Speak("Opponent: hi", say::kChatLine);
  Speak("You: 2 Opponent: 0", say::kScore);
  WaitWindowEvent(3000);
  EXPECT_EQ(timed(sim), (Timed{{"Bot difficulty: Easy", 0}, {"You: 2 Opponent: 0", 900}, {"Opponent: hi", 1710}}));
}

// The serve notice would hold until 765 (17 × 45), but a verdict makes it out of date, so the
// title changes at 100. The voice is still on the old words then, which is why the log has a
// "cancel" between the two.
TEST_F(SpeechPacer, AStaleTitleIsReplacedAtOnceAndTheVoiceWithIt) {
  std::vector<std::string> log;
  set_direct_speech(std::make_unique<SpeechRecorder>(&log));
  Speak("Opponent's serve.", say::kServe);
  sim.delay(100);
  Speak("You lost the match.", say::kVerdict);
  WaitWindowEvent(2000);
  EXPECT_EQ(timed(sim), (Timed{{"Opponent's serve.", 0}, {"You lost the match.", 100}}));
  EXPECT_EQ(log, (std::vector<std::string>{"lang:en", "say:Opponent's serve.", "cancel", "say:You lost the match."}));
}

// A verdict does not make a chat line out of date, so the full hold of 21 × 45 = 945 ms applies.
TEST_F(SpeechPacer, NewsThatDoesNotSupersedeTheTitleWaitsItsTurn) {
  Speak("Opponent: hello there", say::kChatLine);
  Speak("You lost the match.", say::kVerdict);
  WaitWindowEvent(2000);
  EXPECT_EQ(timed(sim), (Timed{{"Opponent: hello there", 0}, {"You lost the match.", 945}}));
}

TEST_F(SpeechPacer, WhatWaitsAboutAMomentThatHasPassedIsNeverSaid) {
  Speak("A player has joined.", say::kConnecting);
  Speak("The match starts in 3 seconds. Get ready!", say::kCountdown);
  Speak("Your serve.", say::kServe);
  // The argument is a set of topic bits, so one call can forget several topics. The connecting
  // message is already in the title and its topic is not in the set; it stays, while the two that
  // wait are removed.
  speech_forget(topic_bit(SpeechTopic::Countdown) | topic_bit(SpeechTopic::Serve));
  WaitWindowEvent(3000);
  EXPECT_EQ(spoken(), std::vector<std::string>{"A player has joined."});
}

// The final score: no key brings it back once the count is 0 : 0, so neither the session's end, which
// forgets the match's news, nor the next match cuts it or drops it.
TEST_F(SpeechPacer, TheFinalScoreStandsThroughTheEndOfTheSessionAndTheNextMatch) {
  for (const SpeechTag& next : {say::kConnectionEnd, say::kMatchStart}) {
    reset_pacer_state();
    sim.titles.clear();
    sim.title_times.clear();
    const uint32_t t0 = sim.now();
    Speak("You won", say::kVerdict);
    Speak("You: 7 Computer 3", say::kFinalScore);
    sim.delay(400);
    speech_pacer_pump();  // the verdict has stood its time: the final score is on the title
    Speak("What comes next", next);
    speech_forget(say::kMatchNews);
    WaitWindowEvent(2000);
    Timed t = timed(sim);
    for (auto& [text, at] : t) at -= t0;
    EXPECT_EQ(t, (Timed{{"You won", 0}, {"You: 7 Computer 3", 400}, {"What comes next", 400 + 765}}));
  }
}

// The other player's last words wait behind the match start's news when the farewell comes: the news goes
// stale, and "Disconnected" follows the words, as the lines came.
TEST_F(SpeechPacer, TheOtherPlayersLastWordsComeBeforeTheNewsOfTheirLeaving) {
  Speak("New match started", say::kMatchStart);
  Speak("Opponent serves", say::kFirstServe);
  Speak("Host settings: difficulty Normal, length Standard (11)", say::kMatchSettings);
  Speak("Opponent: bye", say::kChatLine);
  Speak("Disconnected", say::kConnectionEnd);
  WaitWindowEvent(3000);
  EXPECT_EQ(timed(sim), (Timed{{"New match started", 0}, {"Opponent: bye", 765}, {"Disconnected", 765 + 585}}));
}

TEST_F(SpeechPacer, NewsNoKeyCanBringBackIsNeverForgotten) {
  Speak("Bot difficulty: Easy");
  Speak("You: 7 Computer 3", say::kFinalScore);
  Speak("Your serve.", say::kServe);
  speech_forget(say::kMatchNews | topic_bit(SpeechTopic::FinalScore));
  WaitWindowEvent(3000);
  EXPECT_EQ(spoken(), (std::vector<std::string>{"Bot difficulty: Easy", "You: 7 Computer 3"}));
}

// Behind "first" come 21 messages for sixteen places. The chat line is the oldest of them and
// would be the first to go if age alone decided, but ordinary messages give way before it.
TEST_F(SpeechPacer, AFullQueueGivesWayWithNewsNoKeyCanBringBackLast) {
  Speak("first");
  Speak("Opponent: keep me", say::kChatLine);
  for (int i = 1; i <= 20; ++i) Speak("m" + std::to_string(i));
  WaitWindowEvent(20 * 300 + 1000);
  const auto s = spoken();
  EXPECT_EQ(std::count(s.begin(), s.end(), "Opponent: keep me"), 1);
  EXPECT_EQ(s.back(), "m20");
}

TEST_F(SpeechPacer, AKeyUpOrMouseMotionDropsNothing) {
  Speak("Bot difficulty: Easy");
  Speak("Your serve.");
  sim.key_up_at(100, media::key::Left);
  sim.mouse_motion_at(120, 5);
  run_screen_until(1500);
  EXPECT_EQ(spoken(), (std::vector<std::string>{"Bot difficulty: Easy", "Your serve."}));
  EXPECT_GE(sim.title_times[1], 900u);
  EXPECT_LE(sim.title_times[1], 901u);
}

// "m1" goes out at once and leaves 19 messages for sixteen places, so m2, m3 and m4 are given up.
// That is why the expected list goes on from 5.
TEST_F(SpeechPacer, AFullQueueGivesUpItsOldestMessage) {
  for (int i = 1; i <= 20; ++i) Speak("m" + std::to_string(i));
  WaitWindowEvent(20 * 300);
  std::vector<std::string> want{"m1"};
  for (int i = 5; i <= 20; ++i) want.push_back("m" + std::to_string(i));
  EXPECT_EQ(spoken(), want) << "the first went out, sixteen waited, the three oldest of those gave way";
}

// The second message is not due until 900, and none of these calls may stretch to reach it.
// CustomSleep(16) takes 17 ms, the 5 ms wait ends at 22, and draining the keyboard takes no time.
TEST_F(SpeechPacer, TheWaitsTheGameMakesAreNotLengthenedByWaitingMessages) {
  Speak("Bot difficulty: Easy");
  Speak("Your serve.");
  CustomSleep(16);
  EXPECT_EQ(sim.now(), 17u);
  WaitWindowEvent(5);
  EXPECT_EQ(sim.now(), 22u);
  ExamineKeyboard();
  EXPECT_EQ(sim.now(), 22u);
}

// With no hold to let the voice finish, each message cancels the one before it, so "cancel" stands
// ahead of every "say". With pacing on, messages that wait their turn follow without it.
TEST_F(SpeechPacer, TurnedOffEveryMessageGoesOutAtOnceAsBefore) {
  PACE.enabled = false;
  std::vector<std::string> log;
  set_direct_speech(std::make_unique<SpeechRecorder>(&log));
  Speak("Bot difficulty: Easy");
  Speak("Your serve.");
  EXPECT_EQ(timed(sim), (Timed{{"Bot difficulty: Easy", 0}, {"Your serve.", 0}}));
  EXPECT_EQ(log,
            (std::vector<std::string>{"lang:en", "cancel", "say:Bot difficulty: Easy", "cancel", "say:Your serve."}));
}

struct SwitchCase {
  // Null stands for a variable that is not set.
  const char* value;
  bool on;
};
class PacingSwitch : public ::testing::TestWithParam<SwitchCase> {};
TEST_P(PacingSwitch, FollowsTheEnvironment) {
  EXPECT_EQ(speech_pacing_from(GetParam().value), GetParam().on) << (GetParam().value ? GetParam().value : "unset");
}
// Pacing is on unless the value clearly says no: "0", "false", "No" and "OFF" turn it off, and
// blanks around the value do not matter. Unset and empty both leave it on.
INSTANTIATE_TEST_SUITE_P(Table, PacingSwitch,
                         ::testing::Values(SwitchCase{nullptr, true}, SwitchCase{"", true}, SwitchCase{"1", true},
                                           SwitchCase{"0", false}, SwitchCase{" 0 ", false}, SwitchCase{"false", false},
                                           SwitchCase{"No", false}, SwitchCase{"OFF", false}, SwitchCase{"yes", true}));

// ---- the direct speech ----

class PacedDirectSpeech : public SpeechPacer {
 protected:
  // A member of the fixture lives until after TearDown, so the recorder's pointer stays valid
  // while the game's state is reset.
  std::vector<std::string> log;
  void SetUp() override {
    // The base set-up resets all state, so the recorder has to be installed after it.
    SpeechPacer::SetUp();
    set_direct_speech(std::make_unique<SpeechRecorder>(&log));
  }
};

// "Difficulty" goes out at 945, once the first title has had its hold, so the voice is not cut. It
// holds until 1395; the press at 1200 is answered inside that time, and only this change brings a
// "cancel".
TEST_F(PacedDirectSpeech, TwoPacedMessagesFollowEachOtherWithoutACancelAndAPressCancels) {
  Speak("Match mode: Short (7)");
  Speak("Difficulty");
  sim.tap_at(1200, media::key::Down);
  run_screen_until(1500, "Easy");
  EXPECT_EQ(log,
            (std::vector<std::string>{"lang:en", "say:Match mode: Short (7)", "say:Difficulty", "cancel", "say:Easy"}));
}

// The hold of "Easy" ended at 300, before either press. The voice is cancelled by new words, not
// by the key itself.
TEST_F(PacedDirectSpeech, APressThatSaysNothingLeavesTheVoiceAlone) {
  Speak("Easy");
  sim.tap_at(500, media::key::Left);
  sim.tap_at(600, media::key::Left);
  run_screen_until(800);
  EXPECT_EQ(log, (std::vector<std::string>{"lang:en", "say:Easy"}));
}

TEST_F(PacedDirectSpeech, BeforeANativeDialogThePromptIsSaidInTheGamesLanguageAndWhatWaitedIsDroppedAfter) {
  Speak("Connect");
  Speak("Address");
  Speak("Opponent: still here", say::kChatLine);
  // The client has already been told "en". The change must reach it before the prompt is spoken,
  // so "lang:pl" comes ahead of the prompt in the log.
  CFG.config_Language = "pl";
  speak_before_dialog("Adres. Podaj adres hosta");
  EXPECT_EQ(spoken(), std::vector<std::string>{"Connect"}) << "the prompt is not a title";
  EXPECT_EQ(log, (std::vector<std::string>{"lang:en", "say:Connect", "lang:pl", "say:Adres. Podaj adres hosta"}));
  sim.delay(5000);  // the player answers the dialog
  // Nothing went out during the delay, although "Connect" held the window only until 300. This
  // call drops the ordinary messages that waited and keeps the chat line, which the next wait
  // sends at 5000.
  speech_after_dialog();
  WaitWindowEvent(2000);
  EXPECT_EQ(timed(sim), (Timed{{"Connect", 0}, {"Opponent: still here", 5000}}))
      << "\"Address\" passed while the dialog was open; the chat line is still news";
}

// With no client the prompt is not spoken and does not become a title either. "Address" keeps its
// place and goes out at 300, within the 400 ms wait.
TEST_F(SpeechPacer, WithoutDirectSpeechANativeDialogLeavesTheQueueAlone) {
  Speak("Connect");
  Speak("Address");
  speak_before_dialog("Host. Enter host address");
  EXPECT_EQ(spoken(), std::vector<std::string>{"Connect"});
  WaitWindowEvent(400);
  EXPECT_EQ(spoken(), (std::vector<std::string>{"Connect", "Address"}));
}

// ---- last words ----

class LastWords : public SpeechPacer {
 protected:
  std::filesystem::path dir;
  void SetUp() override {
    SpeechPacer::SetUp();
    // The process number keeps test runs that go on at the same time out of each other's folder.
    dir = std::filesystem::temp_directory_path() / ("korvel_lastwords_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    ROOT = dir.string();  // no "lang" folder: every language file is missing
  }
  void TearDown() override {
    std::filesystem::remove_all(dir);
    SpeechPacer::TearDown();
  }
  // The missing language file, the real way: returns the exit status.
  int read_missing_language() {
    // SimTest's exit handler throws ProgramExit where the game would end the process, so the
    // status can be read here and the test goes on.
    try {
      ReadLang("en");
    } catch (const ProgramExit& e) {
      return e.status;
    }
    // Reached only if ReadLang returns, which means the game did not end; no test here expects
    // this value.
    return -1;
  }
};

TEST_F(LastWords, AMissingLanguageFileIsHeardForItsHoldBeforeTheGameEnds) {
  EXPECT_EQ(read_missing_language(), 0);
  EXPECT_EQ(timed(sim), (Timed{{"Language file not found!", 0}}));
  EXPECT_EQ(sim.now(), 1080u) << "24 characters × 45 ms";
}

// The notice goes out at 1260 and its own hold would last until 1260 + 1080 = 2340. The limit runs
// from the moment the game starts to end, at 100, so the wait stops at 2100.
TEST_F(LastWords, WhatStillWaitsIsHeardInTurnButTheGameEndsWithin2Seconds) {
  Speak("Loading sounds, please wait.");  // 28 characters: held 1260 ms
  sim.delay(100);
  EXPECT_EQ(read_missing_language(), 0);
  EXPECT_EQ(timed(sim), (Timed{{"Loading sounds, please wait.", 0}, {"Language file not found!", 1260}}));
  EXPECT_EQ(sim.now(), 100u + 2000u) << "the whole wait is cut at 2 s";
}

TEST_F(LastWords, APressOrTheWindowClosingEndsTheWaitAtOnce) {
  sim.tap_at(300, media::key::Return);
  EXPECT_EQ(read_missing_language(), 0);
  EXPECT_EQ(sim.now(), 300u);
  // Clears the title and hold left by the first case, so that the second starts with nothing held.
  // The clock is not set back, so its times are counted from start.
  reset_pacer_state();
  const uint32_t start = sim.now();
  sim.quit_at(start + 200);
  EXPECT_EQ(read_missing_language(), 0);
  EXPECT_EQ(sim.now(), start + 200u);
}

TEST_F(LastWords, NothingHeldMeansNoWait) {
  PACE.enabled = false;
  EXPECT_EQ(read_missing_language(), 0);
  EXPECT_EQ(sim.now(), 0u);
}

// The crash report: the notice is heard for its hold before the failure status ends the process. Run in
// a child process, whose error stream shows each title and the clock at the exit.
class StampedSim : public media::SimMedia {
 public:
  // Writes to the error stream because that is the output EXPECT_EXIT matches against. The base
  // call keeps the simulated title up to date.
  void set_title(const std::string& t) override {
    SimMedia::set_title(t);
    std::fprintf(stderr, "title at %u: %s\n", now(), t.c_str());
  }
};
// An exit handler takes no arguments, so the clock has to be reached through a global. The object
// is never deleted and is still there when the handlers run.
StampedSim* g_crash_sim = nullptr;
void print_exit_time() { std::fprintf(stderr, "exit at %u\n", g_crash_sim->now()); }

TEST(LastWordsDeathTest, TheCrashNoticeIsHeldBeforeTheProcessEnds) {
  // The child starts as a new run of the test program and goes through the lines above EXPECT_EXIT
  // itself.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("korvel_crashwords_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  // SimTest is not used, so no handler turns the exit into an exception and the child really ends.
  // It moves into the scratch folder first, and a failed move leaves with status 3, which cannot
  // pass for the expected 1. The notice has 23 characters, 23 × 45 = 1035 ms, and the exit time
  // shows that the whole hold was waited out.
  EXPECT_EXIT(
      {
        std::error_code cd_failed;
        std::filesystem::current_path(dir, cd_failed);
        if (cd_failed) std::_Exit(3);
        reset_all_state();
        g_crash_sim = new StampedSim;
        media::set(g_crash_sim);
        DIAG_ENABLED = true;
        std::atexit(print_exit_time);
        run_guarded([]() -> int { throw std::runtime_error("boom"); });
      },
      ::testing::ExitedWithCode(1),
      // Two checks, not one pattern across lines: the regular expressions of Windows' test runner stop
      // at a line's end.
      ::testing::AllOf(::testing::HasSubstr("title at 0: CRASH: see zt_crash.log"),
                       ::testing::HasSubstr("exit at 1035")));  // 23 characters
  std::filesystem::remove_all(dir);
}

}  // namespace
