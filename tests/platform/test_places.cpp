// Where the game's own files go: beside the executable where its folder can be written, else the
// player's own folders, which keep the settings once they hold them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "platform/fileio.h"
#include "platform/os.h"
#include "platform/os_recording.h"
#include "platform/places.h"

using namespace korvel;
namespace fs = std::filesystem;

namespace {

TEST(Places, TheSettingsFolderIsChosenByWhatCanBeWrittenAndWhatIsAlreadyThere) {
  struct Case {
    bool game_writable;
    const char* user;  // the per-user folder; "" when the system has none
    bool user_file;    // it already holds config.dat
    const char* chosen;
  };
  const Case cases[] = {
      {true, "U", false, "G"},                            // today's place
      {false, "U", false, "U"},                           // Program Files: the player's own folder
      {true, "U", true, "U"},                             // the file was put there before: it stays the one in use
      {false, "U", true, "U"},  {false, "", false, "G"},  // nowhere else to go
      {true, "", false, "G"},
  };
  // A config.dat in the user folder decides first, even over a writable game folder. Otherwise a
  // writable game folder wins, then the user folder, and an empty user folder name leads back to
  // "G".
  for (const Case& c : cases) {
    EXPECT_EQ(places::choose_settings_folder("G", c.game_writable, c.user, c.user_file), c.chosen)
        << "writable " << c.game_writable << " user '" << c.user << "' file " << c.user_file;
  }
}

TEST(Places, LogsAndDownloadsGoWhereTheyCanBeWritten) {
  EXPECT_EQ(places::choose_writable_folder("G", true, "L"), "G");
  EXPECT_EQ(places::choose_writable_folder("G", false, "L"), "L");
  // With no other folder to name, the game's folder is returned although it cannot be written, so
  // a caller must still expect a failed write.
  EXPECT_EQ(places::choose_writable_folder("G", false, ""), "G");
}

// Real folders under the system's temporary directory, with a recording Os that tells the game
// where they are. Each test installs sys through ScopedOs once its fields are set.
class PlacesOnTheSystem : public ::testing::Test {
 protected:
  fs::path base, game, roaming, local;
  os::RecordingOs sys;

  void SetUp() override {
    std::mt19937_64 rng{std::random_device{}()};
    // The random number keeps runs at the same time out of each other's folders.
    base = fs::temp_directory_path() / ("korvel-places-" + std::to_string(rng()));
    // The space and the "ł" put the UTF-8 path conversions to work in each of these tests.
    game = base / path_of_utf8("Gry Michała");
    roaming = base / "Roaming" / "Korvel";  // not made: the game makes it when it first saves
    local = base / "Local" / "Korvel";
    fs::create_directories(game);
    sys.windows = true;
    sys.executable = utf8_of_path(game / "korvel.exe");
    sys.roaming_folder = utf8_of_path(roaming);
    sys.local_folder = utf8_of_path(local);
  }
  void TearDown() override {
    std::error_code ec;
    // With an error code a failed removal does not throw out of the teardown.
    fs::remove_all(base, ec);
  }
};

TEST_F(PlacesOnTheSystem, AWritableGameFolderKeepsEverythingBesideTheGame) {
  os::ScopedOs use{sys};
  EXPECT_TRUE(os::folder_writable(utf8_of_path(game)));
  EXPECT_EQ(path_of_utf8(places::settings_folder(true, "cwd")), game);
  EXPECT_EQ(path_of_utf8(places::log_folder(true, "cwd")), game);
  EXPECT_EQ(path_of_utf8(places::download_folder()), local) << "downloads never go into the game's folder";
  // Finding out whether a folder can be written must leave nothing behind in it.
  EXPECT_EQ(std::distance(fs::directory_iterator(game), fs::directory_iterator()), 0) << "the test file is gone";
}

TEST_F(PlacesOnTheSystem, AGameFolderThatCannotBeWrittenSendsThemToThePlayersFolders) {
  // The refusal is set in the recording Os; the test does not change the folder's permissions on
  // disk.
  sys.read_only = {utf8_of_path(game)};
  os::ScopedOs use{sys};
  EXPECT_EQ(path_of_utf8(places::settings_folder(true, "cwd")), roaming);
  EXPECT_EQ(path_of_utf8(places::log_folder(true, "cwd")), local);
}

TEST_F(PlacesOnTheSystem, SettingsAlreadyInThePlayersFolderStayThere) {
  fs::create_directories(roaming);
  // The game's folder is still writable here, so this file alone moves the choice to the roaming
  // folder.
  std::ofstream(roaming / "config.dat") << "x";
  os::ScopedOs use{sys};
  EXPECT_EQ(path_of_utf8(places::settings_folder(true, "cwd")), roaming);
}

TEST_F(PlacesOnTheSystem, ADevelopmentRunAndASystemWithoutUserFoldersKeepTheirOwnPlaces) {
  sys.read_only = {utf8_of_path(game)};
  {
    os::ScopedOs use{sys};
    // False as the first argument returns the given folder as it is, without weighing the others.
    EXPECT_EQ(places::settings_folder(false, "cwd"), "cwd");
    EXPECT_EQ(places::log_folder(false, "cwd"), "cwd");
  }
  sys.roaming_folder.clear();
  sys.local_folder.clear();
  os::ScopedOs use{sys};
  EXPECT_EQ(path_of_utf8(places::settings_folder(true, "cwd")), game) << "nowhere else to put them";
  // The fallbacks differ: without user folders the log goes to the given folder, while settings
  // and downloads go beside the game.
  EXPECT_EQ(places::log_folder(true, "cwd"), "cwd");
  EXPECT_EQ(path_of_utf8(places::download_folder()), game);
}

TEST_F(PlacesOnTheSystem, AFolderThatIsNotThereCannotBeWritten) {
  EXPECT_FALSE(os::get().folder_writable(utf8_of_path(base / "missing")));
  // An empty name is how a missing user folder is given, so it has to count as not writable.
  EXPECT_FALSE(os::get().folder_writable(""));
}

}  // namespace
