// Options, as a player meets it: its texts in both languages, the values changed with Enter, Left and
// Right and said at once, each sound change heard on its sample, and every choice in the settings file.
#include <cstdlib>
#include <optional>

#include "app/main_menu.h"
#include "audio/catalogue.h"
#include "audio/music.h"
#include "audio/sound_mgr.h"
#include "files/config.h"
#include "files/lang.h"
#include "menus/menu_fixture.h"
#include "menus/options_menu.h"
#include "platform/os.h"
#include "speech/direct_speech.h"
#include "speech/speech_output.h"
#include "speech/speech_pacer.h"
#include "support/win_env.h"

using namespace korvel;

namespace {

using K = media::Keycode;
namespace key = media::key;

// With pacing off every label is a title of its own, however quickly the keys come.
class NoPacing {
 public:
  // Keeps the old value before changing it. The text is copied into a string, because setenv may
  // invalidate the pointer that getenv returned.
  NoPacing() {
    if (const char* v = std::getenv("KORVEL_SPEECH_PACING")) old_ = v;
    setenv("KORVEL_SPEECH_PACING", "0", 1);
  }
  // Puts back exactly what was there. An optional tells a variable that was not set from one set
  // to an empty text, so the first is removed again instead of being left empty.
  ~NoPacing() {
    if (old_)
      setenv("KORVEL_SPEECH_PACING", old_->c_str(), 1);
    else
      unsetenv("KORVEL_SPEECH_PACING");
  }
  // A copy would restore the variable a second time, perhaps after something else had set it.
  NoPacing(const NoPacing&) = delete;
  NoPacing& operator=(const NoPacing&) = delete;

