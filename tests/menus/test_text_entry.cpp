/*
 * Tests how the game asks the player for text: in an overlay in the game window, or on a console
 * when the overlay cannot open, with the default answer as the last resort. Strokes are queued
 * with simulated times before the request is made, since the call blocks until it is answered or
 * ended. TEXT_ENTRY supplies the overlay and console routes and g_dialog holds the dialog
 * switches, so a test sets these before the request too.
 */
#include <cstdlib>
#include <sstream>
#include <stdexcept>

#include "io/input.h"
#include "menus/text_entry.h"
#include "menus/wx_module.h"
#include "speech/speech_pacer.h"
#include "support/sim_fixture.h"

using namespace korvel;

namespace {

// A key the player presses: its code and the character it produces (empty for none).
struct Stroke {
  media::Keycode key;
  const char* text;
};
// The key code is the first byte of the text. For "a" that is the key itself; for "ż", two bytes
// in UTF-8, it is just the lead byte, and the letter travels in the text. The cast to unsigned
// char keeps such a byte from turning negative.
Stroke ch(const char* c) { return {static_cast<media::Keycode>(static_cast<unsigned char>(c[0])), c}; }
// Of these keys Tab alone carries text, so the tests can show that its character does not get into
// the answer.
constexpr Stroke kLeft{media::key::Left, ""}, kRight{media::key::Right, ""}, kBack{media::key::Backspace, ""},
    kDel{media::key::Delete, ""}, kReturn{media::key::Return, ""}, kEscape{media::key::Escape, ""},
    kTab{media::key::Tab, "\t"};

class TextEntryTest : public SimTest {
 protected:
  std::istringstream console_in;
  std::ostringstream console_out;

  void SetUp() override {
    SimTest::SetUp();
    g_dialog.USE_WX_DIALOGS = false;  // no native dialogs on simulated media
    // The speech pacer off: these tests are about the ways of typing text, not when a title appears; they read the
    // titles right after the step that spoke them, without the pumping passes that would let waiting messages out.
    // Paced, these messages are covered in tests/speech/test_paced_flows.cpp.
    PACE.enabled = false;
  }

  // Types the strokes one after another, `gap` ms apart, from `start`; each key is held 5 ms.
  uint32_t type(std::initializer_list<Stroke> strokes, uint32_t start = 30, uint32_t gap = 40) {
    // The returned time is free for the next stroke, so calls can be chained: three strokes from
    // 30 at a gap of 40 return 150.
    uint32_t t = start;
    for (const Stroke& s : strokes) {
      sim.key_down_at(t, s.key, 0, s.text[0] ? s.text : nullptr);
      sim.key_up_at(t + 5, s.key);
      t += gap;
    }
    return t;
  }

  // The console stands in for the overlay on a machine without a window system.
  void without_window_system(const std::string& typed) {
    // Both overlays throw, which makes the requesters turn to the console.
    TEXT_ENTRY.overlay_single = [](const std::string&, const std::string&, const std::string&) -> std::string {
      throw std::runtime_error("no window");
    };
    TEXT_ENTRY.overlay_multi = TEXT_ENTRY.overlay_single;
    console_in.str(typed);
    TEXT_ENTRY.console_in = &console_in;
    TEXT_ENTRY.console_out = &console_out;
    TEXT_ENTRY.has_console = [] { return true; };
  }
};

struct EditCase {
  const char* name;
  std::string def;
  std::vector<Stroke> strokes;  // ended by Return
  std::string expected;
};
void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }

class OverlayEditing : public TextEntryTest, public ::testing::WithParamInterface<EditCase> {};

TEST_P(OverlayEditing, GivesTheEditedText) {
  const EditCase& c = GetParam();
  uint32_t t = 30;
  // type takes an initializer list and the case holds a vector, so the strokes go in one at a
  // time, each starting where the last left off.
  for (const Stroke& s : c.strokes) t = type({s}, t);
  type({kReturn}, t);
  EXPECT_EQ(_overlay_text_input("Title", "Prompt", c.def), c.expected);
}

