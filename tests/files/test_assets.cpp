#include "files/assets.h"
#include "files/files_fixture.h"

using namespace korvel;

namespace {

// The layout of one machine: E is the executable's folder, C the working folder, D the source tree's
// assets folder; each entry names a folder to make, or a file when it ends in '!'.
struct RootCase {
  const char* name;
  bool packaged;
  std::vector<std::string> layout;
  std::string expected;  // "E", "C", "D" or a path under E
};

void PrintTo(const RootCase& c, std::ostream* os) { *os << c.name; }

class AssetRootTest : public ::testing::TestWithParam<RootCase> {
 protected:
  TempFolder machine;
};

TEST_P(AssetRootTest, PicksTheFirstCandidateThatHoldsTheData) {
  const RootCase& c = GetParam();
  for (const char* f : {"E", "C", "D"}) machine.mkdir(f);
  for (const std::string& entry : c.layout) {
    if (entry.back() == '!')
      machine.write(entry.substr(0, entry.size() - 1), "not a folder");
    else
      machine.mkdir(entry);
  }
  const std::string got = _detect_asset_root(c.packaged, (machine / "E/korvel").string(), (machine / "C").string(),
                                             (machine / "D").string());
  EXPECT_EQ(fs::path(got), machine / c.expected);
}

using V = std::vector<std::string>;

INSTANTIATE_TEST_SUITE_P(
    Table, AssetRootTest,
    ::testing::Values(
        RootCase{"DevWorkingFolderWithSounds", false, V{"C/Sounds", "E/_internal/Sounds"}, "C"},
        RootCase{"DevFallsBackToTheSourceAssets", false, V{"C/lang", "E/Sounds"}, "D"},
        RootCase{"DevFileNamedSoundsDoesNotCount", false, V{"C/Sounds!"}, "D"},
        RootCase{"PackagedInternalWinsOverWorkingFolder", true, V{"C/Sounds", "E/_internal/lang"}, "E/_internal"},
        RootCase{"PackagedEmptyInternalIsSkipped", true, V{"E/_internal", "E/_internal/internal/Menu"},
                 "E/_internal/internal"},
        RootCase{"PackagedPlainInternal", true, V{"E/_internal/Sounds!", "E/internal/Sounds"}, "E/internal"},
        RootCase{"PackagedExecutableFolderNeedsSounds", true, V{"E/Menu", "C/Sounds"}, "C"},
        RootCase{"PackagedExecutableFolderWithSounds", true, V{"E/Sounds", "C/Sounds"}, "E"},
        RootCase{"PackagedFallsBackToTheExecutableFolder", true, V{"C/Menu", "D/Sounds"}, "E"}),
    [](const auto& p) { return std::string(p.param.name); });

// The Linux package keeps its data in share/games/korvel beside its games/ folder, whatever folder the
// package was installed or unpacked into: E is its games/ folder here.
struct PackageDataCase {
  const char* name;
  bool packaged;
  std::vector<std::string> layout;
  std::string expected;
};

void PrintTo(const PackageDataCase& c, std::ostream* os) { *os << c.name; }

class PackageDataRootTest : public ::testing::TestWithParam<PackageDataCase> {
 protected:
  TempFolder machine;
};

TEST_P(PackageDataRootTest, ThePackagesOwnFolderComesAfterTheWorkingFolder) {
  const PackageDataCase& c = GetParam();
  for (const char* f : {"usr/games", "C", "D"}) machine.mkdir(f);
  for (const std::string& entry : c.layout) machine.mkdir(entry);
  const std::string got =
      _detect_asset_root(c.packaged, (machine / "usr/games/korvel").string(), (machine / "C").string(),
                         (machine / "D").string(), "../share/games/korvel");
  EXPECT_EQ(fs::path(got), machine / c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PackageDataRootTest,
    ::testing::Values(
        PackageDataCase{"InstalledData", true, V{"usr/share/games/korvel/Sounds"}, "usr/share/games/korvel"},
        // Nothing to check it by: the data is missing and the game says so file by file.
        PackageDataCase{"WithoutCondition", true, V{}, "usr/share/games/korvel"},
        PackageDataCase{"WorkingFolderWithSoundsFirst", true, V{"C/Sounds", "usr/share/games/korvel/Sounds"}, "C"},
        PackageDataCase{"InternalBesideTheExecutableFirst", true,
                        V{"usr/games/_internal/lang", "usr/share/games/korvel/Sounds"}, "usr/games/_internal"},
        PackageDataCase{"DevelopmentRunIgnoresIt", false, V{"usr/share/games/korvel/Sounds"}, "D"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(AssetRoot, UnknownWorkingFolderFallsBack) {
  TempFolder machine;
  EXPECT_EQ(_detect_asset_root(false, "", "", "/src/assets"), "/src/assets");
  EXPECT_EQ(_detect_asset_root(true, (machine / "korvel").string(), "", "/src/assets"), machine.path().string());
  // An unknown executable gives the package's data folder no place to start from.
  EXPECT_EQ(_detect_asset_root(true, "", (machine / "C").string(), "/src/assets", "../share/games/korvel"),
            (machine / "C").string());
}

class AssetPathTest : public FilesTest {};

TEST_F(AssetPathTest, PathsAreBuiltUnderTheRoot) {
  EXPECT_EQ(fs::path(pjoin("lang", "en.lng")), root / "lang/en.lng");
  EXPECT_EQ(fs::path(pjoin("Sounds")), root / "Sounds");
  EXPECT_EQ(fs::path(pjoin(ROOT, "Menu", "pl", "main.mnu")), root / "Menu/pl/main.mnu");
}

TEST_F(AssetPathTest, LanguagesAreTheLngEntriesInTheirOwnCase) {
  EXPECT_TRUE(available_languages().empty()) << "no lang folder";
  root.write("lang/en.lng", "");
  root.write("lang/PL.lng", "");
  root.write("lang/notes.txt", "");
  root.write("lang/en.lng.bak", "");
  root.write("lang/.lng", "");
  EXPECT_EQ(available_languages(), (std::vector<std::string>{"PL", "en"}));
}

}  // namespace
