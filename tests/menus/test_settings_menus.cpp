/*
 * Drives the language menu and the sound device menu with queued key presses on simulated media,
 * then checks the spoken text, the settings and the saved file. Keys have to be queued before the
 * menu function is called, because it returns only once the menu has been left. The label lists
 * are tested apart, by calling audio_menu_entries directly.
 */
#include "files/config.h"
#include "files/lang.h"
#include "io/input.h"
#include "menus/menu_fixture.h"
#include "menus/settings_menus.h"

using namespace korvel;

namespace {

// ---- the sound device entries ----

struct EntriesCase {
  const char* name;
  std::vector<std::string> devices;
  // No current device means the system default is in use. A preferred device that is absent or
  // empty means the default is the saved choice.
  std::optional<std::string> current, preferred;
  bool polish;
  std::vector<std::string> labels;
};
void PrintTo(const EntriesCase& c, std::ostream* os) { *os << c.name; }

class AudioEntries : public ::testing::TestWithParam<EntriesCase> {};

TEST_P(AudioEntries, ReadAsThePlayerHearsThem) {
  const EntriesCase& c = GetParam();
  std::vector<std::string> labels;
  for (const AudioMenuEntry& e : audio_menu_entries(c.devices, c.current, c.preferred, c.polish))
    labels.push_back(e.label);
  EXPECT_EQ(labels, c.labels);
}

// With devices {A} and "Gone" both in use and saved, "Gone" is not in the list, so an extra entry
// with all three tags follows A.
INSTANTIATE_TEST_SUITE_P(
    Lists, AudioEntries,
    ::testing::Values(
        EntriesCase{"DefaultInUseNothingSaved",
                    {"A", "B"},
                    std::nullopt,
                    std::nullopt,
                    false,
                    {"System default device (current, saved)", "A", "B", "Refresh list", "Back"}},
        EntriesCase{"SwitchedToA",
                    {"A", "B"},
                    "A",
                    "A",
                    false,
                    {"System default device", "A (current, saved)", "B", "Refresh list", "Back"}},
        EntriesCase{"SavedDeviceGoneButStillInUse",
                    {"A"},
                    "Gone",
                    "Gone",
                    false,
                    {"System default device", "A", "Gone (current, saved, missing)", "Refresh list", "Back"}},
        EntriesCase{"SavedDeviceGoneDefaultInUse",
                    {"A"},
                    std::nullopt,
                    "Gone",
                    false,
                    {"System default device (current)", "A", "Gone (saved, missing)", "Refresh list", "Back"}},
        EntriesCase{"EmptyPreferenceMeansDefault",
                    {"A"},
                    "A",
                    "",
                    false,
                    {"System default device (saved)", "A (current)", "Refresh list", "Back"}},
        EntriesCase{"NoDevices",
                    {},
                    std::nullopt,
                    std::nullopt,
                    false,
                    {"System default device (current, saved)", "No devices reported by SDL2", "Refresh list", "Back"}},
        EntriesCase{"Polish",
                    {"Głośniki"},
                    "Głośniki",
                    std::nullopt,
                    true,
                    {"Domyślna karta systemowa (zapisany)", "Głośniki (aktywny)", "Odśwież listę", "Powrót"}}),
    [](const auto& p) { return std::string(p.param.name); });

// ---- the menus ----

class SettingsMenusTest : public MenuTest {
 protected:
  // Each file's one line ends up in L_Text[1] when the menu reads it, so an empty L_Text[1] shows
  // that none was read.
  void SetUp() override {
    MenuTest::SetUp();
    root.write("lang/en.lng", "Loading\n");
    root.write("lang/pl.lng", "Ładowanie\n");
  }
  // Once every save asked for is written.
  bool config_saved() const {
    // Without this wait the file could be looked for before a pending save has reached it.
    EXPECT_TRUE(finish_config_saves(std::chrono::seconds(20)));
    return fs::exists(work / "config.dat");
  }
};

TEST_F(SettingsMenusTest, PolishInterfaceListsPolishFirstAndSwitchesToEnglish) {
  CFG.config_Language = "pl";
  // Polish in use comes first, so one Down reaches English.
  keys({media::key::Down, media::key::Return});
  LanguageMenu();
  EXPECT_EQ(spoken(), (std::vector<std::string>{"Wybierz język", "English"}));
  EXPECT_EQ(CFG.config_Language, "en");
  EXPECT_EQ(L_Text[1], "Loading");
  EXPECT_TRUE(config_saved());
}

// The setting starts as "EN", so a lower-case "en" afterwards proves that the choice was carried
// out.
TEST_F(SettingsMenusTest, ChoosingTheLanguageInUseReadsAndSavesAllTheSame) {
  keys({media::key::Return});
  LanguageMenu();
  EXPECT_EQ(CFG.config_Language, "en");
  EXPECT_EQ(L_Text[1], "Loading");
  EXPECT_TRUE(config_saved());
}

TEST_F(SettingsMenusTest, BackAndEscapeChangeNothingAndSaveNothing) {
  // Up from the first entry wraps round to Back.
  keys({media::key::Up, media::key::Return});
  LanguageMenu();
  keys({media::key::Down, media::key::Escape});
  LanguageMenu();
  EXPECT_EQ(CFG.config_Language, "EN");
  EXPECT_EQ(L_Text[1], "");
  EXPECT_FALSE(config_saved());
}

TEST_F(SettingsMenusTest, AMissingLanguageFileEndsTheGameWithoutSaving) {
  fs::remove(root / "lang/pl.lng");
  keys({media::key::Down, media::key::Return});
  // Ending the game arrives here as a ProgramExit exception; FAIL is reached only if the menu
  // returns normally.
  try {
    LanguageMenu();
    FAIL() << "the game went on without its language file";
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.status, 0);
  }
  EXPECT_EQ(spoken().back(), "Language file not found!");
  EXPECT_FALSE(config_saved());
}