 private:
  std::optional<std::string> old_;
};

class OptionsMenuTest : public MenuTest {
 protected:
  // A member and not a line in SetUp, so the variable is already set when MenuTest::SetUp runs.
  NoPacing no_pacing;
  void SetUp() override {
    MenuTest::SetUp();
    PACE.enabled = false;
    // Choosing speech-dispatcher here connects to nothing real: the menu is under test, not the daemon.
    set_speech_system(
        {[] { return RunningSpeech{}; }, [](SpeechChannel) { return std::unique_ptr<DirectSpeech>(); }, nullptr});
    // The samples the sound menu is expected to play must exist before LoadSounds() below. The
    // announcer's 8.wav is left out on purpose: one test checks that a missing number plays
    // nothing.
    for (const char* f : {"Sounds/Pong/Hit.wav", "Sounds/Pong/Ballborder.wav", "Sounds/Crowd/cheer1.wav",
                          "Sounds/announcer/7.wav", "Sounds/announcer/9.wav", "Sounds/Music/Menu.wav"})
      root.write(f, "RIFF");
    root.write("lang/en.lng", "Loading\n");
    LoadSounds();
  }
  void TearDown() override { MenuTest::TearDown(); }
  // Gives the settings as the file holds them. It waits for pending saves, clears CFG to the
  // defaults and loads again, so a changed value in the result can have come from the file alone.
  Settings reloaded() {
    EXPECT_TRUE(finish_config_saves(std::chrono::seconds(20)));
    CFG = Settings{};
    load_config();
    return CFG;
  }
  // Runs Options with the keys scripted so far; a menu that is not left by them ends the test through a
  // closed window instead of waiting for ever.
  void run_options() {
    // The limit is set 3000 after the last scripted key, so call this once all the keys are in
    // place.
    sim.quit_at(t_ + 3000);
    try {
      OptionsMenu();
    } catch (const ProgramExit&) {
      ADD_FAILURE() << "the keys did not leave Options";
    }
  }
  // The last sound started whose file ends in `suffix`.
  const media::SimMedia::PlayRecord* last_play_of(const std::string& suffix) const {
    // Searches from the newest record back, so the first match is the last play. The result points
    // into sim.plays and is null when nothing matches, which callers check before using it.
    for (auto it = sim.plays.rbegin(); it != sim.plays.rend(); ++it)
      if (it->path.size() >= suffix.size() &&
          it->path.compare(it->path.size() - suffix.size(), suffix.size(), suffix) == 0)
        return &*it;
    return nullptr;
  }
};

TEST(OptionsTexts, EveryLabelAndValueInPolishAndEnglish) {
  struct Case {
    const char* lang;
    // A plain function pointer, so the lambdas below cannot capture anything; each changes the
    // settings it is given, starting from the defaults.
    void (*set)(Settings&);
    std::vector<std::string> speech, sound;
  };
  const Case cases[] = {
      {"en",
       [](Settings&) {},
       {"Speech output: Automatic", "Pacing: Normal", "Keys cut speech: On", "Voice rate: 0", "Back"},
       {"Effects: 100 percent", "Crowd: 100 percent", "Announcer: 100 percent", "Music: 50 percent", "Stereo: Normal",
        "Back"}},
      {"pl",
       [](Settings&) {},
       {"Wyjście mowy: automatycznie", "Tempo komunikatów: normalne", "Klawisze przerywają mowę: tak", "Tempo głosu: 0",
        "Powrót"},
       {"Efekty: 100 procent", "Publiczność: 100 procent", "Komentator: 100 procent", "Muzyka: 50 procent",
        "Stereo: normalne", "Powrót"}},
      {"en",
       [](Settings& s) {
         s.speech_output = "title", s.speech_pacing = SpeechPacing::Faster, s.keys_cut_speech = false;
         s.voice_rate = -3, s.effects_volume = 30, s.crowd_volume = 0, s.announcer_volume = 70;
         // The music volume is kept on a scale up to 10 while the others are percentages, so 10.0
         // reads as 100 percent and the default as 50.
         s.Config_MusicVolume = 10.0, s.stereo = StereoMode::Swapped;
       },
       {"Speech output: Window title", "Pacing: Faster", "Keys cut speech: Off", "Voice rate: -3", "Back"},
       {"Effects: 30 percent", "Crowd: 0 percent", "Announcer: 70 percent", "Music: 100 percent", "Stereo: Swapped",
        "Back"}},
      {"PL",
       [](Settings& s) {
         s.speech_output = "title", s.speech_pacing = SpeechPacing::Faster, s.keys_cut_speech = false;
         // 2.25 on the scale of 10 is 22.5 percent, which is expected to read as 23. The language
         // "PL" in capitals must count as Polish too.
         s.voice_rate = -3, s.Config_MusicVolume = 2.25, s.stereo = StereoMode::Swapped;
       },
       {"Wyjście mowy: tytuł okna", "Tempo komunikatów: szybsze", "Klawisze przerywają mowę: nie", "Tempo głosu: -3",
        "Powrót"},
       {"Efekty: 100 procent", "Publiczność: 100 procent", "Komentator: 100 procent", "Muzyka: 23 procent",
        "Stereo: zamienione", "Powrót"}},
      {"en",
       [](Settings& s) {
         s.speech_output = "speechd", s.speech_pacing = SpeechPacing::Slower, s.stereo = StereoMode::Narrow;
       },
       {"Speech output: speech-dispatcher", "Pacing: Slower", "Keys cut speech: On", "Voice rate: 0", "Back"},
       {"Effects: 100 percent", "Crowd: 100 percent", "Announcer: 100 percent", "Music: 50 percent", "Stereo: Narrow",
        "Back"}},
      {"pl",
       [](Settings& s) {
         s.speech_output = "speechd", s.speech_pacing = SpeechPacing::Slower, s.stereo = StereoMode::Narrow;
       },
       {"Wyjście mowy: speech-dispatcher", "Tempo komunikatów: wolniejsze", "Klawisze przerywają mowę: tak",
        "Tempo głosu: 0", "Powrót"},
       {"Efekty: 100 procent", "Publiczność: 100 procent", "Komentator: 100 procent", "Muzyka: 50 procent",
        "Stereo: zawężone", "Powrót"}},
      {"en",
       [](Settings& s) { s.speech_output = "screen_reader", s.speech_pacing = SpeechPacing::Off; },
       {"Speech output: Screen reader", "Pacing: Off", "Keys cut speech: On", "Voice rate: 0", "Back"},
       {}},
      {"pl",
       [](Settings& s) { s.speech_output = "screen_reader", s.speech_pacing = SpeechPacing::Off; },
       {"Wyjście mowy: czytnik ekranu", "Tempo komunikatów: wyłączone", "Klawisze przerywają mowę: tak",
        "Tempo głosu: 0", "Powrót"},
       {}},
      {"en",
       [](Settings& s) { s.speech_output = "sapi"; },
       {"Speech output: SAPI voice", "Pacing: Normal", "Keys cut speech: On", "Voice rate: 0", "Back"},
       {}},
      {"pl",
       [](Settings& s) { s.speech_output = "sapi"; },
       {"Wyjście mowy: głos SAPI", "Tempo komunikatów: normalne", "Klawisze przerywają mowę: tak", "Tempo głosu: 0",
        "Powrót"},
       {}},
  };
  for (const Case& c : cases) {
    // Starts each case from the defaults, so a setting changed by one case does not leak into the
    // next.
    CFG = Settings{};
    CFG.config_Language = c.lang;
    c.set(CFG);
    EXPECT_EQ(speech_option_items(), c.speech) << c.lang;
    // An empty list here means that the case does not check the sound items, not that the menu has
    // none.
    if (!c.sound.empty()) {
      EXPECT_EQ(sound_option_items(), c.sound) << c.lang;
    }
  }
  CFG = Settings{};
  EXPECT_EQ(options_entry_label(), "Options");
  CFG.config_Language = "pl";
  EXPECT_EQ(options_entry_label(), "Opcje");
}

TEST(OptionsTexts, EachSystemOffersItsOwnSpeechOutputs) {
  using O = SpeechOutput;
  // The order matters as well as the content: Enter and Right step through the outputs in this
  // order and go round at the end.
  EXPECT_EQ(speech_outputs_offered(false), (std::vector<O>{O::Automatic, O::SpeechDispatcher, O::WindowTitle}));
  EXPECT_EQ(speech_outputs_offered(true),
            (std::vector<O>{O::Automatic, O::ScreenReader, O::SapiVoice, O::WindowTitle}));
}

TEST_F(OptionsMenuTest, ThePolishMenusSayTheirTitlesAndItems) {
  CFG.config_Language = "pl";
  keys({key::Down, key::Return});
  pause(300);  // the choice's sound
  // The selection is still on "Dźwięk" after Escape, so one Up reaches "Mowa". Had it gone back to
  // the first item, Up would have gone round to the last one instead.
  keys({key::Escape, key::Up, key::Return});
  pause(300);
  keys({key::Escape, key::Escape});
  run_options();
  EXPECT_EQ(spoken_since(1), (std::vector<std::string>{"Opcje", "Dźwięk", "Dźwięk", "Opcje", "Mowa", "Mowa", "Opcje"}));
}

TEST_F(OptionsMenuTest, SpeechChoicesChangeWithEnterLeftAndRightAreSaidAndKept) {
  // Windows offers other outputs (EachSystemOffersItsOwnSpeechOutputs); this walk is the one of Linux.
  if (os::is_windows()) GTEST_SKIP() << "the outputs of Linux";
  keys({key::Return});                                                       // Speech
  pause(300);                                                                // the choice's sound
  // Opening the menu speaks its title but not its first item. Down and Up make that item heard
  // before it is changed.
  keys({key::Down, key::Up,                                                  // the first item
        key::Return, key::Return, key::Return,                               // the output: round the three of Linux
        key::Right,                                                          // and on to speech-dispatcher
        key::Down, key::Return, key::Return,                                 // pacing: Faster, Slower
        key::Down, key::Return,                                              // keys cut speech: Off
        key::Down, key::Right, key::Right, key::Left, key::Left, key::Left,  // voice rate
        key::Escape, key::Escape});
  run_options();
  // Each change speaks the whole item with its new value, so every key press in the walk leaves
  // one line here.
  EXPECT_EQ(spoken_since(1), (std::vector<std::string>{"Options",
                                                       "Speech",
                                                       "Pacing: Normal",
                                                       "Speech output: Automatic",
                                                       "Speech output: speech-dispatcher",
                                                       "Speech output: Window title",
                                                       "Speech output: Automatic",
                                                       "Speech output: speech-dispatcher",
                                                       "Pacing: Normal",
                                                       "Pacing: Faster",
                                                       "Pacing: Slower",
                                                       "Keys cut speech: On",
                                                       "Keys cut speech: Off",
                                                       "Voice rate: 0",
                                                       "Voice rate: 1",
                                                       "Voice rate: 2",
                                                       "Voice rate: 1",
                                                       "Voice rate: 0",
                                                       "Voice rate: -1",
                                                       "Options"}));
  // The choices are in force at once, before anything is read back from the file.
  EXPECT_EQ(speech_channel_prefs().output, SpeechOutput::SpeechDispatcher);
  EXPECT_EQ(speech_channel_prefs().voice_rate, -1);
  // Slower pacing holds each line for 140 percent of the normal time.
  EXPECT_EQ(PACE.hold_scale_percent, 140u);
  EXPECT_FALSE(PACE.keys_cut);
  // From here on the values come from the settings file, where the output is stored as a short
  // word and not as the label the menu speaks.
  const Settings s = reloaded();
  EXPECT_EQ(s.speech_output, "speechd");
  EXPECT_EQ(s.speech_pacing, SpeechPacing::Slower);
  EXPECT_FALSE(s.keys_cut_speech);
  EXPECT_EQ(s.voice_rate, -1);
}

TEST_F(OptionsMenuTest, TheVoiceRateStopsAtItsEndsWithLeftAndRightAndEnterGoesRound) {
  // One step below the upper end, so the first Right reaches 10 and the second has nowhere to go.
  CFG.voice_rate = 9;
  keys({key::Return});
  pause(300);
  // Up from the first item goes round to "Back", and a second Up lands on the voice rate. This is
  // shorter than walking down past items that are not under test.
  keys({key::Up, key::Up, key::Right, key::Right, key::Return, key::Left, key::Escape, key::Escape});
  run_options();
  // At either end Left and Right keep the value but still say it, so the player hears that the key
  // was taken. Enter goes on from 10 to -10. The lines before these, among them the titles and
  // "Back", are skipped.
  EXPECT_EQ(spoken_since(4), (std::vector<std::string>{"Voice rate: 9", "Voice rate: 10", "Voice rate: 10",
                                                       "Voice rate: -10", "Voice rate: -10", "Options"}));
}

TEST_F(OptionsMenuTest, EachSoundChangeIsHeardOnItsSampleAndKept) {
  // Music has to be playing before the menu opens, so that the volume change can be checked on its
  // stream.
  ChangeMusicTrack("Menu", 1);
  keys({key::Down, key::Return});         // Sound
  pause(300);                             // the choice's sound
  keys({key::Left, key::Left,             // Effects 80 (the first item)
        key::Down, key::Left,             // Crowd 90
        key::Down, key::Left, key::Left,  // Announcer 80
        key::Down, key::Right,            // Music 60
        key::Down, key::Return,           // Stereo: Swapped
        key::Escape, key::Escape});
  run_options();
  EXPECT_EQ(spoken_since(1),
            (std::vector<std::string>{"Options", "Sound", "Sound", "Effects: 90 percent", "Effects: 80 percent",
                                      "Crowd: 100 percent", "Crowd: 90 percent", "Announcer: 100 percent",
                                      "Announcer: 90 percent", "Announcer: 80 percent", "Music: 50 percent",
                                      "Music: 60 percent", "Stereo: Normal", "Stereo: Swapped", "Options"}));
  // Effects: the stroke at 80 percent.
  const auto* hit = last_play_of("Pong/Hit.wav");
  ASSERT_NE(hit, nullptr);
  // 0.8 * 255 is 204. The menu stayed open on other items afterwards, so this also shows that the
  // later changes did not touch this channel.
  EXPECT_EQ(sim.channel(hit->channel)->left, static_cast<uint8_t>(0.8 * 255));
  // One stroke for each of the two steps, 90 and then 80.
  EXPECT_EQ(plays_of("Pong/Hit.wav"), 2);
  // Crowd: a cheer at 90 percent.
  const auto* cheer = last_play_of("Crowd/cheer1.wav");
  ASSERT_NE(cheer, nullptr);
  // 0.9 * 255 is 229.5, and the cast cuts it to 229, so the expected value is computed in the same
  // way as a whole number.
  EXPECT_EQ(sim.channel(cheer->channel)->right, static_cast<uint8_t>(0.9 * 255));
  // Announcer: the tens of its volume, the last at 80 percent.
  EXPECT_EQ(plays_of("announcer/9.wav"), 1);
  // The second step went to 80 percent, which calls for 8.wav. The change itself must still be
  // made and saved although nothing is heard.
  EXPECT_EQ(plays_of("announcer/8.wav"), 0) << "no such file in this test: nothing plays";
  // Music: 6 of 10 on the stream.
  EXPECT_EQ(sim.music_vol, static_cast<int>(0.6 * 128));
  // Stereo: the ball against the left border, heard on the right.
  const auto* border = last_play_of("Pong/Ballborder.wav");
  ASSERT_NE(border, nullptr);
  // With the sides swapped, a sound from the left border must be silent on the left. Both sides
  // are checked, since a sound in the middle would also be heard on the right.
  EXPECT_EQ(sim.channel(border->channel)->left, 0);
  EXPECT_EQ(sim.channel(border->channel)->right, static_cast<uint8_t>(0.8 * 255)) << "at the effects' volume";

  const Settings s = reloaded();
  EXPECT_EQ(s.effects_volume, 80);
  EXPECT_EQ(s.crowd_volume, 90);
  EXPECT_EQ(s.announcer_volume, 80);
  // Stored on the scale of 10: one step of 10 percent takes the default 5.0 to 6.0.
  EXPECT_EQ(s.Config_MusicVolume, 6.0);
  EXPECT_EQ(s.stereo, StereoMode::Swapped);
}

TEST_F(OptionsMenuTest, TheMainMenusOptionsEntryOpensOptions) {
  menu_file("en", "main", "Main menu\nHost a game\nJoin a game\nQuit\n");
  // The entry's position is the 3 items of the file, 4 more, and its own place among the game
  // entries. One less is needed because the first item is already selected: a place of 3 means
  // position 10 and 9 Downs.
  std::vector<media::Keycode> walk(static_cast<std::size_t>(3 + 4 + game_entry_place(GameEntry::Options) - 1),
                                   key::Down);
  walk.push_back(key::Return);
  keys(walk, 200);
  pause(1000);
  keys({key::Escape}, 300);
  // Leaves the main menu through "Quit", which ends the program by throwing ProgramExit instead of
  // returning from HandleMenus().
  keys({key::Q, key::Return}, 1100);
  try {
    HandleMenus();
    ADD_FAILURE() << "the main menu returned instead of quitting";
  } catch (const ProgramExit& e) {
    // Quitting from the menu is a normal end, so the status must be 0.
    EXPECT_EQ(e.status, 0);
  }
  const auto s = spoken();
  // Exactly two: a third would mean that Options opened twice or was said again on the way out.
  // The list is kept in s so that both iterators come from the same vector.
  EXPECT_EQ(std::count(s.begin(), s.end(), "Options"), 2) << "the entry, then the menu's title";
  EXPECT_EQ(MENU.Menu_Last_Augmented, 4);
}

}  // namespace
