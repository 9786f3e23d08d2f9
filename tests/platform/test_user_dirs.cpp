// Where the Linux package keeps the player's settings and logs: the XDG base directory rules, and the
// other kinds of build keeping theirs where they always were.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "files/files_fixture.h"
#include "platform/user_dirs.h"
#include "support/win_env.h"

using namespace korvel;

namespace {

namespace fs = std::filesystem;

// An absolute folder on any system (a drive letter on Windows), so the same table runs everywhere.
std::string abs(const std::string& rel) { return (fs::temp_directory_path() / "korvel-xdg" / rel).string(); }

// One row of the table: `env` and `account_home` go in, `expected` comes out. A row spells out its
// whole environment, so the result does not hang on the variables of the machine running the
// tests.
struct XdgCase {
  const char* name;
  UserFolder which;
  std::map<std::string, std::string> env;  // what is set; anything else is unset
  std::string account_home;                // the user database's home ("" when it has none)
  std::string expected;                    // "" when there is no folder
};

// GoogleTest finds this by argument-dependent lookup, and a failure then prints the row's name,
// not the raw bytes of the struct.
void PrintTo(const XdgCase& c, std::ostream* os) { *os << c.name; }

class XdgFolderTest : public ::testing::TestWithParam<XdgCase> {};

TEST_P(XdgFolderTest, FollowsTheBaseDirectoryRules) {
  const XdgCase& c = GetParam();
  // Keeps unset (nullopt) apart from set but empty (""), since the rows expect both to fall back
  // and each has to reach the function as itself.
  const EnvLookup env = [&c](const char* name) -> std::optional<std::string> {
    auto it = c.env.find(name);
    if (it == c.env.end()) return std::nullopt;
    return it->second;
  };
  const std::string got = xdg_user_folder(c.which, env, c.account_home);
  // Compared as paths, so doubled separators, or either kind of slash on Windows, make no
  // difference: with the trailing-slash row both "cfg/korvel" and "cfg//korvel" would pass. The
  // empty answer is compared as plain text, because it means no folder.
  if (c.expected.empty())
    EXPECT_EQ(got, "");
  else
    EXPECT_EQ(fs::path(got), fs::path(c.expected)) << got;
}

using E = std::map<std::string, std::string>;
const UserFolder kConfig = UserFolder::config;
const UserFolder kState = UserFolder::state;

// The rows pin an order of fallback: the folder's own variable, then HOME, then the account's
// home, each counting only when it is an absolute path. With XDG_CONFIG_HOME "cfg" and an absolute
// HOME, the answer is .config/korvel under HOME; with no HOME and the account home "acct", it is
// "". The names become part of the test names, so they must be unique and hold only letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, XdgFolderTest,
    ::testing::Values(
        XdgCase{"ConfigVariableSet", kConfig, E{{"XDG_CONFIG_HOME", abs("cfg")}, {"HOME", abs("home")}}, "",
                abs("cfg/korvel")},
        XdgCase{"ConfigVariableWithTrailingSlash", kConfig,
                E{{"XDG_CONFIG_HOME", abs("cfg") + "/"}, {"HOME", abs("h")}}, "", abs("cfg/korvel")},
        XdgCase{"ConfigVariableUnset", kConfig, E{{"HOME", abs("home")}}, "", abs("home/.config/korvel")},
        XdgCase{"ConfigVariableEmpty", kConfig, E{{"XDG_CONFIG_HOME", ""}, {"HOME", abs("home")}}, "",
                abs("home/.config/korvel")},
        XdgCase{"ConfigVariableRelative", kConfig, E{{"XDG_CONFIG_HOME", "cfg"}, {"HOME", abs("home")}}, "",
                abs("home/.config/korvel")},
        XdgCase{"ConfigVariableDotRelative", kConfig, E{{"XDG_CONFIG_HOME", "./cfg"}, {"HOME", abs("home")}}, "",
                abs("home/.config/korvel")},
        XdgCase{"ConfigVariableSetWithoutHome", kConfig, E{{"XDG_CONFIG_HOME", abs("cfg")}}, "", abs("cfg/korvel")},
        XdgCase{"StateVariableSet", kState, E{{"XDG_STATE_HOME", abs("st")}, {"HOME", abs("home")}}, "",
                abs("st/korvel")},
        XdgCase{"StateVariableUnset", kState, E{{"HOME", abs("home")}}, "", abs("home/.local/state/korvel")},
        XdgCase{"StateVariableEmpty", kState, E{{"XDG_STATE_HOME", ""}, {"HOME", abs("home")}}, "",
                abs("home/.local/state/korvel")},
        XdgCase{"StateVariableRelative", kState, E{{"XDG_STATE_HOME", "state"}, {"HOME", abs("home")}}, "",
                abs("home/.local/state/korvel")},
        XdgCase{"StateIgnoresTheConfigVariable", kState, E{{"XDG_CONFIG_HOME", abs("cfg")}, {"HOME", abs("home")}}, "",
                abs("home/.local/state/korvel")},
        XdgCase{"ConfigIgnoresTheStateVariable", kConfig, E{{"XDG_STATE_HOME", abs("st")}, {"HOME", abs("home")}}, "",
                abs("home/.config/korvel")},
        XdgCase{"NoHomeVariableTakesTheAccountsHome", kConfig, E{}, abs("acct"), abs("acct/.config/korvel")},
        XdgCase{"EmptyHomeTakesTheAccountsHome", kState, E{{"HOME", ""}}, abs("acct"), abs("acct/.local/state/korvel")},
        XdgCase{"RelativeHomeTakesTheAccountsHome", kConfig, E{{"HOME", "home"}}, abs("acct"),
                abs("acct/.config/korvel")},
        XdgCase{"NoHomeAtAll", kConfig, E{{"XDG_CONFIG_HOME", "cfg"}}, "", ""},
        XdgCase{"RelativeAccountHomeIsNoHome", kState, E{}, "acct", ""}),
    [](const auto& p) { return std::string(p.param.name); });

