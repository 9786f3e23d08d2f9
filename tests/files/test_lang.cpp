/*
 * Checks how a language file becomes the global table L_Text and how a language code is chosen
 * from the command line. Each test writes small files into the lang folder of the fixture, calls
 * ReadLang and then looks at the slots, where line n of the file lands in slot n. The table
 * outlives a call, so the order of reads within a test matters: a later language overwrites just
 * the slots it has lines for, and a failed read changes none.
 */
#include <map>

#include "app/zentaro.h"
#include "files/files_fixture.h"
#include "files/lang.h"
#include "files/settings.h"

using namespace korvel;

namespace {

// A language file of `count` lines "<tag> 1", "<tag> 2", ..., with chosen lines replaced.
std::string numbered(const std::string& tag, int count, const std::map<int, std::string>& lines = {},
                     const char* eol = "\n") {
  // Line numbers start at 1 like the slots, and a key in lines above count has no effect. The line
  // end also follows the last line: numbered("t", 2) gives "t 1\nt 2\n".
  std::string out;
  for (int i = 1; i <= count; ++i) {
    auto it = lines.find(i);
    out += (it != lines.end() ? it->second : tag + " " + std::to_string(i)) + eol;
  }
  return out;
}

class LangTest : public FilesTest {};

TEST_F(LangTest, AllSlotsAreEmptyAtStart) {
  for (const std::string& s : L_Text) EXPECT_EQ(s, "");
}

// Byte A3 is Ł in Windows-1250 and is not valid UTF-8 on its own. The literal is split after it
// because a hex escape would go on to take the "ad" of "adowanie" as more digits.
TEST_F(LangTest, CapitalPlReadsPolishFileAndRewritesItAsUtf8) {
  // Windows-1250 with CR LF, as an older editor saved it.
  const fs::path file = root.write("lang/pl.lng", numbered("linia", 20,
                                                           {{1,
                                                             "\xA3"
                                                             "adowanie..."}},
                                                           "\r\n"));
  ReadLang("PL");
  EXPECT_EQ(L_Text[1], "Ładowanie...");
  EXPECT_EQ(L_Text[2], "linia 2");
  EXPECT_EQ(L_Text[20], "Witaj w Korvel!");
  const std::string rewritten = slurp(file);
  // Fourteen bytes: two for Ł in UTF-8, eight for "adowanie", three dots and the line feed that
  // took the place of CR LF.
  EXPECT_EQ(rewritten.substr(0, 14), "Ładowanie...\n");
  EXPECT_EQ(rewritten.find('\r'), std::string::npos);
  EXPECT_NE(rewritten.back(), '\n');

  ReadLang("pl");  // now UTF-8: the same texts
  EXPECT_EQ(L_Text[1], "Ładowanie...");
}

TEST_F(LangTest, EnglishFileWithCrLfIsReadAndNeverRewritten) {
  const std::string bytes = numbered("line", 20, {{20, "Welcome to Zentaro!"}}, "\r\n");
  const fs::path file = root.write("lang/en.lng", bytes);
  ReadLang("EN");
  EXPECT_EQ(L_Text[19], "line 19");
  EXPECT_EQ(L_Text[20], "Welcome to Korvel!");
  EXPECT_EQ(slurp(file), bytes);
}

// lines holds the file lines to replace and expected the slots to check, both counted from 1.
// Slots not listed in expected are not looked at.
struct SlotCase {
  const char* name;
  std::string code;
  std::map<int, std::string> lines;
  std::map<int, std::string> expected;
};

// GoogleTest finds this by the type of its argument, so it has to stay in the namespace of
// SlotCase. Failures then show the name of the case.
void PrintTo(const SlotCase& c, std::ostream* os) { *os << c.name; }

class LangSlotTest : public LangTest, public ::testing::WithParamInterface<SlotCase> {};

TEST_P(LangSlotTest, StoresTheLines) {
  const SlotCase& c = GetParam();
  root.write("lang/" + c.code + ".lng", numbered("t", 20, c.lines));
  ReadLang(c.code);
  for (const auto& [slot, text] : c.expected) EXPECT_EQ(L_Text[static_cast<std::size_t>(slot)], text) << slot;
}

// In slots 7 and 12 each "10" inside the text turns into "3", even within a longer number: "110"
// becomes "13" and "100" becomes "30". Slot 20 is a fixed text for en and pl, while de keeps its
// own line with the name replaced wherever it occurs. The names also become test names, so they
// must be unique and hold no blanks.
INSTANTIATE_TEST_SUITE_P(
    Table, LangSlotTest,
    ::testing::Values(
        SlotCase{"CountdownFromThree",
                 "en",
                 {{7, "110"}, {12, "Start in 10 s, 10!"}},
                 {{7, "13"}, {12, "Start in 3 s, 3!"}}},
        SlotCase{"EmptyCountdownStaysEmpty", "en", {{7, "  "}, {12, ""}}, {{7, ""}, {12, ""}}},
        SlotCase{"CountdownInEveryLanguage", "de", {{7, "100"}}, {{7, "30"}}},
        SlotCase{"OtherLanguageReplacesTheOldName",
                 "de",
                 {{20, "Zentaro! Willkommen bei Zentaro"}},
                 {{20, "Korvel! Willkommen bei Korvel"}}},
        SlotCase{"PolishWelcomeIgnoresTheFile", "pl", {{20, "Witaj w Zentaro"}}, {{20, "Witaj w Korvel!"}}},
        SlotCase{"EnglishWelcomeIgnoresTheFile", "en", {{20, ""}}, {{20, "Welcome to Korvel!"}}},
        SlotCase{
            "BlanksTrimmedAtBothEnds", "en", {{3, " \t Waiting\u00A0 "}, {5, "a  b"}}, {{3, "Waiting"}, {5, "a  b"}}},
        SlotCase{"OnlySlots7And12Count", "en", {{6, "10"}, {13, "10"}}, {{6, "10"}, {13, "10"}}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(LangTest, AShorterLanguageKeepsTheLaterLinesOfThePreviousOne) {
  root.write("lang/aa.lng", numbered("first", 25));
  root.write("lang/bb.lng", numbered("second", 20));
  ReadLang("aa");
  ReadLang("bb");
  EXPECT_EQ(L_Text[20], "second 20");
  for (int i = 21; i <= 25; ++i) EXPECT_EQ(L_Text[static_cast<std::size_t>(i)], "first " + std::to_string(i));
  EXPECT_EQ(L_Text[26], "");
}

TEST_F(LangTest, LinesPastTheHundredthAreDropped) {
  root.write("lang/en.lng", numbered("line", 150));
  ReadLang("en");
  EXPECT_EQ(L_Text[100], "line 100");
  EXPECT_EQ(L_Text[0], "") << "slot 0 is never used";
}

// English is read first to give the table a known content, against which both failures are
// compared. ReadLang leaves through the ProgramExit exception; should it return instead, FAIL ends
// the test at once.
TEST_F(LangTest, MissingOrUnreadableFileSpeaksAndEndsTheProgram) {
  root.write("lang/en.lng", numbered("line", 20));
  ReadLang("en");
  root.mkdir("lang/xx.lng");  // there, but no file to read
  for (const char* code : {"de", "xx"}) {
    try {
      ReadLang(code);
      FAIL() << code << ": the program went on";
    } catch (const ProgramExit& e) {
      EXPECT_EQ(e.status, 0);
    }
    EXPECT_EQ(spoken().back(), "Language file not found!");
    EXPECT_EQ(L_Text[1], "line 1") << "the table is left as it was";
  }
}

TEST_F(LangTest, CommandLineTakesCodesFromTheLanguageFolder) {
  root.write("lang/en.lng", "x");
  root.write("lang/pl.lng", "x");
  root.write("lang/readme.txt", "x");
  root.write("lang/DE.lng", "x");
  // The text file is left out, and codes keep the case of their file name. Capitals sort first, as
  // in byte order.
  EXPECT_EQ(available_languages(), (std::vector<std::string>{"DE", "en", "pl"}));
  // The code without a match stands first, which also shows that it does not keep the next one
  // from being taken.
  parse_command_line({"de", "Pl"}, available_languages);
  EXPECT_EQ(CFG.config_Language, "Pl") << "\"de\" does not match DE.lng; \"Pl\" as typed matches pl.lng";
}

}  // namespace
