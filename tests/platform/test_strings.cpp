/*
 * Runs the ASCII trimming functions and the UTF-8 measuring function over tables of input and
 * expected result. Both trim_chars and trim_chars_view go through the same rows, so they have to
 * agree, and a separate test holds the view to the caller's own buffer. The UTF-8 function is
 * asked at offset 0, where a length of 0 means refused.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/strings.h"

namespace korvel {
namespace {

struct TrimCase {
  std::string in, out;
};

// Machine text loses the six ASCII blanks at its ends and nothing else: not a no-break space, not a
// stray byte, not the blanks inside.
TEST(TrimAsciiBlanks, TrimsTheSixAsciiBlanksAtBothEndsOnly) {
  for (const TrimCase& c :
       {TrimCase{"  Hello  ", "Hello"}, TrimCase{" \t\r\n\f\vx y\v\f\n\r\t ", "x y"}, TrimCase{"   ", ""},
        TrimCase{"", ""}, TrimCase{"\u00A0Tak\u00A0", "\u00A0Tak\u00A0"}, TrimCase{"\x1fid\x1c", "\x1fid\x1c"},
        TrimCase{"\xFF x \xFF", "\xFF x \xFF"}, TrimCase{std::string("\0a\0", 3), std::string("\0a\0", 3)}})
    EXPECT_EQ(trim_ascii_blanks(c.in), c.out) << c.in;
}

TEST(TrimChars, TrimsOnlyTheCharactersGiven) {
  struct Case {
    std::string in, chars, out;
  };
  for (const Case& c : {Case{"\x1c 1.25\r\n\x1f", " \r\n\x1c\x1f", "1.25"}, Case{" \f1\f ", " \t\r\n", "\f1\f"},
                        Case{"xxaxx", "x", "a"}, Case{"xx", "x", ""}, Case{"abc", "", "abc"}}) {
    EXPECT_EQ(trim_chars(c.in, c.chars), c.out) << c.in;
    EXPECT_EQ(trim_chars_view(c.in, c.chars), c.out) << c.in;
  }
}

TEST(TrimCharsView, PointsIntoTheTextItWasGiven) {
  const std::string text = "  port 4000 ";
  const std::string_view v = trim_chars_view(text, kAsciiBlanks);
  EXPECT_EQ(v, "port 4000");
  EXPECT_EQ(v.data(), text.data() + 2);
}

TEST(Utf8SequenceAt, MeasuresWellFormedSequencesAndRefusesTheRest) {
  struct Case {
    std::string in;
    std::size_t len;
    char32_t cp;
  };
  // Refused are the overlong C0 80, the surrogate ED A0 80 (U+D800), a three-byte sequence cut
  // after two, F4 90 80 80 (U+110000, past the last code point) and FF, which begins no sequence.
  for (const Case& c : {Case{"a", 1, U'a'}, Case{"\u00F3", 2, U'\u00F3'}, Case{"\u3000", 3, U'\u3000'},
                        Case{"\U0001F3D3", 4, U'\U0001F3D3'}, Case{"\xC0\x80", 0, 0}, Case{"\xED\xA0\x80", 0, 0},
                        Case{"\xE2\x82", 0, 0}, Case{"\xF4\x90\x80\x80", 0, 0}, Case{"\xFF", 0, 0}}) {
    char32_t cp = 0;
    EXPECT_EQ(utf8_sequence_at(c.in, 0, &cp), c.len) << c.in;
    // After a refusal the content of cp is left unchecked.
    if (c.len) {
      EXPECT_EQ(cp, c.cp) << c.in;
    }
  }
}

}  // namespace
}  // namespace korvel
