// The chat line editor and the sending of messages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "io/input.h"
#include "match/chat.h"
#include "net/net_fixture.h"
#include "net/transport.h"

using namespace korvel;

namespace {

// One key press of a test row: the key, the modifiers held with it, and the characters it types as
// UTF-8. A null text means the press brings no character. The text is only borrowed, so the string
// behind it must outlive the call to key_event, which copies it.
struct Key {
  media::Keycode key;
  uint16_t mod = 0;
  const char* text = nullptr;
};

// A character with no key behind it. The editor has only the event's text to go by, so these
// presses test typing apart from any key binding.
Key ch(const char* utf8) { return Key{media::key::Unknown, 0, utf8}; }
Key shift(media::Keycode k) { return Key{k, media::mod::LShift}; }
Key ctrl(media::Keycode k) { return Key{k, media::mod::LCtrl}; }
Key plain(media::Keycode k) { return Key{k}; }
// A key pressed with AltGr on Windows, which reports AltGr as Left Ctrl together with Right Alt.
Key altgr_win(media::Keycode k, const char* text) {
  return Key{k, static_cast<uint16_t>(media::mod::LCtrl | media::mod::RAlt), text};
}

// Builds the key-down the editor would get from the pump. The text goes in through "%s", so a
// percent sign in it stays a plain character, and snprintf cuts it to the event's buffer and
// terminates it.
media::Event key_event(const Key& k) {
  media::Event ev;
  ev.type = media::EventType::KeyDown;
  ev.key = k.key;
  ev.mod = k.mod;
  if (k.text) std::snprintf(ev.text, sizeof ev.text, "%s", k.text);
  return ev;
}

// One row of the editor table: the line and caret to start from, the keys played in order, and the
// state expected after the last of them. Carets count code points, not bytes, since the line is a
// u32string: in U"żółw" the end is 4.
struct EditCase {
  // Becomes the last part of the test's name, so it has to be unique in the table and hold only
  // letters, digits and underscores.
  const char* name;
  std::u32string text;
  int caret;
  std::vector<Key> keys;
  std::u32string want_text;
  int want_caret;
  std::vector<std::string> want_spoken;  // after opening
};

class ChatEditor : public NetTest, public ::testing::WithParamInterface<EditCase> {};

// Sets the line up behind the editor's back, then drives it through _chat_keydown alone, without
// the event queue. The comparison covers everything spoken, in order, so an empty list in a row
// demands silence.
TEST_P(ChatEditor, EditsAndSpeaks) {
  const EditCase& c = GetParam();
  _open_chat_input();
  // Counted after opening, so that the announcement of the field stays out of the comparison.
  const std::size_t before = spoken().size();
  // Text and caret must be set after opening, because opening empties the line, puts the caret at
  // 0 and drops any selection.
  CHAT.ChatInputText = c.text;
  CHAT.ChatCaret = c.caret;
  for (const Key& k : c.keys) _chat_keydown(key_event(k));
  EXPECT_EQ(CHAT.ChatInputText, c.want_text);
  EXPECT_EQ(CHAT.ChatCaret, c.want_caret);
  auto said = spoken();
  EXPECT_EQ(std::vector<std::string>(said.begin() + static_cast<std::ptrdiff_t>(before), said.end()), c.want_spoken);
}

// Eleven characters: the blank is at 5, "w" at 6 and "d" at 10, so a caret at 11 stands past the
// last one.
const std::u32string kTwoWords = U"hello world";

// The rows share a few rules. A plain move speaks the character now at the caret, or "End" past
// the last one. A deletion speaks the last character removed: Ctrl+Backspace takes "world" and
// says "d", Ctrl+Delete takes "hello " and says "space". Typing is silent and replaces a
// selection: in "abc", Shift+Left twice from 3 selects "bc", and "x" leaves "ax" with the caret at
// 2. Word jumps skip punctuation, so from 0 in "a_1 ++ b2" the caret lands on 7. A line holds at
// most 512 characters.
INSTANTIATE_TEST_SUITE_P(
    Table, ChatEditor,
    ::testing::Values(
        EditCase{"ctrl_left_from_end", kTwoWords, 11, {ctrl(media::key::Left)}, kTwoWords, 6, {"w"}},
        EditCase{"ctrl_left_twice",
                 kTwoWords,
                 11,
                 {ctrl(media::key::Left), ctrl(media::key::Left)},
                 kTwoWords,
                 0,
                 {"w", "h"}},
        EditCase{"ctrl_right_from_start", kTwoWords, 0, {ctrl(media::key::Right)}, kTwoWords, 6, {"w"}},
        EditCase{"ctrl_right_to_end", kTwoWords, 6, {ctrl(media::key::Right)}, kTwoWords, 11, {"End"}},
        EditCase{"ctrl_backspace_from_end", kTwoWords, 11, {ctrl(media::key::Backspace)}, U"hello ", 6, {"d"}},
        EditCase{"ctrl_delete_at_start", kTwoWords, 0, {ctrl(media::key::Delete)}, U"world", 0, {"space"}},
        EditCase{"backspace_one", U"ab", 2, {plain(media::key::Backspace)}, U"a", 1, {"b"}},
        EditCase{"backspace_at_start_says_nothing", U"ab", 0, {plain(media::key::Backspace)}, U"ab", 0, {}},
        EditCase{"delete_at_end_says_nothing", U"ab", 2, {plain(media::key::Delete)}, U"ab", 2, {}},
        EditCase{"delete_a_tab", U"a\tb", 1, {plain(media::key::Delete)}, U"ab", 1, {"tab"}},
        EditCase{"left_speaks_character", U"ab c", 2, {plain(media::key::Left)}, U"ab c", 1, {"b"}},
        EditCase{"left_at_start_stays", U"ab", 0, {plain(media::key::Left)}, U"ab", 0, {"a"}},
        EditCase{"right_to_end", U"ab", 1, {plain(media::key::Right)}, U"ab", 2, {"End"}},
        EditCase{"home", U"ab", 2, {plain(media::key::Home)}, U"ab", 0, {"a"}},
        EditCase{"home_empty", U"", 0, {plain(media::key::Home)}, U"", 0, {"Empty"}},
        EditCase{"end", U"ab", 0, {plain(media::key::End)}, U"ab", 2, {"End"}},
        EditCase{"shift_end_selects", U"abc", 1, {shift(media::key::End)}, U"abc", 3, {"Selected: bc"}},
        EditCase{"shift_home_selects", U"abc", 2, {shift(media::key::Home)}, U"abc", 0, {"Selected: ab"}},
        EditCase{"shift_left_twice_then_type",
                 U"abc",
                 3,
                 {shift(media::key::Left), shift(media::key::Left), ch("x")},
                 U"ax",
                 2,
                 {"Selected: c", "Selected: bc"}},
        EditCase{"selection_back_to_nothing_then_insert",
                 U"abc",
                 3,
                 {shift(media::key::Left), shift(media::key::Right), ch("x"), ch("y")},
                 U"abcxy",
                 5,
                 {"Selected: c"}},
        EditCase{"backspace_deletes_selection",
                 U"abcd",
                 1,
                 {shift(media::key::Right), shift(media::key::Right), plain(media::key::Backspace)},
                 U"ad",
                 1,
                 {"Selected: b", "Selected: bc", "c"}},
        EditCase{"ctrl_a_long_selection_is_counted",
                 std::u32string(21, U'z'),
                 0,
                 {ctrl(media::key::A)},
                 std::u32string(21, U'z'),
                 21,
                 {"Selected 21 characters"}},
        EditCase{
            "ctrl_a_then_type_replaces_all", U"abc", 1, {ctrl(media::key::A), ch("Z")}, U"Z", 1, {"Selected: abc"}},
        EditCase{"up_on_empty", U"", 0, {plain(media::key::Up)}, U"", 0, {"Empty"}},
        // AltGr on Windows arrives as Left Ctrl with Right Alt: it types, it is no Ctrl.
        EditCase{"windows_altgr_a_types", U"ab", 2, {altgr_win(media::key::A, "ą")}, U"abą", 3, {}},
        EditCase{"windows_altgr_a_replaces_no_selection",
                 U"abc",
                 3,
                 {altgr_win(media::key::A, "ą"), altgr_win(media::key::Z, "ż")},
                 U"abcąż",
                 5,
                 {}},
        EditCase{"windows_altgr_backspace_deletes_one",
                 kTwoWords,
                 11,
                 {altgr_win(media::key::Backspace, nullptr)},
                 U"hello worl",
                 10,
                 {"d"}},
        EditCase{"windows_altgr_left_moves_one",
                 kTwoWords,
                 11,
                 {altgr_win(media::key::Left, nullptr)},
                 kTwoWords,
                 10,
                 {"d"}},
        EditCase{"right_ctrl_a_still_selects_all",
                 U"ab",
                 0,
                 {Key{media::key::A, media::mod::RCtrl}},
                 U"ab",
                 2,
                 {"Selected: ab"}},
        EditCase{"linux_altgr_types",
                 U"",
                 0,
                 {Key{media::key::A, media::mod::RAlt, "ą"}, Key{media::key::S, media::mod::Mode, "ś"}},
                 U"ąś",
                 2,
                 {}},
        EditCase{"down_reads_text", U"żółw", 1, {plain(media::key::Down)}, U"żółw", 1, {"żółw"}},
        EditCase{"type_inserts_at_caret", U"ac", 1, {ch("b")}, U"abc", 2, {}},
        EditCase{
            "control_characters_are_not_typed", U"a", 1, {ch("\t"), ch("\x7f"), plain(media::key::F5)}, U"a", 1, {}},
        EditCase{
            "full_line_takes_no_more", std::u32string(512, U'q'), 512, {ch("r")}, std::u32string(512, U'q'), 512, {}},
        EditCase{"one_below_full_takes_one",
                 std::u32string(511, U'q'),
                 511,
                 {ch("r"), ch("s")},
                 std::u32string(511, U'q') + U"r",
                 512,
                 {}},
        EditCase{"cyrillic_words", U"привет мир", 10, {ctrl(media::key::Left)}, U"привет мир", 7, {"м"}},
        EditCase{"devanagari_marks_stay_in_their_word",
                 U"नमस्ते दुनिया",
                 13,
                 {ctrl(media::key::Left)},
                 U"नमस्ते दुनिया",
                 7,
                 {"द"}},
        EditCase{"digits_and_underscore_are_word_characters",
                 U"a_1 ++ b2",
                 0,
                 {ctrl(media::key::Right)},
                 U"a_1 ++ b2",
                 7,
                 {"b"}},
        EditCase{"caret_out_of_range_is_clamped", U"ab", 40, {plain(media::key::Backspace)}, U"a", 1, {"b"}}),
    [](const auto& p) { return std::string(p.param.name); });

// Left from 2 lands on the blank at 1. The word "space", which a deletion speaks, is not wanted
// here.
TEST_F(NetTest, ACaretOnABlankSpeaksTheBlankItselfNotItsName) {
  _open_chat_input();
  CHAT.ChatInputText = U"a b";
  CHAT.ChatCaret = 2;
  _chat_keydown(key_event(plain(media::key::Left)));
  ASSERT_EQ(CHAT.ChatCaret, 1);
  // npos means that no character other than a blank was found in the last title.
  EXPECT_EQ(sim.titles.back().find_first_not_of(' '), std::string::npos);
}

class ChatSending : public NetTest {
 protected:
  // Feeds the editor directly, past the event queue. The string has to be whole, valid UTF-8,
  // since the step from character to character trusts each lead byte.
  void type(const std::string& utf8_chars) {
    // One key per character, as the pump hands them over.
    for (std::size_t i = 0; i < utf8_chars.size();) {
      // The lead byte gives the length of the sequence, tested from the highest range down so that
      // the first match is the right one. For "ż", bytes C5 BC, 0xC5 falls through to the last
      // test and n is 2; plain ASCII keeps 1.
      std::size_t n = 1;
      const auto lead = static_cast<unsigned char>(utf8_chars[i]);
      if (lead >= 0xF0)
        n = 4;
      else if (lead >= 0xE0)
        n = 3;
      else if (lead >= 0xC0)
        n = 2;
      // The temporary substring lives until the end of this statement, and key_event has copied it
      // into the event by then.
      _chat_keydown(key_event(ch(utf8_chars.substr(i, n).c_str())));
      i += n;
    }
  }
};

// The dollar ends a message on the wire, so one inside the text would cut it short for the
// receiver. The outer blanks go, the inner dollar turns into a blank, and the spoken echo shows
// the same cleaned text.
TEST_F(ChatSending, ReturnSendsTheLineWithDollarsMadeBlanks) {
  connect_as(true);
  _open_chat_input();
  type("  tak$nie ");
  _chat_keydown(key_event(plain(media::key::Return)));
  EXPECT_EQ(CHAT.ChatInputActive, 0);
  EXPECT_EQ(sent_to_peer(), "_P_CHATtak nie$");
  EXPECT_EQ(spoken().back(), "Me: tak nie");
}

// Shows the order of the steps: blanks are trimmed before dollars are replaced. The other way
// round, the "$" would become a blank, be trimmed away and leave nothing to send.
TEST_F(ChatSending, ADollarAloneIsSentAsOneBlank) {
  connect_as(false);
  EXPECT_TRUE(send_chat_text("$"));
  EXPECT_EQ(sent_to_peer(), "_P_CHAT $");
}

TEST_F(ChatSending, BlanksOnlySendNothingAndTheEditorSaysEmpty) {
  connect_as(true);
  _open_chat_input();
  type("   ");
  _chat_keydown(key_event(plain(media::key::Return)));
  EXPECT_EQ(sent_to_peer(), "");
  EXPECT_EQ(spoken().back(), "Empty");
  // A direct call reports by its result that nothing was sent; a tab counts as a blank here too.
  EXPECT_FALSE(send_chat_text(" \t "));
}

TEST_F(ChatSending, EscapeDropsTheText) {
  connect_as(true);
  _open_chat_input();
  type("hej");
  _chat_keydown(key_event(plain(media::key::Escape)));
  EXPECT_EQ(CHAT.ChatInputActive, 0);
  EXPECT_EQ(spoken().back(), "Cancelled");
  EXPECT_EQ(sent_to_peer(), "");
}

// The three fields are made stale first, so the checks prove that opening resets them and do not
// merely see their defaults.
TEST_F(ChatSending, OpeningStartsAfreshAndSpeaksTheField) {
  CHAT.ChatInputText = U"old";
  CHAT.ChatCaret = 2;
  CHAT.ChatSelAnchor = 0;
  _open_chat_input();
  EXPECT_EQ(CHAT.ChatInputActive, 1);
  EXPECT_TRUE(CHAT.ChatInputText.empty());
  EXPECT_EQ(CHAT.ChatCaret, 0);
  // No selection is an empty optional, not 0, because 0 is a valid anchor at the start of the
  // line.
  EXPECT_FALSE(CHAT.ChatSelAnchor.has_value());
  EXPECT_EQ(spoken().back(), "Type a message. Edit field. Empty.");
}

// Here the keys go through the event queue. One call takes both, and the empty latch shows that
// letters typed into the editor are not also kept as key taps for the game.
TEST_F(ChatSending, ThePumpHandsKeysToTheOpenEditorAndLatchesNone) {
  _open_chat_input();
  sim.key_down_at(0, media::key::H, 0, "h");
  sim.key_down_at(0, media::key::I, 0, "i");
  ExamineKeyboard();
  EXPECT_EQ(chat_text(), "hi");
  EXPECT_TRUE(g_input._key_tap_latch.empty());
}

TEST_F(ChatSending, APolishTypistOnWindowsTypesWithAltGr) {
  connect_as(true);
  _open_chat_input();
  // What Windows sends for AltGr+A, AltGr+Z, A on the Polish (programmer's) layout: the AltGr press as
  // Left Ctrl then Right Alt, the letter with both held and the character it makes, the releases.
  const uint16_t altgr = media::mod::LCtrl | media::mod::RAlt;
  sim.key_down_at(0, media::key::LCtrl, media::mod::LCtrl);
  sim.key_down_at(0, media::key::RAlt, altgr);
  // Read as Ctrl+A, this press would select the line instead of typing its letter.
  sim.key_down_at(0, media::key::A, altgr, "\u0105");
  sim.key_up_at(0, media::key::A, altgr);
  sim.key_down_at(0, media::key::Z, altgr, "\u017C");
  sim.key_up_at(0, media::key::Z, altgr);
  // With Right Alt up, Left Ctrl alone is still reported as held until its own release follows.
  sim.key_up_at(0, media::key::RAlt, media::mod::LCtrl);
  sim.key_up_at(0, media::key::LCtrl, 0);
  sim.key_down_at(0, media::key::A, 0, "a");
  ExamineKeyboard();
  EXPECT_EQ(chat_text(), "\u0105\u017Ca");
  EXPECT_FALSE(CHAT.ChatSelAnchor.has_value()) << "AltGr+A is no Ctrl+A";
  // A real Ctrl+A still selects the whole line.
  sim.key_down_at(sim.now(), media::key::LCtrl, media::mod::LCtrl);
  sim.key_down_at(sim.now(), media::key::A, media::mod::LCtrl);
  ExamineKeyboard();
  // Three characters are read out in full; the table's row with 21 gets a count instead.
  EXPECT_EQ(spoken().back(), "Selected: \u0105\u017Ca");
  sim.key_up_at(sim.now(), media::key::A, media::mod::LCtrl);
  sim.key_up_at(sim.now(), media::key::LCtrl, 0);
  sim.key_down_at(sim.now(), media::key::Right, 0);
  sim.key_down_at(sim.now(), media::key::Return, 0);
  // The release is queued as well, since handling Return waits for it.
  sim.key_up_at(sim.now() + 1, media::key::Return, 0);
  ExamineKeyboard();
  // The whole line is sent although it had just been selected, so neither Right nor Return removed
  // any of it.
  EXPECT_EQ(sent_to_peer(), "_P_CHAT\u0105\u017Ca$");
}

// Either Ctrl counts, and Left Alt does not cancel it. Right Alt does, at the price that a real
// Ctrl held together with Right Alt is taken for AltGr.
TEST(EditorCtrl, CountsCtrlOnlyWithoutRightAlt) {
  EXPECT_TRUE(editor_ctrl(media::mod::LCtrl));
  EXPECT_TRUE(editor_ctrl(media::mod::RCtrl));
  EXPECT_TRUE(editor_ctrl(media::mod::LCtrl | media::mod::LAlt));
  EXPECT_FALSE(editor_ctrl(media::mod::LCtrl | media::mod::RAlt));
  EXPECT_FALSE(editor_ctrl(media::mod::RAlt));
  EXPECT_FALSE(editor_ctrl(0));
}

// The text is typed directly, but Return goes through the queue with its release 30 ms later, so
// the wait can be seen on the simulated clock.
TEST_F(ChatSending, ReturnWaitsForItsReleaseAndLeavesNoEdge) {
  connect_as(true);
  _open_chat_input();
  type("ok");
  sim.key_down_at(0, media::key::Return);
  sim.key_up_at(30, media::key::Return);
  ExamineKeyboard();
  EXPECT_EQ(CHAT.ChatInputActive, 0);
  // The clock has reached the release, so the call did not come back while Return was still down.
  EXPECT_GE(sim.now(), 30u);
  // A press left over here would reach whatever asks for Return next, after the editor has closed.
  EXPECT_FALSE(KeyboardPressed(media::key::Return));
  EXPECT_EQ(sent_to_peer(), "_P_CHATok$");
}

}  // namespace
