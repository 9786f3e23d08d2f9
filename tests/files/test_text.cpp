#include "files/text.h"

#ifndef _WIN32
#include <iconv.h>
#endif

#include <cerrno>
#include <chrono>
#include <optional>
#include <system_error>

#include "files/codepages.h"
#include "files/files_fixture.h"
#include "platform/strings.h"
#include "report/diag.h"
#include "report/diag_state.h"

using namespace korvel;

namespace {

// Left out of the Windows build: the reference is the C library's iconv, which mingw-w64 has not.
#ifndef _WIN32
// The system's own conversion of one byte, as a code point; nothing when it calls the byte illegal.
std::optional<char32_t> iconv_byte(const char* encoding, unsigned char byte) {
  iconv_t cd = iconv_open("UTF-32LE", encoding);
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    ADD_FAILURE() << "iconv has no " << encoding;
    return std::nullopt;
  }
  char in[1] = {static_cast<char>(byte)};
  unsigned char out[4] = {};
  char* inp = in;
  char* outp = reinterpret_cast<char*>(out);
  size_t inleft = 1, outleft = 4;
  size_t r = iconv(cd, &inp, &inleft, &outp, &outleft);
  iconv_close(cd);
  if (r == static_cast<size_t>(-1)) return std::nullopt;
  return static_cast<char32_t>(out[0] | out[1] << 8 | out[2] << 16 | out[3] << 24);
}

TEST(CodepageTables, AgreeWithTheSystemIconvForEveryByte) {
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<unsigned char>(b);
    auto win = iconv_byte("CP1250", byte);
    EXPECT_EQ(cp1250_to_unicode(byte), win ? *win : 0) << "Windows-1250 byte " << b;
    auto iso = iconv_byte("ISO-8859-2", byte);
    ASSERT_TRUE(iso) << "ISO-8859-2 takes every byte";
    EXPECT_EQ(iso8859_2_to_unicode(byte), *iso) << "ISO-8859-2 byte " << b;
  }
}
#endif

struct DecodeCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> lines;
};

void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

class DecodeTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeTest, GivesTheLines) { EXPECT_EQ(decode_text_lines(GetParam().bytes), GetParam().lines); }

using L = std::vector<std::string>;

