// The native dialogs' editing rules: Ctrl+Backspace deletes the word before the caret, and a single-line
// answer never keeps a control character.
#include <gtest/gtest.h>

#include <string>

#include "menus/wx/text_rules.h"

using namespace korvel;

TEST(DialogTextRules, CtrlBackspaceDeletesBackToTheStartOfThePreviousWord) {
  struct Case {
    std::u16string text;
    std::size_t caret;
    std::size_t expected;
  };
  const Case cases[] = {
      {u"10.1.2.3 foo", 12, 9},  // the word
      {u"10.1.2.3 ", 9, 7},      // over the blank, then the number "3"
      {u"10.1.2.3", 8, 7},       // a number in an address
      {u"10.1.2.", 7, 6},        // punctuation is a run of its own
      {u"host name  ", 11, 5},   // several blanks
      {u"zażółć gęślą", 12, 7},  // Polish letters are letters
      {u"abc def", 5, 4},        // from the middle of a word: its part before the caret
      {u"abc", 0, 0},            // nothing before the caret
      {u"   ", 3, 0},            // only blanks
      {u"abc", 99, 0},           // a caret past the end is the end
      {u"[::1]:3214", 10, 6},    // "3214"
      {u"[::1]:", 6, 4},         // "]:"
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "caret " << c.caret << " in a text of " << c.text.size());
    EXPECT_EQ(text_rules::previous_word_start(c.text, c.caret), c.expected);
    // The same on UTF-32 units (wchar_t elsewhere than on Windows).
    EXPECT_EQ(text_rules::previous_word_start(std::u32string(c.text.begin(), c.text.end()), c.caret), c.expected);
  }
}

TEST(DialogTextRules, ASingleLineAnswerLosesEveryControlCharacterAndNothingElse) {
  EXPECT_EQ(text_rules::without_controls(std::u16string(u"10.0.0.1\r\n")), u"10.0.0.1");
  EXPECT_EQ(text_rules::without_controls(std::u16string(u"10.0.\u007f0.1")), u"10.0.0.1");
  EXPECT_EQ(text_rules::without_controls(std::u16string(u"\tport\x1b 3214\x01")), u"port 3214");
  EXPECT_EQ(text_rules::without_controls(std::u16string(u"Gry Michała \u00a0ż")), u"Gry Michała \u00a0ż");
  for (char16_t c = 0; c < 0x20; ++c) EXPECT_TRUE(text_rules::is_control(c)) << int(c);
  EXPECT_TRUE(text_rules::is_control(char16_t{0x7F}));
  EXPECT_FALSE(text_rules::is_control(char16_t{' '}));
  EXPECT_FALSE(text_rules::is_control(char16_t{0x80}));
}