// The other kinds keep their files where they always have: no per-player folder, whatever the variables.
TEST(PerUserFolder, OnlyTheLinuxPackageHasOne) {
  TempFolder home;
  // The value is copied before setenv runs, as that call may leave getenv's pointer dangling. The
  // pointer itself is kept to tell an unset variable from an empty one.
  const char* old_home = std::getenv("HOME");
  const std::string saved_home = old_home ? old_home : "";
  const char* old_xdg = std::getenv("XDG_STATE_HOME");
  const std::string saved_xdg = old_xdg ? old_xdg : "";
  setenv("HOME", home.path().string().c_str(), 1);
  setenv("XDG_STATE_HOME", (home / "st").string().c_str(), 1);
  // Both variables hold usable folders by now, so an empty answer can only come from the kind of
  // build.
  for (UserFolder which : {UserFolder::config, UserFolder::state}) {
    EXPECT_EQ(per_user_folder(build::Kind::development, which), "");
    EXPECT_EQ(per_user_folder(build::Kind::portable, which), "");
  }
  // Config is expected under HOME and state under its own variable, so the two checks cover both
  // sources in the real environment.
  EXPECT_EQ(fs::path(per_user_folder(build::Kind::linux_package, UserFolder::config)), home / ".config/korvel");
  EXPECT_EQ(fs::path(per_user_folder(build::Kind::linux_package, UserFolder::state)), home / "st/korvel");
  // The old pointer is only tested for null here, never read. A variable that was unset is removed
  // again, since leaving it as "" would be a different state for later tests.
  if (old_home)
    setenv("HOME", saved_home.c_str(), 1);
  else
    unsetenv("HOME");
  if (old_xdg)
    setenv("XDG_STATE_HOME", saved_xdg.c_str(), 1);
  else
    unsetenv("XDG_STATE_HOME");
}

// The steps build on each other: the first call makes "a", "a/b" and "a/b/korvel", and the later
// ones reuse them.
TEST(PrivateFolders, MakesTheMissingOnesForThePlayerAlone) {
  TempFolder t;
  const fs::path want = t / "a/b/korvel";
  EXPECT_TRUE(make_private_folders(want.string()));
  EXPECT_TRUE(fs::is_directory(want));
#ifndef _WIN32
  // Each level made on the way is checked, not just the last. The mask keeps the nine read, write
  // and execute bits, so a set-group-ID bit taken over from the parent folder does not matter;
  // what is left must be 0700.
  for (const char* made : {"a", "a/b", "a/b/korvel"})
    EXPECT_EQ(fs::status(t / made).permissions() & fs::perms::all, fs::perms::owner_all) << made;
  // One that was there keeps its own permissions.
  fs::permissions(t / "a", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  // "a" is now 0750; making "a/c" inside it must not tighten it back to 0700.
  EXPECT_TRUE(make_private_folders((t / "a/c").string()));
  EXPECT_EQ(fs::status(t / "a").permissions() & fs::perms::all,
            fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
#endif
  EXPECT_TRUE(make_private_folders(want.string())) << "already there";
  t.write("file", "x");
  // Failure is reported by the return value: an exception would fail this check too. The empty
  // path on the next line is the "no folder" answer of the functions above, and it is refused as
  // well.
  EXPECT_FALSE(make_private_folders((t / "file/korvel").string())) << "a file where a folder should be";
  EXPECT_FALSE(make_private_folders(""));
}

}  // namespace