class AudioMenuTest : public SettingsMenusTest {
 protected:
  void SetUp() override {
    SettingsMenusTest::SetUp();
    sim.devices = {"A", "B"};
  }
};

TEST_F(AudioMenuTest, TheDefaultInUseIsAlreadyActive) {
  keys({media::key::Return}, 400);
  keys({media::key::Up, media::key::Return});
  // Opens from before the menu must not count, so the later number is compared with this one.
  const int opens = sim.open_attempts;
  AudioSettingsMenu();
  EXPECT_EQ(spoken(), (std::vector<std::string>{"Sound device", "This device is already active", "Back"}));
  EXPECT_EQ(sim.open_attempts, opens) << "the mixer was not touched";
}

// The position stays on A, so Up and then Down make both entries speak again with their new tags.
TEST_F(AudioMenuTest, SwitchingMovesTheTags) {
  keys({media::key::Down, media::key::Return}, 400);
  keys({media::key::Up, media::key::Down, media::key::Escape});
  AudioSettingsMenu();
  EXPECT_EQ(spoken(), (std::vector<std::string>{"Sound device", "A", "Active device: A", "System default device",
                                                "A (current, saved)"}));
  EXPECT_EQ(sim.mixer_device, std::optional<std::string>("A"));
  EXPECT_EQ(CFG.PreferredAudioDevice, std::optional<std::string>("A"));
}

// Going back up reads A without tags and the default with both, so neither the device in use nor
// the saved one has moved.
TEST_F(AudioMenuTest, ADeviceThatWillNotOpenIsReportedAndNothingChanges) {
  sim.failing_devices = {"B"};
  keys({media::key::Down, media::key::Down, media::key::Return}, 400);
  keys({media::key::Up, media::key::Up, media::key::Escape});
  AudioSettingsMenu();
  EXPECT_EQ(spoken(), (std::vector<std::string>{"Sound device", "A", "B", "Could not switch to B", "A",
                                                "System default device (current, saved)"}));
  EXPECT_FALSE(CFG.PreferredAudioDevice.has_value());
}

// The audio system reports a device plugged in after the menu first read the list.
class PluggingSim : public media::SimMedia {
 public:
  int listings = 0;
  // The count goes up before the comparison, so the first call gives two devices and later calls
  // three.
  std::vector<std::string> audio_devices() override {
    return ++listings == 1 ? std::vector<std::string>{"A", "B"} : std::vector<std::string>{"A", "USB", "B"};
  }
};

TEST_F(AudioMenuTest, RefreshShowsADevicePluggedInMeanwhileWhereTheSystemReportsIt) {
  PluggingSim plug;
  std::string err;
  plug.mix_open(media::MixerFormat{44100, 0x8010, 2}, 1024, nullptr, err);
  media::set(&plug);
  uint32_t t = 50;
  // Counting from 0, two Ups go from the default to Back (4) and Refresh list (3). After the
  // refresh position 3 is B, and three more Ups pass USB (2), A (1) and the default (0).
  for (media::Keycode k : {media::key::Up, media::key::Up, media::key::Return, media::key::Up, media::key::Up,
                           media::key::Up, media::key::Escape}) {
    plug.tap_at(t, k, 10);
    t += 100;
  }
  AudioSettingsMenu();
  // plug is local, so the global pointer must leave it before the test ends.
  media::set(&sim);
  // The position stays where it was (now on B, the list having grown above it); going up meets USB.
  EXPECT_EQ(plug.spoken(), (std::vector<std::string>{"Sound device", "Back", "Refresh list", "Device list refreshed",
                                                     "USB", "A", "System default device (current, saved)"}));
  EXPECT_EQ(plug.last_channel_of("Select.wav"), -1) << "refreshing clicks";
}

TEST_F(AudioMenuTest, WithoutDevicesTheInformationEntryIsSpokenOnReturn) {
  sim.devices.clear();
  keys({media::key::Down, media::key::Return, media::key::Escape});
  AudioSettingsMenu();
  EXPECT_EQ(spoken(),
            (std::vector<std::string>{"Sound device", "No devices reported by SDL2", "No devices reported by SDL2"}));
}

TEST_F(AudioMenuTest, EscapeWaitsOnlyForEscapeToComeUp) {
  sim.key_down_at(50, media::key::Return);  // held on from the main menu
  sim.key_up_at(5000, media::key::Return);
  sim.key_down_at(200, media::key::Escape);
  sim.key_up_at(600, media::key::Escape);
  AudioSettingsMenu();
  // Escape comes up at 600 ms and Return at 5000. Leaving before 1000 shows that the menu waited
  // for the first and not for the second.
  EXPECT_GE(sim.now(), 600u);
  EXPECT_LT(sim.now(), 1000u);
  EXPECT_FALSE(KeyboardPressed(media::key::Escape));
}

TEST_F(AudioMenuTest, BackWaitsUntilReturnAndEscapeAreBothUp) {
  keys({media::key::Up});
  // Up has wrapped to Back, which Return takes; the key stays down until 3000 ms, and the menu may
  // not return earlier.
  sim.key_down_at(t_, media::key::Return);
  sim.key_up_at(3000, media::key::Return);
  AudioSettingsMenu();
  EXPECT_GE(sim.now(), 3000u);
  EXPECT_FALSE(KeyboardPressed(media::key::Return)) << "the main menu does not see the same press";
}

}  // namespace
