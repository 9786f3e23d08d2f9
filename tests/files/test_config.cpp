/*
 * Checks the settings file from its JSON body through sealing, loading and migration to the folder
 * it is kept in. Most tests work on the global CFG and on config.dat in a scratch working folder:
 * they seal a chosen body or run a real save, then load into fresh defaults and compare. Saves run
 * on a background worker, so a test must wait for it before it looks at the disk. The table tests
 * on the body need no file and fill a Settings of their own. CFG, the working folder and the
 * environment belong to the whole process, so these tests cannot share one process in parallel.
 */
#include "files/config.h"

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <csignal>
#include <cstdlib>
#include <optional>
#include <random>

#include "files/files_fixture.h"
#include "files/settings.h"
#include "game/state.h"
#include "korvel_build.h"
#include "platform/os.h"
#include "platform/os_recording.h"
#include "support/win_env.h"

using namespace korvel;

namespace {

// Compares member by member and exactly, so "PL" and "pl" differ. A setting that is not listed
// here can go wrong without the tests built on this noticing.
bool same(const Settings& a, const Settings& b) {
  return a.Config_MusicVolume == b.Config_MusicVolume && a.Config_IntroVolume == b.Config_IntroVolume &&
         a.Config_MasterVolume == b.Config_MasterVolume && a.config_Language == b.config_Language &&
         a.PreferredAudioDevice == b.PreferredAudioDevice && a.ip == b.ip && a.port == b.port;
}

// A fixed nonce makes write_body give the same file for the same body and key; real saves draw a
// fresh one.
const ConfigNonce kNonce{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

class ConfigTest : public FilesTest {
 protected:
  void SetUp() override {
    FilesTest::SetUp();
    // A language code is taken from a settings file only if it is among the available languages,
    // so "pl" needs its entry here. The content plays no part in that.
    root.write("lang/en.lng", "x");
    root.write("lang/pl.lng", "x");
  }
  fs::path cfg() const { return work / "config.dat"; }
  // A settings file holding exactly this body, sealed with the game's current key.
  void write_body(const std::string& body, const ConfigKey& key = _cfg_key_v2()) {
    // A failed ASSERT leaves only this helper, not the test that called it.
    auto file = seal_config(body, key, kNonce);
    ASSERT_TRUE(file);
    work.write("config.dat", *file);
  }
  // Tries the current key alone, so a body coming back also shows which key sealed the file. Empty
  // when the file does not open.
  std::optional<std::string> body_on_disk() const { return open_config(slurp(cfg()), {_cfg_key_v2()}); }
  // A save, written by the background saver before this returns.
  void save_and_wait() {
    // save_config only hands the settings to the saver; without the wait the file could still be
    // missing or old.
    save_config();
    ASSERT_TRUE(finish_config_saves(std::chrono::seconds(20)));
  }
  Settings loaded() {
    // Starting from defaults keeps values of an earlier load out, so a member the file lacks or a
    // rejected file shows up as the default.
    CFG = Settings{};
    load_config();
    return CFG;
  }
};

// Each member differs from its default, so none can pass a round trip by being skipped. The values
// also cover a volume of zero, a language in capitals, and a device name with quotes and letters
// outside ASCII.
Settings custom() {
  Settings s;
  s.Config_MusicVolume = 7.5;
  s.Config_IntroVolume = 0.0;
  s.Config_MasterVolume = 35;
  s.config_Language = "PL";
  s.PreferredAudioDevice = "Głośniki \"USB\"";
  s.ip = "192.168.1.20";
  s.port = 40000;
  return s;
}

TEST(ConfigBody, DefaultsGiveTheCompactForm) {
  // The text is compared whole, so member order and spacing count too. The two volumes print as
  // 5.0 although they are whole, while master_volume is an integer.
  EXPECT_EQ(config_body(Settings{}),
            R"({"v":2,"music_volume":5.0,"host":"127.0.0.1","port":3214,"lang":"en","intro_volume":5.0,)"
            R"("master_volume":100,"audio_device":""})");
}

TEST(ConfigBody, IsAsciiWithEscapesAndVolumesKeepTheirPoint) {
  EXPECT_EQ(config_body(custom()),
            R"({"v":2,"music_volume":7.5,"host":"192.168.1.20","port":40000,"lang":"pl","intro_volume":0.0,)"
            R"("master_volume":35,"audio_device":"G\u0142o\u015bniki \"USB\""})");
  // The byte FF is not valid UTF-8 and turns into the replacement character fffd. U+1F50A does not
  // fit in 16 bits and is written as a surrogate pair: less 10000 it is F50A, whose upper bits
  // give d83d and lower ten bits dd0a.
  Settings s;
  s.PreferredAudioDevice = "bad \xFF byte, \U0001F50A";
  EXPECT_NE(config_body(s).find(R"("audio_device":"bad \ufffd byte, \ud83d\udd0a")"), std::string::npos);
}

TEST_F(ConfigTest, ASaveReadsBackEqual) {
  CFG = custom();
  save_and_wait();
  const std::string file = slurp(cfg());
  const std::string body = config_body(custom());
  // Sealing adds 51 bytes: 3 of magic, 16 of nonce and 32 of MAC.
  ASSERT_EQ(file.size(), 51 + body.size());
  EXPECT_EQ(file.substr(0, 3), "ZT1");
  EXPECT_EQ(body_on_disk(), body) << "the body before enciphering";
  EXPECT_EQ(file.find("192.168"), std::string::npos) << "enciphered";

  Settings expect = custom();
  expect.config_Language = "pl";  // stored in lower case
  EXPECT_TRUE(same(loaded(), expect));
  // Also shows that the save left no temporary file beside the real one.
  EXPECT_EQ(entries(work.path()), (std::vector<std::string>{"config.dat"}));
}

TEST_F(ConfigTest, TwoSavesDifferAndBothLoad) {
  CFG = custom();
  save_and_wait();
  const std::string first = slurp(cfg());
  save_and_wait();
  const std::string second = slurp(cfg());
  // The nonce sits right after the three bytes of magic.
  EXPECT_NE(first.substr(3, 16), second.substr(3, 16)) << "a fresh nonce";
  EXPECT_NE(first, second);
  EXPECT_EQ(loaded().port, 40000);
  // Putting the first file back shows that each file opens by the nonce it carries, not by the one
  // used last.
  work.write("config.dat", first);
  EXPECT_EQ(loaded().port, 40000);
}

TEST_F(ConfigTest, FlippingAnySingleByteLoadsTheDefaults) {
  write_body(R"({"port":4000,"master_volume":20})");
  const std::string good = slurp(cfg());
  // The untouched file must load first; otherwise the loop would pass even if nothing could ever
  // be opened.
  ASSERT_EQ(loaded().port, 4000);
  // The body has 32 bytes, so the file has 83 and the loop runs through magic, nonce, enciphered
  // body and MAC. Flipping the lowest and then the highest bit of each byte makes 166 loads, and
  // all must give the defaults.
  for (std::size_t i = 0; i < good.size(); ++i) {
    for (int bit : {0x01, 0x80}) {
      std::string bad = good;
      bad[i] = static_cast<char>(bad[i] ^ bit);
      work.write("config.dat", bad);
      ASSERT_TRUE(same(loaded(), Settings{})) << "byte " << i << " bit " << int(bit);
    }
  }
}

struct BadFileCase {
  const char* name;
  std::string bytes;
};

// Makes gtest print the case name in place of the raw bytes, which may be a megabyte long.
void PrintTo(const BadFileCase& c, std::ostream* os) { *os << c.name; }

// ConfigTest already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class BadConfigFileTest : public ConfigTest, public ::testing::WithParamInterface<BadFileCase> {};

TEST_P(BadConfigFileTest, LoadsTheDefaults) {
  work.write("config.dat", GetParam().bytes);
  CFG = Settings{};
  EXPECT_NO_THROW(load_config());
  EXPECT_TRUE(same(CFG, Settings{}));
}

// The fixed seed gives the same bytes on each run, so a failing case can be repeated.
std::string garbage(std::size_t n) {
  std::mt19937 rng(7);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(rng());
  return s;
}

// FiftyBytes is 3 + 47, one byte short of the 51 that a sealed empty body takes. PlainJson would
// be a readable body but has no seal. Oversized goes 13 bytes past one MiB.
INSTANTIATE_TEST_SUITE_P(Table, BadConfigFileTest,
                         ::testing::Values(BadFileCase{"Empty", ""}, BadFileCase{"OnlyMagic", "ZT1"},
                                           BadFileCase{"FiftyBytes", "ZT1" + std::string(47, 'x')},
                                           BadFileCase{"ForeignMagic", "ZT2" + garbage(120)},
                                           BadFileCase{"Garbage", garbage(4096)},
                                           BadFileCase{"PlainJson", R"({"v":2,"music_volume":1.0,"port":9})"},
                                           BadFileCase{"Oversized", "ZT1" + std::string((1u << 20) + 10, 'x')}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(ConfigTest, TruncatedOrTamperedSaveLoadsTheDefaults) {
  CFG = custom();
  save_and_wait();
  const std::string good = slurp(cfg());
  // The MAC is the last 32 bytes of the file, so a byte missing or added at the end shifts what is
  // read as the MAC.
  work.write("config.dat", good.substr(0, good.size() - 1));
  EXPECT_TRUE(same(loaded(), Settings{}));
  work.write("config.dat", good + "x");
  EXPECT_TRUE(same(loaded(), Settings{}));
}

TEST_F(ConfigTest, The51ByteFileWithAValidMacIsRejected) {
  // Sealing an empty body gives the smallest file whose MAC is right. It is still turned down,
  // because there is no JSON in it.
  write_body("");
  ASSERT_EQ(fs::file_size(cfg()), 51u);
  EXPECT_TRUE(same(loaded(), Settings{}));
}

// A file of 17 KiB whose MAC is right under the game's key: were it opened, its keystream would cost
// hundreds of key stretchings (one per 32 bytes). It is ignored before any.
TEST_F(ConfigTest, AFileOver16KiBIsIgnoredBeforeAnyKeyStretching) {
  const ConfigKey key = _cfg_key_v2();
  // The part under the MAC is the nonce followed by enciphered bytes, here random. It fills up to
  // 17 * 1024 - 3 - 32 = 17373 bytes, of which 17357 come after the nonce: at 32 bytes a step that
  // would be 543 key stretchings.
  std::string signed_part(kNonce.begin(), kNonce.end());
  std::mt19937 rng(7);
  while (signed_part.size() < 17 * 1024 - 3 - 32) signed_part.push_back(static_cast<char>(rng()));
  unsigned char tag[32];
  unsigned int tag_len = 0;
  // The MAC covers the nonce and the enciphered bytes but not the magic, and is made with the
  // game's own key, so a wrong MAC cannot be why the file is refused.
  ASSERT_NE(HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
                 reinterpret_cast<const unsigned char*>(signed_part.data()), signed_part.size(), tag, &tag_len),
            nullptr);
  const std::string file = "ZT1" + signed_part + std::string(reinterpret_cast<char*>(tag), tag_len);
  ASSERT_EQ(file.size(), 17u * 1024u);
  work.write("config.dat", file);

  // The counter is a running total that other loads have raised already, so only the difference
  // around one load means anything.
  const uint64_t before = config_keystreams_derived();
  EXPECT_TRUE(same(loaded(), Settings{}));
  EXPECT_EQ(config_keystreams_derived(), before) << "no keystream was derived for the oversized file";

  // A file of the real size is opened as before, which derives its keystream once.
  write_body(R"({"port":5000})");
  // Taken after write_body, since sealing a file may derive a keystream as well; only the load is
  // to be measured.
  const uint64_t small_before = config_keystreams_derived();
  EXPECT_EQ(loaded().port, 5000);
  EXPECT_EQ(config_keystreams_derived(), small_before + 1);
}

TEST_F(ConfigTest, BodiesThatAreNotJsonObjectsAreRejected) {
  // In turn: no JSON at all, bytes that are not UTF-8, an array, and an object cut off before its
  // brace. All are sealed properly, so it is the body that gets them refused.
  for (const char* body : {"not json", "\xFF\xFE{}", "[1,2]", "{\"port\":4000"}) {
    write_body(body);
    EXPECT_TRUE(same(loaded(), Settings{})) << body;
  }
}

TEST_F(ConfigTest, TheOlderKeyStillOpensFilesOfThisVersion) {
  write_body(R"({"port":5000})", _cfg_key_v1());
  EXPECT_EQ(loaded().port, 5000);
  // The same body under another version text or a foreign key does not open, and the port falls
  // back to the default 3214.
  write_body(R"({"port":5000})", config_key(std::string(build::kConfigSecretV1) + "1.24"));
  EXPECT_EQ(loaded().port, 3214) << "the older key mixes in the version text";
  write_body(R"({"port":5000})", config_key("someone else's key"));
  EXPECT_EQ(loaded().port, 3214);
}

struct ApplyCase {
  const char* name;
  std::string body;
  // What the defaults should have become, including members the body must leave alone.
  Settings expected;
  // AppliedPreAudio means that neither master_volume nor audio_device was in the body. Being there
  // is enough: an audio_device of 5 is ignored as a value, yet the result is Applied.
  ApplyResult result;
};

void PrintTo(const ApplyCase& c, std::ostream* os) { *os << c.name; }

class ApplyTest : public ::testing::TestWithParam<ApplyCase> {};

TEST_P(ApplyTest, AppliesTheMembers) {
  Settings s;
  // The languages come from the caller, so no lang folder is needed here; "de" is refused because
  // this list lacks it.
  const auto result = apply_config_body(GetParam().body, s, [] { return std::vector<std::string>{"en", "pl"}; });
  EXPECT_EQ(result, GetParam().result);
  const Settings& e = GetParam().expected;
  EXPECT_EQ(s.Config_MusicVolume, e.Config_MusicVolume);
  EXPECT_EQ(s.Config_IntroVolume, e.Config_IntroVolume);
  EXPECT_EQ(s.Config_MasterVolume, e.Config_MasterVolume);
  EXPECT_EQ(s.config_Language, e.config_Language);
  EXPECT_EQ(s.PreferredAudioDevice, e.PreferredAudioDevice);
  EXPECT_EQ(s.ip, e.ip);
  EXPECT_EQ(s.port, e.port);
}

// Gives the defaults with a few members changed, so that a table row states only what its body
// should alter.
template <typename F>
Settings with(F f) {
  Settings s;
  f(s);
  return s;
}

const auto kApplied = ApplyResult::Applied;
const auto kPreAudio = ApplyResult::AppliedPreAudio;

// Out-of-range volumes are clamped, while a port out of range leaves the default. In the row that
// ends the load, music_volume is kept and the members after the bad intro_volume are not. The host
// is not applied either, although it stands first in the text: members are taken in a fixed order,
// not in that of the file.
INSTANTIATE_TEST_SUITE_P(
    Table, ApplyTest,
    ::testing::Values(
        ApplyCase{"MusicAboveTen", R"({"music_volume":12.5,"master_volume":100})",
                  with([](Settings& s) { s.Config_MusicVolume = 10.0; }), kApplied},
        ApplyCase{"IntroBelowZeroAndAsText", R"({"intro_volume":-1,"music_volume":" 2.5 ","audio_device":""})",
                  with([](Settings& s) {
                    // The volume of -1 is raised to zero, and a number given as text is read with
                    // the blanks around it dropped.
                    s.Config_IntroVolume = 0.0;
                    s.Config_MusicVolume = 2.5;
                  }),
                  kApplied},
        ApplyCase{"MasterBelowZero", R"({"master_volume":-3})", with([](Settings& s) { s.Config_MasterVolume = 0; }),
                  kApplied},
        ApplyCase{"MasterFractionCutAndHuge", R"({"master_volume":42.9,"intro_volume":"1e400"})", with([](Settings& s) {
                    // The fraction is cut, not rounded, so 42.9 gives 42. The text 1e400 is beyond
                    // what a double holds and ends at the upper limit of 10.
                    s.Config_MasterVolume = 42;
                    s.Config_IntroVolume = 10.0;
                  }),
                  kApplied},
        ApplyCase{"MasterNotANumberIgnored", R"({"master_volume":"loud","audio_device":" Speakers "})",
                  with([](Settings& s) { s.PreferredAudioDevice = "Speakers"; }), kApplied},
        ApplyCase{"PortZero", R"({"port":0})", Settings{}, kPreAudio},
        ApplyCase{"PortAboveRange", R"({"port":70000})", Settings{}, kPreAudio},
        ApplyCase{"PortEdgesAndText", R"({"port":"65535"})", with([](Settings& s) { s.port = 65535; }), kPreAudio},
        ApplyCase{"PortNotAWholeNumber", R"({"port":"12.5"})", Settings{}, kPreAudio},
        ApplyCase{"LangInCapitals", R"({"lang":"PL"})", with([](Settings& s) { s.config_Language = "pl"; }), kPreAudio},
        ApplyCase{"LangWithoutAFile", R"({"lang":"de"})", Settings{}, kPreAudio},
        ApplyCase{"BlankDeviceIsTheDefault", R"({"audio_device":"   "})", Settings{}, kApplied},
        ApplyCase{"DeviceThatIsNotTextIgnored", R"({"audio_device":5})", Settings{}, kApplied},
        ApplyCase{"HostAsText", R"({"host":"example.org","v":99})", with([](Settings& s) { s.ip = "example.org"; }),
                  kPreAudio},
        ApplyCase{"HostAsIPv6Literal", R"({"host":"2001:db8::5"})", with([](Settings& s) { s.ip = "2001:db8::5"; }),
                  kPreAudio},
        // Only a string is an address or a language code; any other type leaves the default.
        ApplyCase{"HostAndLangAsNumbers", R"({"host":3214,"lang":1,"port":4000})",
                  with([](Settings& s) { s.port = 4000; }), kPreAudio},
        ApplyCase{"HostAndLangAsOtherTypes", R"({"host":{"ip":"10.0.0.1"},"lang":["pl"],"master_volume":7})",
                  with([](Settings& s) { s.Config_MasterVolume = 7; }), kApplied},
        ApplyCase{"HostAndLangAsNullAndTrue", R"({"host":null,"lang":true,"audio_device":"USB"})",
                  with([](Settings& s) { s.PreferredAudioDevice = "USB"; }), kApplied},
        ApplyCase{"VolumeThatIsNotANumberEndsTheLoad",
                  R"({"host":"10.0.0.1","intro_volume":[1],"music_volume":3.0,"port":5000,"master_volume":1})",
                  with([](Settings& s) { s.Config_MusicVolume = 3.0; }), ApplyResult::Stopped},
        ApplyCase{"NotAnObject", R"([{"port":5000}])", Settings{}, ApplyResult::Rejected}),
    [](const auto& p) { return std::string(p.param.name); });

// ---- the older plain file ----

TEST_F(ConfigTest, AnOldFileTakesTheAudioSettingsFromConfigJsonAndSavesAtOnce) {
  // This body has no audio members, which is what makes the loader turn to config.json. The master
  // volume of 40 found there is a change, so the load itself starts a save.
  write_body(R"({"v":1,"music_volume":6.0,"port":4000})");
  work.write("config.json", R"({"master_volume":40,"audio_device":"  "})");
  const Settings s = loaded();
  ASSERT_TRUE(finish_config_saves(std::chrono::seconds(20))) << "the new file is written in the background";
  EXPECT_EQ(s.Config_MasterVolume, 40);
  EXPECT_EQ(s.port, 4000);
  EXPECT_FALSE(fs::exists(work / "config.json"));
  // The old body had three members. The new one must equal the full body of the loaded settings,
  // written under the current key.
  EXPECT_EQ(body_on_disk(), config_body(s)) << "the new file holds every member";
}

// A config.json that cannot be parsed is neither used nor deleted. One that parses but is not an
// object is deleted, as the last row of LegacyRules shows.
TEST_F(ConfigTest, AConfigJsonThatIsNotJsonIsLeftAlone) {
  write_body(R"({"port":4000})");
  const std::string before = slurp(cfg());
  work.write("config.json", "{master_volume: 40");
  EXPECT_EQ(loaded().Config_MasterVolume, 100);
  EXPECT_TRUE(fs::exists(work / "config.json"));
  EXPECT_EQ(slurp(cfg()), before) << "nothing changed, nothing saved";
}

TEST_F(ConfigTest, AnUnchangedMigrationDeletesTheOldFileWithoutSaving) {
  write_body(R"({"port":4000})");
  const std::string before = slurp(cfg());
  // The volume of 100.9 is cut to 100 and the empty name means the default device, so both match
  // what is set already. The old file has then served its purpose and goes, but no save is
  // started.
  work.write("config.json", R"({"master_volume":100.9,"audio_device":""})");
  EXPECT_EQ(loaded().Config_MasterVolume, 100);
  EXPECT_FALSE(fs::exists(work / "config.json"));
  EXPECT_EQ(slurp(cfg()), before);
}

TEST_F(ConfigTest, ConfigJsonIsReadOnlyBesideAnOldConfigDat) {
  work.write("config.json", R"({"master_volume":40})");
  EXPECT_EQ(loaded().Config_MasterVolume, 100) << "no config.dat";
  // The audio_device member alone, even when empty, marks the file as having audio settings, so
  // config.json is neither read nor removed.
  write_body(R"({"port":4000,"audio_device":""})");
  EXPECT_EQ(loaded().Config_MasterVolume, 100) << "config.dat already has the audio settings";
  EXPECT_TRUE(fs::exists(work / "config.json"));
}

TEST_F(ConfigTest, LegacyRules) {
  struct Case {
    std::string json;
    // No value means the default device. It is set before each row, to tell a device that was
    // cleared from one that was never chosen.
    std::optional<std::string> device_before, device_after;
    int master_after;
    bool changed;
  };
  const auto none = std::nullopt;
  // A blank-trimmed name is taken and an empty one clears the device. Values of the wrong type are
  // ignored, and the text "40" counts as one, though config.dat accepts text for music_volume and
  // port. A volume of -5 becomes 0; 1e300 leaves 100, which is no change.
  for (const Case& c :
       {Case{R"({"audio_device":" USB "})", none, "USB", 100, true},
        Case{R"({"audio_device":""})", "USB", none, 100, true}, Case{R"({"audio_device":""})", none, none, 100, false},
        Case{R"({"audio_device":7,"master_volume":"40"})", "USB", "USB", 100, false},
        Case{R"({"master_volume":-5})", none, none, 0, true},
        Case{R"({"master_volume":1e300})", none, none, 100, false},
        Case{R"({"master_volume":true})", none, none, 100, false}, Case{R"("just text")", none, none, 100, false}}) {
    // The rows share CFG and the folder, so each has to start from defaults and write its own
    // file.
    CFG = Settings{};
    CFG.PreferredAudioDevice = c.device_before;
    work.write("config.json", c.json);
    EXPECT_EQ(_load_legacy_audio_prefs(), c.changed) << c.json;
    EXPECT_EQ(CFG.PreferredAudioDevice, c.device_after) << c.json;
    EXPECT_EQ(CFG.Config_MasterVolume, c.master_after) << c.json;
    EXPECT_FALSE(fs::exists(work / "config.json")) << c.json;
  }
  // The last row's file was deleted by the call that read it, so this call finds none and reports
  // no change.
  EXPECT_FALSE(_load_legacy_audio_prefs()) << "no file";
}

// ---- failed saves ----

TEST_F(ConfigTest, ASaveThatCannotBeWrittenKeepsTheSettingsInMemory) {
  work.mkdir("config.dat");  // the name is taken by a folder
  CFG = custom();
  EXPECT_NO_THROW(save_config());
  // True means only that the saver has finished, not that it succeeded; the failure shows in
  // last_failed.
  ASSERT_TRUE(finish_config_saves(std::chrono::seconds(20)));
  EXPECT_TRUE(config_save_counts().last_failed);
  EXPECT_TRUE(same(CFG, custom()));
  EXPECT_TRUE(fs::is_directory(cfg()));
  EXPECT_EQ(entries(work.path()), (std::vector<std::string>{"config.dat"})) << "no stray file";
}

// Left out of the Windows build: the full disk is a child process under a POSIX file-size limit (fork, setrlimit).
#ifndef _WIN32
TEST_F(ConfigTest, ASaveBrokenOffKeepsThePreviousFile) {
  CFG = custom();
  save_and_wait();
  const std::string before = slurp(cfg());

  // A child process whose writes stop after 60 bytes, as on a full disk.
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  // The child leaves through _exit, which skips destructors; otherwise it would delete the scratch
  // folders its parent still uses. Its exit code is 0 when write_config reported failure, the
  // outcome wanted here.
  if (pid == 0) {
    // Going over the limit raises this signal, which would end the child. Ignored, it lets the
    // write fail with an error that the writer can handle.
    std::signal(SIGXFSZ, SIG_IGN);
    // Both the soft and the hard limit are 60 bytes. The 51 bytes of sealing and the body need
    // more, so the write breaks off partway.
    rlimit lim{60, 60};
    setrlimit(RLIMIT_FSIZE, &lim);
    // A changed port makes the child's settings differ from the saved ones, so a file that was
    // replaced after all would load as 1 and not 40000.
    CFG.port = 1;
    // The writer itself, as the saver's worker runs it: a forked child has no worker thread.
    _exit(write_config(config_snapshot()) ? 1 : 0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // A child ended by a signal fails here too, since WIFEXITED is false for it.
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the save never fails, and says it did not write";

  EXPECT_EQ(slurp(cfg()), before);
  EXPECT_EQ(loaded().port, 40000);
  EXPECT_EQ(entries(work.path()), (std::vector<std::string>{"config.dat"})) << "the partial file is gone";
}
#endif

TEST_F(ConfigTest, FileLivesBesideTheExecutableWhenPackaged) {
  // A development run goes by the current folder, which the fixture has set to work. Only paths
  // are compared here; nothing is written beside the test's executable.
  EXPECT_EQ(fs::path(_cfg_path(build::Kind::development)), work / "config.dat");
  EXPECT_EQ(fs::path(_legacy_audio_cfg_path(build::Kind::development)), work / "config.json");
  EXPECT_EQ(fs::path(_cfg_path(build::Kind::portable)), fs::path(os::executable_path()).parent_path() / "config.dat");
  EXPECT_EQ(fs::path(_legacy_audio_cfg_path(build::Kind::portable)),
            fs::path(os::executable_path()).parent_path() / "config.json");
}

// The Linux package is installed where the player cannot write: its settings live in the player's home.
class LinuxPackageConfigTest : public ConfigTest {
 protected:
  TempFolder home;
  // Empty when the variable was not set, so that restore removes it again instead of leaving it
  // set to nothing.
  std::optional<std::string> old_home, old_xdg;

  static std::optional<std::string> env(const char* name) {
    // The value is copied at once, because a later setenv may change or free what getenv points
    // to.
    const char* v = std::getenv(name);
    return v ? std::optional<std::string>(v) : std::nullopt;
  }
  static void restore(const char* name, const std::optional<std::string>& v) {
    if (v)
      setenv(name, v->c_str(), 1);
    else
      unsetenv(name);
  }
  void SetUp() override {
    ConfigTest::SetUp();
    old_home = env("HOME");
    old_xdg = env("XDG_CONFIG_HOME");
    setenv("HOME", home.path().string().c_str(), 1);
    // A value from the developer's own session would otherwise decide the path in place of HOME.
    unsetenv("XDG_CONFIG_HOME");
  }
  void TearDown() override {
    restore("HOME", old_home);
    restore("XDG_CONFIG_HOME", old_xdg);
    ConfigTest::TearDown();
  }
};

TEST_F(LinuxPackageConfigTest, FileLivesInThePlayersConfigFolder) {
  EXPECT_EQ(fs::path(_cfg_path(build::Kind::linux_package)), home / ".config/korvel/config.dat");
  EXPECT_EQ(fs::path(_legacy_audio_cfg_path(build::Kind::linux_package)), home / ".config/korvel/config.json");
  const std::string xdg = (home / "elsewhere").string();
  // The path is worked out from the environment at each call, so the new value counts at once.
  setenv("XDG_CONFIG_HOME", xdg.c_str(), 1);
  EXPECT_EQ(fs::path(_cfg_path(build::Kind::linux_package)), home / "elsewhere/korvel/config.dat");
  setenv("XDG_CONFIG_HOME", "relative/cfg", 1);
  EXPECT_EQ(fs::path(_cfg_path(build::Kind::linux_package)), home / ".config/korvel/config.dat")
      << "a relative XDG_CONFIG_HOME is ignored";
}

TEST_F(LinuxPackageConfigTest, TheFirstSaveMakesThePlayersFolderAndTheNextRunReadsIt) {
  CFG.port = 40001;
  CFG.config_Language = "pl";
  const std::string path = _cfg_path(build::Kind::linux_package);
  // Neither folder exists yet, so the permissions checked below are those the save gave them.
  ASSERT_FALSE(fs::exists(home / ".config"));
  // Calls the writer directly with the package's path in the snapshot, so it runs on this thread
  // and there is no saver to wait for.
  ASSERT_TRUE(write_config(ConfigSnapshot{CFG, path}));
  EXPECT_TRUE(fs::is_regular_file(path));
#ifndef _WIN32
  // Made for the player alone, as the XDG rules ask of a folder they create.
  for (const char* made : {".config", ".config/korvel"})
    EXPECT_EQ(fs::status(home / made).permissions() & fs::perms::all, fs::perms::owner_all) << made;
#endif
  EXPECT_EQ(entries(work.path()), std::vector<std::string>{}) << "nothing is written where the game was started";
  auto body = open_config(slurp(path), {_cfg_key_v2(), _cfg_key_v1()});
  ASSERT_TRUE(body);
  // Starts from defaults, so the port 40001 and the language "pl" can only have come from the
  // file.
  Settings back;
  apply_config_body(*body, back, [] { return std::vector<std::string>{"en", "pl"}; });
  EXPECT_EQ(back.port, 40001);
  EXPECT_EQ(back.config_Language, "pl");
}

// The packaged game in a folder it cannot write (Program Files): the settings go to the player's own
// folder, and settings copied along with the game are read from beside it until the first save.
TEST_F(ConfigTest, AGameFolderThatCannotBeWrittenKeepsTheSettingsInThePlayersFolder) {
  const fs::path game = work / "Program Files" / "Korvel";
  const fs::path roaming = work / "AppData" / "Roaming" / "Korvel";
  fs::create_directories(game);
  // Must be declared before the ScopedOs that puts it in place, so that it is destroyed after it.
  os::RecordingOs sys;
  sys.windows = true;
  sys.executable = (game / "korvel.exe").string();
  sys.roaming_folder = roaming.string();
  sys.local_folder = (work / "AppData" / "Local" / "Korvel").string();
  // Only the replaced system layer reports this folder as read-only. On disk it stays writable,
  // which is how the test can put a config.dat there below.
  sys.read_only = {game.string()};
  os::ScopedOs use{sys};

  // _cfg_path tells where a save goes and _cfg_read_path where a load looks; the two part while
  // the only file lies in the folder that cannot be written.
  EXPECT_EQ(fs::path(_cfg_path(build::Kind::portable)), roaming / "config.dat");
  EXPECT_EQ(fs::path(_legacy_audio_cfg_path(build::Kind::portable)), roaming / "config.json");
  EXPECT_EQ(fs::path(_cfg_read_path(build::Kind::portable)), roaming / "config.dat") << "nothing anywhere yet";
  // The text is no valid settings file and need not be: the choice of path goes by which files
  // exist, not by what they hold.
  work.write("Program Files/Korvel/config.dat", "copied with the game");
  EXPECT_EQ(fs::path(_cfg_read_path(build::Kind::portable)), game / "config.dat") << "taken over from beside the game";
  work.write("AppData/Roaming/Korvel/config.dat", "saved since");
  EXPECT_EQ(fs::path(_cfg_read_path(build::Kind::portable)), roaming / "config.dat");
  // From here on the game folder counts as writable, yet the file already in the roaming folder
  // still decides.
  sys.read_only.clear();
  EXPECT_EQ(fs::path(_cfg_path(build::Kind::portable)), roaming / "config.dat")
      << "once there, the settings stay there";
  // With that file gone, whether the game folder can be written decides again, and saving and
  // loading both return to it.
  fs::remove(roaming / "config.dat");
  EXPECT_EQ(fs::path(_cfg_path(build::Kind::portable)), game / "config.dat")
      << "a writable folder keeps them beside the game";
  EXPECT_EQ(fs::path(_cfg_read_path(build::Kind::portable)), game / "config.dat");
  EXPECT_EQ(fs::path(_cfg_read_path(build::Kind::development)), work / "config.dat")
      << "a development run reads its working folder";
}

}  // namespace