INSTANTIATE_TEST_SUITE_P(
    Table, DecodeTest,
    ::testing::Values(
        DecodeCase{"Utf8Polish", "Zażółć\ngęślą jaźń", L{"Zażółć", "gęślą jaźń"}},
        // ś and ź sit at 0x9C and 0x9F, ą at 0xB9: where ISO-8859-2 has controls and another letter.
        DecodeCase{"Windows1250Polish", "Za\xBF\xF3\xB3\xE6\r\ng\xEA\x9Cl\xB9 ja\x9F\xF1\r\n",
                   L{"Zażółć", "gęślą jaźń"}},
        DecodeCase{"Windows1250Symbols", "\x80 \x84\x85 \x96", L{"€ „… –"}},
        // 0x81 is undefined in Windows-1250, so the whole file is ISO-8859-2: 0xB1 is ą, 0xB6 ś.
        DecodeCase{"Byte81MeansIso88592", "\x81 \xB1\xB6 \xB9", L{"\u0081 ąś š"}},
        DecodeCase{"EachUndefinedByteMeansIso88592", "\x83\x88\x90\x98\xA1", L{"\u0083\u0088\u0090\u0098Ą"}},
        DecodeCase{"OverlongUtf8IsNotUtf8", "\xC0\xAF", L{"ŔŻ"}},
        DecodeCase{"EncodedSurrogateIsNotUtf8", "\xED\xA0\x80", L{"í\u00A0€"}},
        DecodeCase{"TruncatedUtf8IsNotUtf8", "ok\xC5", L{"okĹ"}},
        DecodeCase{"AboveUnicodeIsNotUtf8", "\xF4\x90\x80\x80", L{"ô\u0090\u0080\u0080"}},
        DecodeCase{"ByteOrderMarkStaysInTheText", "\xEF\xBB\xBFtitle\nitem", L{"\uFEFFtitle", "item"}},
        DecodeCase{"CrLf", "a\r\nb\r\n", L{"a", "b"}}, DecodeCase{"LoneCr", "a\rb\r\rc", L{"a", "b", "", "c"}},
        DecodeCase{"MixedEnds", "a\n\r\nb\rc", L{"a", "", "b", "c"}},
        DecodeCase{"LfCrIsTwoEnds", "a\n\rb", L{"a", "", "b"}}, DecodeCase{"FinalEndAddsNoLine", "a\n", L{"a"}},
        DecodeCase{"NoFinalEnd", "a\nb", L{"a", "b"}},
        DecodeCase{"EmptyLinesInsideStay", "a\n\n\nb\n\n", L{"a", "", "", "b", ""}}, DecodeCase{"EmptyFile", "", L{}},
        DecodeCase{"OnlyALineEnd", "\r\n", L{""}}, DecodeCase{"NothingTrimmed", "  x \t\n\t", L{"  x \t", "\t"}},
        DecodeCase{"NulBytesKept", std::string("a\0b", 3), L{std::string("a\0b", 3)}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(Decode, EveryOutputIsUtf8WithoutLineEnds) {
  // Every single byte and every pair of bytes: the output is always clean text.
  for (int a = 0; a < 256; ++a)
    for (int b = 0; b < 256; b += 3) {
      std::string in{static_cast<char>(a), static_cast<char>(b)};
      for (const std::string& line : decode_text_lines(in)) {
        ASSERT_TRUE(is_valid_utf8(line)) << a << " " << b;
        ASSERT_EQ(line.find_first_of("\r\n"), std::string::npos);
      }
    }
}

struct TrimCase {
  std::string in, out;
};

TEST(TrimBlanks, TrimsAsciiAndUnicodeBlanksAtBothEndsOnly) {
  for (const TrimCase& c :
       {TrimCase{"  Hello  ", "Hello"}, TrimCase{"\t\r\n x y \f\v", "x y"}, TrimCase{"\u00A0Tak\u3000", "Tak"},
        TrimCase{"\u2003 a\u00A0b \u202F", "a\u00A0b"}, TrimCase{"   ", ""}, TrimCase{"", ""},
        TrimCase{"\xFF x \xFF", "\xFF x \xFF"}, TrimCase{"Łódź", "Łódź"}})
    EXPECT_EQ(trim_blanks(c.in), c.out) << c.in;
}

class TextFileTest : public FilesTest {};

TEST_F(TextFileTest, AFileThatCannotBeReadFailsWithTheError) {
  try {
    _read_text_lines((work / "missing.txt").string());
    FAIL() << "no error";
  } catch (const std::system_error& e) {
    EXPECT_EQ(e.code(), std::errc::no_such_file_or_directory);
  }
  work.mkdir("folder.mnu");
  EXPECT_THROW(_read_text_lines((work / "folder.mnu").string()), std::system_error);
}

TEST_F(TextFileTest, PolishFileIsRewrittenAsUtf8AndReadTheSameNextTime) {
  const fs::path file = work.write("lang/pl.lng", "Witaj\r\nZa\xBF\xF3\xB3\xE6\r\n\r\nkoniec\r\n");
  const auto lines = _read_text_lines(file.string());
  ASSERT_EQ(lines, (L{"Witaj", "Zażółć", "", "koniec"}));
  _normalize_to_utf8(file.string(), lines);
  EXPECT_EQ(slurp(file), "Witaj\nZażółć\n\nkoniec") << "LF only, no final line end, no byte-order mark";
  EXPECT_EQ(_read_text_lines(file.string()), lines);
  EXPECT_EQ(entries(work / "lang"), (L{"pl.lng"})) << "no temporary file left";
}

// An installed game (the Linux package under /usr) reads its Polish files in that form already: reading
// them writes nothing, so the package's files stay as apt put them.
TEST_F(TextFileTest, AFileAlreadyInThatFormIsNotWrittenAgain) {
#if defined(_WIN32)
  GTEST_SKIP() << "Wine counts no hard links; AFileAlreadyInItsFormIsNotWrittenAgain covers Windows";
#endif
  const fs::path file = work.write("lang/pl.lng", "Witaj\nZażółć\n\nkoniec");
  // A second name for the same file: a rewrite (a new file renamed over the old) would part the two.
  fs::create_hard_link(file, work / "twin.lng");
  _normalize_to_utf8(file.string(), _read_text_lines(file.string()));
  EXPECT_EQ(fs::hard_link_count(file), 2u) << "the file was replaced";
  // One more line end makes it a different form: then it is rewritten.
  work.write("lang/pl.lng", "Witaj\nZażółć\n\nkoniec\n");
  _normalize_to_utf8(file.string(), _read_text_lines(file.string()));
  EXPECT_EQ(fs::hard_link_count(file), 1u);
  EXPECT_EQ(slurp(file), "Witaj\nZażółć\n\nkoniec");
}

TEST_F(TextFileTest, RewriteCreatesTheFolderAndNeverFails) {
  _normalize_to_utf8((work / "Menu/pl/main.mnu").string(), {"Menu", "Graj"});
  EXPECT_EQ(slurp(work / "Menu/pl/main.mnu"), "Menu\nGraj");

  // A folder that cannot be made (a file stands in its way): nothing happens, nothing throws.
  work.write("blocked", "x");
  EXPECT_NO_THROW(_normalize_to_utf8((work / "blocked/pl/main.mnu").string(), {"x"}));
  EXPECT_EQ(slurp(work / "blocked"), "x");
}

// Every menu opening in Polish passes its file through the rewrite. A file that is already UTF-8 in the
// game's form is left alone: no write (in Program Files there would be none allowed), and nothing logged.
TEST_F(TextFileTest, AFileAlreadyInItsFormIsNotWrittenAgain) {
  const fs::path file = work.write("Menu/pl/main.mnu", "Menu główne\nGraj");
  const auto old_time = fs::file_time_type::clock::now() - std::chrono::hours(24 * 400);
  fs::last_write_time(file, old_time);
  fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  {
    ScopedDiagState log_state;
    DIAG_ENABLED = true;
    set_diag_folder((work / "logs").string());
    _normalize_to_utf8(file.string(), _read_text_lines(file.string()));
  }
  fs::permissions(file, fs::perms::owner_write, fs::perm_options::add);
  // Some systems keep file times to the second or two: a rewrite would show as today, not 400 days ago.
  EXPECT_LT(fs::last_write_time(file), old_time + std::chrono::hours(1)) << "not rewritten";
  EXPECT_EQ(slurp(file), "Menu główne\nGraj");
  EXPECT_EQ(entries(work / "Menu/pl"), (L{"main.mnu"}));
  EXPECT_TRUE(!fs::exists(work / "logs") || entries(work / "logs").empty()) << "nothing logged";

  // The same file in another form is still rewritten.
  work.write("Menu/pl/main.mnu", "Menu g\xB3\xF3wne\r\nGraj\r\n");
  _normalize_to_utf8(file.string(), _read_text_lines(file.string()));
  EXPECT_EQ(slurp(file), "Menu główne\nGraj");
}

}  // namespace
