// The options of Options, Speech and Sound in the settings file: kept across a restart, written after
// every member the previous release (1.25) knows so that it reads them all as before, and left out
// while at their defaults, so the file of a player who never changed them is the one 1.25 writes.
// The test config_compat (tools/config_compat.sh) builds 1.25's own reader and writer from the history and
// checks both directions end to end.
#include <string>

#include "files/config.h"
#include "files/files_fixture.h"
#include "files/settings.h"

using namespace korvel;

namespace {

// The body 1.25 writes for its own settings, byte for byte.
constexpr const char* k125Body =
    R"({"v":2,"music_volume":2.5,"host":"10.1.2.3","port":5555,"lang":"pl","intro_volume":9.0,)"
    R"("master_volume":64,"audio_device":"USB"})";

// A fixed nonce makes the sealed bytes the same on each run for the same body and key.
const ConfigNonce kNonce{9, 8, 7, 6, 5, 4, 3, 2, 1};

// Gives each test the two ends of the round trip: write_body seals a hand-made JSON body into
// config.dat without going through save_config, and loaded reads that file back through the real
// loader.
class ConfigOptionsTest : public FilesTest {
 protected:
  // The base SetUp comes first because root is then used to create files. The bodies here name
  // "pl" as the language, so a pl.lng stands in the language folder; its content plays no part.
  void SetUp() override {
    FilesTest::SetUp();
    root.write("lang/en.lng", "x");
    root.write("lang/pl.lng", "x");
  }
  // A failed ASSERT_TRUE returns from this helper only, not from the test that called it. The test
  // would then go on with whatever config.dat was there before, so read the first failure
  // reported.
  void write_body(const std::string& body) {
    auto file = seal_config(body, _cfg_key_v2(), kNonce);
    ASSERT_TRUE(file);
    work.write("config.dat", *file);
  }
  // CFG is global and is put back to its defaults before the load. Without that, a value from an
  // earlier save or table row could pass for one read from the file.
  Settings loaded() {
    CFG = Settings{};
    load_config();
    return CFG;
  }
};

// Serves both as the input of the writer and as the expected result after a load. The first seven
// values match k125Body; the other eight must each differ from their default, or the writer leaves
// the member out and the exact comparison of the body fails.
Settings every_option_changed() {
  Settings s;
  s.Config_MusicVolume = 2.5;
  s.Config_IntroVolume = 9.0;
  s.Config_MasterVolume = 64;
  s.config_Language = "pl";
  s.PreferredAudioDevice = "USB";
  s.ip = "10.1.2.3";
  s.port = 5555;
  s.speech_output = "title";
  s.speech_pacing = SpeechPacing::Faster;
  s.keys_cut_speech = false;
  s.voice_rate = -7;
  s.effects_volume = 30;
  s.crowd_volume = 0;
  s.announcer_volume = 90;
  s.stereo = StereoMode::Narrow;
  return s;
}

TEST(ConfigOptionsBody, TheOptionsFollowEveryMemberOf125AndOnlyWhenChanged) {
  const std::string with_options = config_body(every_option_changed());
  // Drops the closing brace of the old body, so the new members can be appended after "USB" and
  // the object closed again behind them.
  const std::string old_part = std::string(k125Body).substr(0, std::string(k125Body).size() - 1);
  EXPECT_EQ(with_options, old_part + R"(,"speech_output":"title","speech_pacing":"faster","keys_cut_speech":false,)"
                                     R"("voice_rate":-7,"effects_volume":30,"crowd_volume":0,)"
                                     R"("announcer_volume":90,"stereo":"narrow"})");
  // Only the eight newer options go back to their defaults. The seven older settings stay changed,
  // so the result must still equal k125Body in full.
  Settings at_defaults = every_option_changed();
  const Settings d;
  at_defaults.speech_output = d.speech_output;
  at_defaults.speech_pacing = d.speech_pacing;
  at_defaults.keys_cut_speech = d.keys_cut_speech;
  at_defaults.voice_rate = d.voice_rate;
  at_defaults.effects_volume = d.effects_volume;
  at_defaults.crowd_volume = d.crowd_volume;
  at_defaults.announcer_volume = d.announcer_volume;
  at_defaults.stereo = d.stereo;
  EXPECT_EQ(config_body(at_defaults), k125Body) << "untouched options: the file 1.25 writes";
}

TEST_F(ConfigOptionsTest, EveryOptionIsKeptAcrossARestart) {
  CFG = every_option_changed();
  save_config();
  // The write happens on a worker, so the file may not be there yet when save_config returns.
  // Loading before this wait could read nothing.
  ASSERT_TRUE(finish_config_saves(std::chrono::seconds(20)));
  const Settings s = loaded();
  const Settings want = every_option_changed();
  EXPECT_EQ(s.speech_output, want.speech_output);
  EXPECT_EQ(s.speech_pacing, want.speech_pacing);
  EXPECT_EQ(s.keys_cut_speech, want.keys_cut_speech);
  EXPECT_EQ(s.voice_rate, want.voice_rate);
  EXPECT_EQ(s.effects_volume, want.effects_volume);
  EXPECT_EQ(s.crowd_volume, want.crowd_volume);
  EXPECT_EQ(s.announcer_volume, want.announcer_volume);
  EXPECT_EQ(s.stereo, want.stereo);
  EXPECT_EQ(s.Config_MusicVolume, 2.5);
  EXPECT_EQ(s.port, 5555);
}

TEST_F(ConfigOptionsTest, AFileOf125IsReadWholeAndTheOptionsStayAtTheirDefaults) {
  write_body(k125Body);
  const Settings s = loaded();
  EXPECT_EQ(s.Config_MusicVolume, 2.5);
  EXPECT_EQ(s.Config_IntroVolume, 9.0);
  EXPECT_EQ(s.Config_MasterVolume, 64);
  EXPECT_EQ(s.config_Language, "pl");
  EXPECT_EQ(s.PreferredAudioDevice, "USB");
  EXPECT_EQ(s.ip, "10.1.2.3");
  EXPECT_EQ(s.port, 5555);
  const Settings d;
  EXPECT_EQ(s.speech_output, d.speech_output);
  EXPECT_EQ(s.speech_pacing, d.speech_pacing);
  EXPECT_EQ(s.keys_cut_speech, d.keys_cut_speech);
  EXPECT_EQ(s.voice_rate, d.voice_rate);
  EXPECT_EQ(s.effects_volume, d.effects_volume);
  EXPECT_EQ(s.crowd_volume, d.crowd_volume);
  EXPECT_EQ(s.announcer_volume, d.announcer_volume);
  EXPECT_EQ(s.stereo, d.stereo);
}

TEST_F(ConfigOptionsTest, OptionValuesOutOfRangeAreClampedAndOnesOfNoUseKeepTheirSetting) {
  // members is a piece of JSON without braces or a leading comma, since the loop puts it inside a
  // body. check is a plain function pointer, so the lambdas can't capture anything.
  struct Case {
    const char* members;
    void (*check)(const Settings&);
  };
  const Case cases[] = {
      {R"("voice_rate":99,"effects_volume":-5,"crowd_volume":250,"announcer_volume":"70")",
       [](const Settings& s) {
         // Numbers are pulled to the nearest end of their range: 99 becomes 10, -5 becomes 0 and
         // 250 becomes 100. A number written as a string counts too, so "70" gives 70.
         EXPECT_EQ(s.voice_rate, 10);
         EXPECT_EQ(s.effects_volume, 0);
         EXPECT_EQ(s.crowd_volume, 100);
         EXPECT_EQ(s.announcer_volume, 70);
       }},
      {R"("voice_rate":-10.9,"effects_volume":55.5,"keys_cut_speech":0)",
       [](const Settings& s) {
         // Fractions are cut off, not rounded: 55.5 gives 55. A numeric 0 is taken as false.
         EXPECT_EQ(s.voice_rate, -10);
         EXPECT_EQ(s.effects_volume, 55);
         EXPECT_FALSE(s.keys_cut_speech);
       }},
      {R"("speech_pacing":"fast","stereo":"sideways","voice_rate":"x","crowd_volume":null,"keys_cut_speech":[1])",
       [](const Settings& s) {
         // Unknown words, a null, an array and text that is no number leave each option at the
         // value it had before the load, here the default. "fast" is near "faster" but is no
         // match.
         EXPECT_EQ(s.speech_pacing, SpeechPacing::Normal);
         EXPECT_EQ(s.stereo, StereoMode::Normal);
         EXPECT_EQ(s.voice_rate, 0);
         EXPECT_EQ(s.crowd_volume, 100);
         EXPECT_TRUE(s.keys_cut_speech);
       }},
      // An output this build does not know is kept as it was (and said to be automatic); an empty or
      // overlong one is none at all.
      {R"("speech_output":"braille")", [](const Settings& s) { EXPECT_EQ(s.speech_output, "braille"); }},
      {R"("speech_output":"")", [](const Settings& s) { EXPECT_EQ(s.speech_output, "automatic"); }},
      {R"("speech_output":"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx")",
       [](const Settings& s) { EXPECT_EQ(s.speech_output, "automatic"); }},
      {R"("speech_output":5,"speech_pacing":"off","stereo":"swapped")",
       [](const Settings& s) {
         // A number is not taken as the name of an output, yet the two valid members beside it are
         // still applied: each option is judged by itself.
         EXPECT_EQ(s.speech_output, "automatic");
         EXPECT_EQ(s.speech_pacing, SpeechPacing::Off);
         EXPECT_EQ(s.stereo, StereoMode::Swapped);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.members);
    // For the "braille" row this gives
    // {"v":2,"port":4000,"master_volume":50,"speech_output":"braille"}.
    write_body(std::string(R"({"v":2,"port":4000,"master_volume":50,)") + c.members + "}");
    const Settings s = loaded();
    EXPECT_EQ(s.port, 4000) << "the other members are read as ever";
    c.check(s);
  }
}

}  // namespace
