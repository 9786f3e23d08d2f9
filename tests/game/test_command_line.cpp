/*
 * Checks how command-line arguments become start-up settings. Each table row passes an argument
 * list through parse_command_line and states what CFG and g_run must hold afterwards. Two further
 * tests cover when the language list is fetched and how numeric options treat words and
 * out-of-range numbers. The list comes from a callback, so the tests supply their own codes.
 */
#include "app/zentaro.h"
#include "files/settings.h"
#include "support/sim_fixture.h"

using namespace korvel;

namespace {

struct CommandLineCase {
  const char* name;
  std::vector<std::string> args;
  std::string lang;  // config_Language afterwards (it starts as "EN")
  // An empty optional means the setting must stay unset, which is not the same as an empty string.
  std::optional<std::string> mode, port, ip;
  int gamemode;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name instead of the
// struct's raw bytes.
void PrintTo(const CommandLineCase& c, std::ostream* os) { *os << c.name; }

class CommandLineTest : public SimTest, public ::testing::WithParamInterface<CommandLineCase> {};

TEST_P(CommandLineTest, FillsTheAutomaticStart) {
  const auto& c = GetParam();
  parse_command_line(c.args, [] { return std::vector<std::string>{"en", "pl"}; });
  EXPECT_EQ(CFG.config_Language, c.lang);
  EXPECT_EQ(g_run.AUTO.mode, c.mode);
  EXPECT_EQ(g_run.AUTO.port, c.port);
  EXPECT_EQ(g_run.AUTO.ip, c.ip);
  EXPECT_EQ(g_run.AUTO.gamemode, c.gamemode);
}

using S = std::optional<std::string>;
const S none = std::nullopt;

// Game modes are held to 1 to 3: 9 gives 3 and 0 gives 1, while a word or a missing number leaves
// 2. A language code matches whatever its case and is kept as typed, so PL stays PL though the
// list holds pl. Row names become test names and must be unique.
INSTANTIATE_TEST_SUITE_P(
    Table, CommandLineTest,
    ::testing::Values(
        CommandLineCase{"CapitalPL", {"PL"}, "PL", none, none, none, 2},
        CommandLineCase{"HyphenIsNeverALanguage", {"-pl"}, "EN", none, none, none, 2},
        CommandLineCase{"UnknownCodeHasNoEffect", {"de", "--auto-host", "4000"}, "EN", S("host"), S("4000"), none, 2},
        CommandLineCase{"OnlyFirstCodeCounts", {"xx", "pl", "en"}, "pl", none, none, none, 2},
        CommandLineCase{"GamemodeNine", {"--auto-gamemode", "9"}, "EN", none, none, none, 3},
        CommandLineCase{"GamemodeZero", {"--auto-gamemode", "0"}, "EN", none, none, none, 1},
        CommandLineCase{"GamemodeWord", {"--auto-gamemode", "long"}, "EN", none, none, none, 2},
        CommandLineCase{"GamemodeMissing", {"--auto-gamemode"}, "EN", none, none, none, 2},
        CommandLineCase{"HostLastAsksForPort", {"--auto-host"}, "EN", S("host"), none, none, 2},
        CommandLineCase{"HostAndClientGivesClient",
                        {"--auto-host", "5000", "--auto-client", "10.0.0.2", "5001"},
                        "EN",
                        S("client"),
                        S("5001"),
                        S("10.0.0.2"),
                        2},
        CommandLineCase{"ClientWithoutPort", {"--auto-client", "1.2.3.4"}, "EN", S("client"), none, S("1.2.3.4"), 2},
        CommandLineCase{"ClientAlone", {"--auto-client"}, "EN", S("client"), none, none, 2},
        CommandLineCase{
            "UnknownArgumentsIgnored", {"--fullscreen", "--auto-gamemode", " 1 ", "zzz"}, "EN", none, none, none, 1}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(SimTest, LanguageFolderIsListedOnlyForACandidate) {
  int listings = 0;
  auto langs = [&] {
    ++listings;
    return std::vector<std::string>{"en", "pl"};
  };
  // Both arguments begin with a hyphen, so neither can be a language code.
  parse_command_line({"--auto-host", "-x"}, langs);
  EXPECT_EQ(listings, 0);
  parse_command_line({"--auto-host", "3214", "pl"}, langs);
  EXPECT_EQ(listings, 1);
  EXPECT_EQ(CFG.config_Language, "pl");
}

TEST_F(SimTest, NumericOptionsIgnoreWordsAndApplyTheNetworkLevel) {
  parse_command_line({"--auto-char", "x", "--auto-end", "12", "--auto-netdiff", "9"},
                     [] { return std::vector<std::string>{}; });
  EXPECT_FALSE(g_run.AUTO.char_.has_value());
  EXPECT_EQ(g_run.AUTO.end_ms, 12);
  // 9 is brought down to 5, and the ball's base speed follows within the same call.
  EXPECT_EQ(g_run.NetDifficulty, 5);
  EXPECT_DOUBLE_EQ(g_run.T.BallBaseSpeed, 0.2);

  // Starts from the state the first call left, so a level still at 5 shows the word did not reset
  // it.
  parse_command_line({"--auto-netdiff", "fast"}, [] { return std::vector<std::string>{}; });
  EXPECT_EQ(g_run.NetDifficulty, 5) << "a word changes nothing";
}

}  // namespace