// In BackspaceAndDelete the caret goes from the end of "abcd" to before "d"; Backspace then takes
// "c" and Delete takes "d". In PolishLettersAndControls Left passes the two bytes of "ó" as one
// letter, so "ł" lands between "ż" and "ó".
INSTANTIATE_TEST_SUITE_P(
    Keys, OverlayEditing,
    ::testing::Values(EditCase{"CaretMovesBack", "", {ch("a"), ch("b"), ch("c"), kLeft, kLeft, ch("x")}, "axbc"},
                      EditCase{"BackspaceAtStart", "ab", {kLeft, kLeft, kBack}, "ab"},
                      EditCase{"DeleteAtEnd", "ab", {kDel}, "ab"},
                      EditCase{"BackspaceAndDelete", "abcd", {kLeft, kBack, kDel}, "ab"},
                      EditCase{"RightStopsAtEnd", "ab", {kRight, kRight, ch("c")}, "abc"},
                      EditCase{"DefaultIsEditable", "3214", {kBack, ch("5")}, "3215"},
                      EditCase{"PolishLettersAndControls", "", {ch("ż"), kTab, ch("ó"), kLeft, ch("ł")}, "żłó"},
                      EditCase{"ReturnAloneKeepsDefault", "127.0.0.1", {}, "127.0.0.1"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(TextEntryTest, OverlaySpeaksTheRequestOnlyAndHidesTheTypingFromTheMenuBehind) {
  type({ch("a"), ch("b"), kBack, kReturn});
  EXPECT_EQ(_overlay_text_input("Host", "Enter host address", ""), "a");
  EXPECT_EQ(spoken(), std::vector<std::string>{"Host. Enter host address"});  // no echo of keys
  EXPECT_FALSE(KeyboardPressed(media::key::A));
  EXPECT_FALSE(KeyboardPressed(media::key::Return));
}

TEST_F(TextEntryTest, EscapeGivesTheDefaultEvenAfterTyping) {
  type({ch("x"), ch("y"), kEscape});
  EXPECT_EQ(_overlay_text_input("Port", "Enter port", "3214"), "3214");
  EXPECT_FALSE(KeyboardPressed(media::key::Escape));
}

TEST_F(TextEntryTest, ReturnIsHeldUntilReleasedSoTheMenuBehindDoesNotSeeIt) {
  type({ch("7")});
  // The answer is complete at 100 ms, but the call may not return before the release at 400.
  sim.key_down_at(100, media::key::Return);
  sim.key_up_at(400, media::key::Return);
  EXPECT_EQ(_overlay_text_input("Port", "Enter port", ""), "7");
  EXPECT_GE(sim.now(), 400u);
  EXPECT_FALSE(KeyboardPressed(media::key::Return));
}

TEST_F(TextEntryTest, AFastTypistLosesNoKey) {
  // One key every 2 ms, most of them arriving while the overlay pauses between its passes.
  uint32_t t = 10;
  for (const char* c : {"q", "u", "i", "c", "k", "l", "y"}) {
    sim.key_down_at(t, static_cast<media::Keycode>(c[0]), 0, c);
    t += 2;
  }
  // The letters go down at 10 to 22 ms with no release queued. Return follows at 24, and its
  // release comes at 27.
  sim.key_down_at(t, media::key::Return);
  sim.key_up_at(t + 3, media::key::Return);
  EXPECT_EQ(_overlay_text_input("Chat", "Message", ""), "quickly");
}

TEST_F(TextEntryTest, MultiLineOverlayTakesReturnAsALineBreakAndFinishesOnTab) {
  // Return carries no text, so the line break comes from the overlay; the Tab that ends the entry
  // leaves no character behind.
  type({ch("a"), kReturn, ch("b"), kTab});
  EXPECT_EQ(_overlay_multiline_input("Report", "Describe it", ""), "a\nb");
}

// The game-window box says its own keys (Tab sends at once), and tells Escape from an empty report.
TEST_F(TextEntryTest, TheReportBoxInTheGameWindowSaysItsOwnKeysAndTellsACancelFromAnEmptyText) {
  g_dialog.USE_WX_DIALOGS = false;
  type({ch("a"), kTab});
  EXPECT_EQ(FeedbackMessageDialog("Report", "Tab to the button", "Tab sends"), "a");
  EXPECT_EQ(spoken().front(), "Report. Tab sends");
  EXPECT_FALSE(g_dialog.EntryCancelled);
  // The clock has moved on during the first request, so new strokes are timed from sim.now().
  sim.key_down_at(sim.now() + 30, media::key::Escape);
  sim.key_up_at(sim.now() + 40, media::key::Escape);
  EXPECT_EQ(FeedbackMessageDialog("Report", "Tab to the button", "Tab sends"), "");
  // Cancelled and empty reports both return "", so this flag is what tells them apart. The next
  // request has to clear it again.
  EXPECT_TRUE(g_dialog.EntryCancelled);
  type({kTab}, sim.now() + 30);
  EXPECT_EQ(FeedbackMessageDialog("Report", "Tab to the button", "Tab sends"), "");
  EXPECT_FALSE(g_dialog.EntryCancelled) << "an empty report is no cancel";
}

TEST_F(TextEntryTest, MultiLineEscapeReturnsTheDefaultWithoutWaitingForTheRelease) {
  type({ch("a")});
  sim.key_down_at(100, media::key::Escape);  // held long after
  sim.key_up_at(5000, media::key::Escape);
  EXPECT_EQ(_overlay_multiline_input("Report", "Describe it", "draft"), "draft");
  // The call ends while Escape is still down, long before its release at 5000 ms.
  EXPECT_LT(sim.now(), 200u);
}

TEST_F(TextEntryTest, ClosingTheWindowDuringTheOverlayEndsTheProgramWithZero) {
  type({ch("a")});
  // No Return is queued, so closing the window is what ends the request.
  sim.quit_at(200);
  try {
    _overlay_text_input("Host", "Enter host address", "");
    FAIL() << "the overlay went on after the window closed";
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.status, 0);
  }
}

struct SwitchCase {
  const char* value;  // null: the variable is not set
  bool on;
};
void PrintTo(const SwitchCase& c, std::ostream* os) {
  *os << (c.value ? "\"" + std::string(c.value) + "\"" : std::string("unset")) << " -> " << (c.on ? "on" : "off");
}

class DialogSwitch : public ::testing::TestWithParam<SwitchCase> {};

TEST_P(DialogSwitch, FollowsTheEnvironment) { EXPECT_EQ(use_wx_from(GetParam().value), GetParam().on); }

// Blanks around the value and its case are ignored: " FALSE " counts as "false" and switches off.
// An unset or empty variable leaves the dialogs on, and so does "off", which is not a recognised
// word.
INSTANTIATE_TEST_SUITE_P(Values, DialogSwitch,
                         ::testing::Values(SwitchCase{nullptr, true}, SwitchCase{"", true}, SwitchCase{"No", false},
                                           SwitchCase{" FALSE ", false}, SwitchCase{"0", false},
                                           SwitchCase{"no\t", false}, SwitchCase{"yes", true}, SwitchCase{"off", true},
                                           SwitchCase{"1", true}));

TEST_F(TextEntryTest, NoInTheEnvironmentSendsEveryRequestToTheOverlay) {
  setenv("KORVEL_USE_WX", "No", 1);
  // The switch is read from the environment here and kept in g_dialog, so the variable can be
  // removed at once and does not reach later tests.
  reset_dialog_state();
  unsetenv("KORVEL_USE_WX");
  EXPECT_FALSE(g_dialog.USE_WX_DIALOGS);
  type({ch("9"), kReturn});
  EXPECT_EQ(InputRequester("Port", "Enter port", ""), "9");
  EXPECT_FALSE(wx_module_loaded());
  EXPECT_EQ(spoken().front(), "Port. Enter port");
}

TEST_F(TextEntryTest, WithoutTheDialogModuleTheOverlayTakesOver) {
  const char* old = std::getenv("DISPLAY");
  // The text is copied because setenv may invalidate what getenv returned; the pointer itself
  // still tells unset from empty.
  std::string saved = old ? old : "";
  setenv("DISPLAY", ":97", 1);  // a display is there, the module is not
  g_dialog.USE_WX_DIALOGS = true;
  set_wx_module_candidates_for_tests(std::vector<std::string>{"/nonexistent/libkorvel_wx.so"});
  type({ch("o"), ch("k"), kReturn});
  std::string got = InputRequester("Host", "Enter host address", "");
  if (old)
    setenv("DISPLAY", saved.c_str(), 1);
  else
    unsetenv("DISPLAY");
  EXPECT_EQ(got, "ok");
  EXPECT_FALSE(wx_module_loaded());
  EXPECT_TRUE(g_dialog.ChatGUIAvailable);
}

TEST_F(TextEntryTest, AnAutomaticRunShowsNothing) {
  // With this mode set, requests return the default at once: nothing is shown and the clock stays
  // at 0.
  g_run.AUTO.mode = "host";
  EXPECT_EQ(InputRequester("Port", "Enter port", "3214"), "3214");
  EXPECT_EQ(FeedbackMessageDialog("Report", "Describe it"), "");
  EXPECT_TRUE(sim.titles.empty());
  EXPECT_EQ(sim.now(), 0u);
}

TEST_F(TextEntryTest, ConsoleAnswersWhenThereIsNoWindowSystem) {
  without_window_system("  4000  \n");
  EXPECT_EQ(InputRequester("Port", "Enter port", "3214"), "4000");
  EXPECT_EQ(console_out.str(), "Port - Enter port [3214]: ");
  // The colon marks the console route; the overlay says "Port. Enter port".
  EXPECT_EQ(spoken().back(), "Port: Enter port");
}

struct ConsoleCase {
  const char* typed;
  const char* expected;
};
void PrintTo(const ConsoleCase& c, std::ostream* os) { *os << ::testing::PrintToString(std::string(c.typed)); }

class ConsoleFallback : public TextEntryTest, public ::testing::WithParamInterface<ConsoleCase> {};

TEST_P(ConsoleFallback, BlankLinesAndEndOfInputGiveTheDefault) {
  without_window_system(GetParam().typed);
  EXPECT_EQ(InputRequester("Host", "Enter host address", "127.0.0.1"), GetParam().expected);
  EXPECT_TRUE(g_dialog.ChatGUIAvailable);
}

// "last" has no line break yet still counts as an answer, while an empty input meets its end at
// once and gives the default.
INSTANTIATE_TEST_SUITE_P(Lines, ConsoleFallback,
                         ::testing::Values(ConsoleCase{"10.0.0.2\n", "10.0.0.2"}, ConsoleCase{"   \n", "127.0.0.1"},
                                           ConsoleCase{"", "127.0.0.1"}, ConsoleCase{"last", "last"}));

TEST_F(TextEntryTest, WhenNothingWorksTheDefaultIsUsedAndChatTypingIsGivenUp) {
  without_window_system("");
  // This must come after the helper, which sets has_console to answer true.
  TEXT_ENTRY.has_console = [] { return false; };
  EXPECT_EQ(InputRequester("Port", "Enter port", "3214"), "3214");
  EXPECT_FALSE(g_dialog.ChatGUIAvailable);
  EXPECT_EQ(spoken().back(), "Port: using default 3214");
}

TEST_F(TextEntryTest, ReportTextComesFromTheWholeConsoleInput) {
  // Reading goes on to the end of the input; the outer blanks and line breaks are cut and the
  // inner break stays.
  without_window_system("  line one\nline two\n\n");
  EXPECT_EQ(FeedbackMessageDialog("Report", "Describe it"), "line one\nline two");
  EXPECT_EQ(console_out.str(), "Report - Describe it:\n");
}

TEST_F(TextEntryTest, InfoWithoutWindowSystemIsSpokenThenAcknowledgedOnTheConsole) {
  // One line acknowledges the message; the brackets in the prompt stay empty.
  without_window_system("\n");
  FeedbackInfoDialog("Feedback", "Report sent");
  EXPECT_EQ(spoken(), (std::vector<std::string>{"Feedback: Report sent"})) << "said once";
  EXPECT_EQ(console_out.str(), "Feedback - Report sent []: ");
}

TEST_F(TextEntryTest, InfoIsAcknowledgedWithReturnInTheOverlay) {
  // Nothing else is queued, so it is this Return that lets the call finish.
  type({kReturn}, 50);
  FeedbackInfoDialog("Feedback", "Report sent");
  EXPECT_EQ(spoken(), (std::vector<std::string>{"Feedback. Report sent"})) << "said once";
  EXPECT_FALSE(KeyboardPressed(media::key::Return));
}

}  // namespace
