/*
 * Runs the menus against keys scripted on the simulated clock and checks what they return, say and
 * play. A test first writes its menu file, then queues keys, and only then calls ShowMenu or
 * another entry point, because that call runs until a key ends it. keys() moves t_ forward, so
 * several batches follow one another; keys put straight into `sim` do not. ShowMenu counts
 * positions from 1, whereas the inline choice counts from 0. The letter jump is also tested
 * directly through a table of cases.
 */
#include "audio/catalogue.h"
#include "audio/sound_mgr.h"
#include "audio/volume.h"
#include "files/config_saver.h"
#include "files/lang.h"
#include "files/save_recorder.h"
#include "io/input.h"
#include "menus/menu_engine.h"
#include "menus/menu_fixture.h"
#include "speech/speech_pacer.h"

using namespace korvel;

namespace {

const std::vector<std::string> kAppendedEn{"Play vs Bot", "Language", "Sound device", "Report bug or suggestion"};

class MenuEngineTest : public MenuTest {
 protected:
  void SetUp() override {
    MenuTest::SetUp();
    // The speech pacer off: these tests are about the menu engine's moves, not when a title appears; they read the
    // titles right after the step that spoke them, without the pumping passes that would let waiting messages out.
    // Paced, these messages are covered in tests/speech/test_paced_flows.cpp.
    PACE.enabled = false;
  }
};

// The first line is the title and blank lines are dropped, which leaves three items plus four
// appended ones. Seven times Down goes from 1 through 7 and wraps to 1; four times Up then goes 7,
// 6, 5, 4, and Return gives 4.
TEST_F(MenuEngineTest, MainMenuOfThreeItemsWithBlankLinesOffersSeven) {
  menu_file("en", "main", "Main menu\nHost a game\n\n   \nJoin a game\n\t\nQuit\n");
  // Walk the whole list once, then choose the first appended entry.
  keys({media::key::Down, media::key::Down, media::key::Down, media::key::Down, media::key::Down, media::key::Down,
        media::key::Down, media::key::Up, media::key::Up, media::key::Up, media::key::Up, media::key::Return});
  EXPECT_EQ(ShowMenu("main"), 4);
  EXPECT_EQ(spoken(),
            (std::vector<std::string>{"Main menu", "Join a game", "Quit", "Play vs Bot", "Language", "Sound device",
                                      "Report bug or suggestion", "Host a game", "Report bug or suggestion",
                                      "Sound device", "Language", "Play vs Bot"}));
  EXPECT_EQ(MENU.Menu_Last_File, "main");
  // The count of items from the file alone, so the first appended entry sits at this number plus
  // one, which is 4 here.
  EXPECT_EQ(MENU.Menu_Last_Orig, 3);
  EXPECT_EQ(MENU.Menu_Last_Augmented, 4);
  EXPECT_EQ(MENU.Menu_Last_Total, 7);
}

// The menu is asked for as "MAIN": it still gets the appended entries, while Menu_Last_File keeps
// the caller's spelling.
TEST_F(MenuEngineTest, EscapeInTheMainMenuDoesNothing) {
  menu_file("en", "main", "Main menu\nHost a game\nJoin a game\nQuit\n");
  keys({media::key::Escape, media::key::Escape, media::key::Escape, media::key::Escape});
  sim.key_down_at(t_, media::key::Escape);  // and once held for a while
  sim.key_up_at(t_ + 500, media::key::Escape);
  // Covers the 500 ms hold and leaves another 100 ms before Down is pressed.
  pause(600);
  keys({media::key::Down, media::key::Return});
  EXPECT_EQ(ShowMenu("MAIN"), 2);
  EXPECT_EQ(spoken(), (std::vector<std::string>{"Main menu", "Join a game"}));
  EXPECT_EQ(MENU.Menu_Last_File, "MAIN");
  EXPECT_EQ(MENU.Menu_Last_Augmented, 4);
}

// The cursor stands on item 2 when Escape comes, yet the result is 4, the last item.
TEST_F(MenuEngineTest, EscapeInTheConnectMenuChoosesItsLastItemAtOnce) {
  menu_file("en", "connect", "Join a game\nHost address\nPort\nConnect\nBack\n");
  keys({media::key::Down, media::key::Escape});
  EXPECT_EQ(ShowMenu("connect"), 4);
  EXPECT_EQ(plays_of("Select.wav"), 0);
  // Escape goes down at 150 and t_ is 250 by then, so the limit is 350; the wait of a second that
  // follows Return would run past it.
  EXPECT_LT(sim.now(), t_ + 100) << "no selection wait";
  EXPECT_EQ(MENU.Menu_Last_Augmented, 0);
  EXPECT_EQ(MENU.Menu_Last_Total, 4);
  // The entry itself remains after the menu is left; only its sound is gone.
  const SoundMgr::Entry* click = SND.entry("MClick");
  ASSERT_NE(click, nullptr);
  EXPECT_FALSE(click->has_sound) << "the menu's sounds are freed when it is left";
}

TEST_F(MenuEngineTest, ReturnPlaysTheSelectionAndWaitsASecond) {
  menu_file("en", "connect", "Join a game\nHost address\nPort\nConnect\nBack\n");
  keys({media::key::Down, media::key::Down, media::key::Return});
  // keys() adds 100 ms after the last key, so this is the moment Return went down: 250, with the
  // keys at 50, 150 and 250.
  const uint32_t pressed = t_ - 100;
  EXPECT_EQ(ShowMenu("connect"), 3);
  EXPECT_EQ(plays_of("Open.wav"), 1);
  EXPECT_EQ(plays_of("Click.wav"), 2);
  EXPECT_EQ(plays_of("Select.wav"), 1);
  EXPECT_GE(sim.now(), pressed + 1000);
  EXPECT_LT(sim.now(), pressed + 1100);
}

// Up from item 1 goes to 3, Down from 3 goes back to 1, and another Down reaches 2.
TEST_F(MenuEngineTest, ArrowsWrapAroundBothWays) {
  menu_file("en", "connect", "Join\nOne\nTwo\nThree\n");
  keys({media::key::Up, media::key::Down, media::key::Down, media::key::Return});
  EXPECT_EQ(ShowMenu("connect"), 2);
  EXPECT_EQ(spoken(), (std::vector<std::string>{"Join", "Three", "One", "Two"}));
}

// Case and leading blanks are ignored in the search: l goes from item 1 to 2, on to 4 ("  level")
// and round to 2 again, and 9 goes to 5. The label is still spoken with its blanks.
TEST_F(MenuEngineTest, LetterJumpsCycleThroughItemsWithThatLetter) {
  menu_file("en", "connect", "Title\nHost\nLanguage\nPort\n  level\n9 lives\n");
  keys({media::key::L, media::key::L, media::key::L, media::key::Digit9, media::key::Return});
  EXPECT_EQ(ShowMenu("connect"), 5);
  EXPECT_EQ(spoken(), (std::vector<std::string>{"Title", "Language", "  level", "Language", "9 lives"}));
  EXPECT_EQ(plays_of("Click.wav"), 4);
}

TEST_F(MenuEngineTest, AJumpThatMatchesNothingIsSilent) {
  menu_file("en", "connect", "Title\nHost\nPort\n");
  keys({media::key::Z, media::key::H, media::key::Return});  // nothing begins with z; only the current item with h
  EXPECT_EQ(ShowMenu("connect"), 1);
  EXPECT_EQ(spoken(), std::vector<std::string>{"Title"});
  EXPECT_EQ(plays_of("Click.wav"), 0);
}

// Neither the capitals in "PL" nor those in "Feedback" keep the built-in Polish menu from being
// found.
TEST_F(MenuEngineTest, PolishFeedbackMenuIsBuiltInWhenItsFileIsMissing) {
  CFG.config_Language = "PL";
  keys({media::key::Down, media::key::Down, media::key::Escape});
  EXPECT_EQ(ShowMenu("Feedback"), 3);
  EXPECT_EQ(spoken(), (std::vector<std::string>{"Kontakt z twórcą", "Napisz sugestię", "Powrót"}));
  EXPECT_EQ(MENU.Menu_Last_Orig, 3);
}

TEST_F(MenuEngineTest, AnEmptyFeedbackFileAlsoGivesTheBuiltInMenu) {
  menu_file("en", "feedback", "");
  keys({media::key::Down, media::key::Return});
  EXPECT_EQ(ShowMenu("feedback"), 2);
  EXPECT_EQ(spoken(), (std::vector<std::string>{"Contact developer", "Send a suggestion"}));
}

// An empty file is taken at its word: no title, no items of its own, and position 1 is already
// "Play vs Bot". A file that cannot be read gets the three standard items instead, as a later test
// shows.
TEST_F(MenuEngineTest, AnEmptyMainMenuFileOffersOnlyTheAppendedEntries) {
  menu_file("en", "main", "");
  keys({media::key::Down, media::key::Return});
  EXPECT_EQ(ShowMenu("main"), 2);
  EXPECT_EQ(spoken(), (std::vector<std::string>{"", "Language"}));
  EXPECT_EQ(MENU.Menu_Last_Orig, 0);
  EXPECT_EQ(MENU.Menu_Last_Total, 4);
}

// With no items there is no valid position, so callers get a bare number: 1 after Down, 0 after
// Up, and 0 on Escape. Moving says nothing; only the title is heard each time.
TEST_F(MenuEngineTest, AMenuWithoutItemsGivesTheBarePosition) {
  menu_file("en", "connect", "Nothing here\n");
  keys({media::key::Down, media::key::Return});
  EXPECT_EQ(ShowMenu("connect"), 1);
  keys({media::key::Up, media::key::Return});
  EXPECT_EQ(ShowMenu("connect"), 0);
  keys({media::key::Escape});
  EXPECT_EQ(ShowMenu("connect"), 0);
  EXPECT_EQ(spoken(), (std::vector<std::string>{"Nothing here", "Nothing here", "Nothing here"}));
}

TEST_F(MenuEngineTest, AnUnreadableMainMenuStillOffersHostingJoiningAndQuitting) {
  // No Menu folder at all: a damaged installation.
  keys({media::key::Up, media::key::Up, media::key::Up, media::key::Up, media::key::Up, media::key::Return});
  // Five times Up from item 1 passes the four appended entries (7, 6, 5, 4) and lands on 3, the
  // last of the standard items.
  EXPECT_EQ(ShowMenu("main"), 3);
  EXPECT_EQ(MENU.Menu_Last_Orig, 3);
  EXPECT_EQ(spoken().back(), "Quit");
}

TEST_F(MenuEngineTest, PolishMenuFilesAreRewrittenAsUtf8) {
  // The literals below are split after "\xb9" and "\x9c" because the next letter, c, is a hex
  // digit and would be read as part of the escape.
  CFG.config_Language = "pl";
  // "Wyjście" in Windows-1250.
  menu_file("pl", "connect",
            "Po\xb3\xb9"
            "czenie\r\nWyj\x9c"
            "cie\r\n");
  keys({media::key::Down, media::key::Return});
  EXPECT_EQ(ShowMenu("connect"), 1);
  EXPECT_EQ(spoken(), (std::vector<std::string>{"Połączenie", "Wyjście"}));
  // The rewritten file also has plain "\n" line ends and no line break after the last item.
  EXPECT_EQ(slurp(root / "Menu/pl/connect.mnu"), "Połączenie\nWyjście");
}

// Removes the menu sounds that SetUp wrote; opening then plays csenter and moving plays csmove.
TEST_F(MenuEngineTest, MenuSoundsFallBackToTheCharacterSelectionSounds) {
  fs::remove_all(root / "Sounds/menu");
  root.write("Sounds/CharSelect/csenter.wav", "RIFF");
  root.write("Sounds/CharSelect/csmove.wav", "RIFF");
  menu_file("en", "connect", "Title\nA\nB\n");
  keys({media::key::Down, media::key::Escape});
  EXPECT_EQ(ShowMenu("connect"), 2);
  EXPECT_EQ(plays_of("csenter.wav"), 1);
  EXPECT_EQ(plays_of("csmove.wav"), 1);
}

TEST_F(MenuEngineTest, HeldPageKeysStepTheMusicVolumeEveryPass) {
  menu_file("en", "connect", "Title\nA\n");
  CFG.Config_MusicVolume = 5.0;
  sim.key_down_at(50, media::key::PageDown);
  sim.key_up_at(150, media::key::PageDown);
  // key_down_at and key_up_at leave t_ alone, so it is set by hand to put Escape after the
  // release.
  t_ = 300;
  keys({media::key::Escape});
  ShowMenu("connect");
  // A pass takes 18 ms (the 1 ms pump and the 17 of the 16 ms sleep) from the menu's opening at 0: the
  // passes at 54, 72, 90, 108, 126 and 144 find Page Down held, a quarter down each.
  EXPECT_DOUBLE_EQ(CFG.Config_MusicVolume, 3.5);
}

// `current` and `expected` count from 1. When nothing else matches, the expected result is
// `current` itself.
struct JumpCase {
  std::vector<std::string> labels;
  int current;
  std::string ch;
  int expected;
};
// GoogleTest finds this through the argument's namespace, so it has to stay in the same one as
// JumpCase. Failures then show the jump in words.
void PrintTo(const JumpCase& c, std::ostream* os) {
  *os << "from " << c.current << " '" << c.ch << "' -> " << c.expected;
}

class JumpToLetter : public ::testing::TestWithParam<JumpCase> {};

TEST_P(JumpToLetter, FindsTheNextItemWithThatLetter) {
  const JumpCase& c = GetParam();
  EXPECT_EQ(_jump_to_letter_simple(c.labels, c.current, c.ch), c.expected);
}

const std::vector<std::string> kLevels{"Easy", "Normal", "Hard", "Insane", "Impossible", "Go Back"};
// "Łatwy" is there to show that a plain l does not match "Ł": the case that presses l from 2 stays
// on 2.
const std::vector<std::string> kPolishLevels{"Łatwy", "Normalny", "Trudny", "Szalony", "Niemożliwy", "Powrót"};

// In kLevels the letter i fits items 4 and 5, so it goes from 1 to 4, from 4 to 5 and from 5 back
// to 4. An empty list or an empty letter gives the current position back unchanged.
INSTANTIATE_TEST_SUITE_P(Cases, JumpToLetter,
                         ::testing::Values(JumpCase{kLevels, 1, "i", 4}, JumpCase{kLevels, 4, "i", 5},
                                           JumpCase{kLevels, 5, "I", 4},
                                           JumpCase{kLevels, 2, "n", 2},  // only the current item: no move
                                           JumpCase{kLevels, 3, "x", 3},
                                           JumpCase{kLevels, 9, "e", 1},  // outside: from the first
                                           JumpCase{kLevels, 0, "g", 6}, JumpCase{{}, 2, "a", 2},
                                           JumpCase{kLevels, 2, "", 2}, JumpCase{kPolishLevels, 2, "l", 2},
                                           JumpCase{kPolishLevels, 1, "n", 2}, JumpCase{{"  spaced", "b"}, 2, "s", 1}));

// Positions count from 0 here, so a start of 9 is pulled back to 2, the third entry. That entry is
// spoken right after the title, unlike in ShowMenu.
TEST_F(MenuEngineTest, InlineChoiceStartsOnTheLastEntryWhenTheStartIsBeyondIt) {
  keys({media::key::Return});
  EXPECT_EQ(_inline_choice_menu("Level", {"One", "Two", "Three"}, 9), 2);
  EXPECT_EQ(spoken(), (std::vector<std::string>{"Level", "Three"}));
}

TEST_F(MenuEngineTest, InlineChoiceMovesJumpsAndConfirms) {
  // The sounds are loaded before their files exist, so reload_all() is needed once the files are
  // written.
  SND.load(SFX_Buffer_ItemNext, "Sounds/Misc/bufferitemnext.ogg");
  SND.load(SFX_Buffer_Next, "Sounds/Misc/buffernext.ogg");
  root.write("Sounds/Misc/bufferitemnext.ogg", "OggS");
  root.write("Sounds/Misc/buffernext.ogg", "OggS");
  SND.reload_all();
  keys({media::key::Up, media::key::T, media::key::Down, media::key::Return});
  const uint32_t pressed = t_ - 100;
  // From below the first entry it starts on the first; t from "Three" wraps round to "Two".
  EXPECT_EQ(_inline_choice_menu("Pick", {"One", "Two", "Three"}, -4), 2);
  EXPECT_EQ(spoken(), (std::vector<std::string>{"Pick", "One", "Three", "Two", "Three"}));
  // One for each of the three moves: Up wraps from "One" to "Three", t goes to "Two", and Down
  // returns to "Three".
  EXPECT_EQ(plays_of("bufferitemnext.ogg"), 3);
  EXPECT_EQ(plays_of("buffernext.ogg"), 1);
  EXPECT_GE(sim.now(), pressed + 200);
}

// An empty list returns at once without even speaking the title. Escape gives no value rather than
// an index, so it cannot be mistaken for the first entry, which is 0.
TEST_F(MenuEngineTest, InlineChoiceGivesNothingOnEscapeOrWithoutEntries) {
  EXPECT_EQ(_inline_choice_menu("Empty", {}, 0), std::nullopt);
  EXPECT_TRUE(spoken().empty());
  keys({media::key::Down, media::key::Escape});
  EXPECT_EQ(_inline_choice_menu("Pick", {"One", "Two"}, 0), std::nullopt);
}

TEST_F(MenuEngineTest, ConfirmPlaysTheCrowdOrTheFallback) {
  root.write("Sounds/Crowd/oh1.wav", "RIFF");
  root.write("Sounds/Misc/bufferitemnext.ogg", "OggS");
  SND.load(SFX_Buffer_ItemNext, "Sounds/Misc/bufferitemnext.ogg");
  _confirm("warn");
  EXPECT_EQ(plays_of("bufferitemnext.ogg"), 1) << "the crowd is not loaded yet";
  SND.load(SFX_Crowd_Oh[1], "Sounds/Crowd/oh1.wav");
  _confirm("warn");
  EXPECT_EQ(plays_of("oh1.wav"), 1);
  _confirm("anything");  // counts as ok; the approval sound is not loaded
  // The counts run over the whole test: the first call used the fallback, the second the crowd,
  // and this third one the fallback again.
  EXPECT_EQ(plays_of("bufferitemnext.ogg"), 2);
}

TEST_F(MenuEngineTest, HeldPageKeysOnTheTitleScreenStepTheTitleMusic) {
  // This test is about the volume steps, so the writer does nothing; saving after the release has
  // its own test further down.
  set_config_writer([] {});
  root.write("Sounds/Music/title.wav", "RIFF");
  CFG.Config_IntroVolume = 5.0;
  sim.key_down_at(t_, media::key::PageUp);
  sim.key_up_at(t_ + 100, media::key::PageUp);
  pause(300);
  keys({media::key::Return});
  ShowTitleScreen();
  // Passes of 18 ms from 0: those at 54, 72, 90, 108, 126 and 144 find Page Up held (50 to 150).
  EXPECT_DOUBLE_EQ(CFG.Config_IntroVolume, 6.5);
  EXPECT_DOUBLE_EQ(CFG.Config_MusicVolume, 5.0) << "the menus' music is not the title's";
  // The volume runs to 10, so 6.5 is 0.65 of the mixer's 128, or 83.2, cut to 83.
  EXPECT_EQ(sim.music_vol, 83) << "the title plays at its own volume: 0.65 of 128";
  // The writer is set globally and would outlast the test. Only EXPECT checks stand above, so this
  // line is reached even when one of them fails.
  set_config_writer(nullptr);
}

TEST_F(MenuEngineTest, TitleScreenWelcomesAndWaitsForReturn) {
  L_Text[20] = "Welcome to Korvel!";
  keys({media::key::Escape, media::key::Down});
  // Return is held for 300 ms to show that the press alone does not end the screen; a menu opened
  // next would otherwise begin with the key still down.
  sim.key_down_at(t_, media::key::Return);
  sim.key_up_at(t_ + 300, media::key::Return);
  ShowTitleScreen();
  EXPECT_EQ(spoken(), std::vector<std::string>{"Welcome to Korvel!"});
  EXPECT_GE(sim.now(), t_ + 300) << "returns once Return is up";
  EXPECT_FALSE(KeyboardPressed(media::key::Return));
}

TEST_F(MenuEngineTest, TheTitleScreensMusicKeysSaveOnceAfterTheRelease) {
  L_Text[20] = "Welcome to Korvel!";
  SaveRecorder rec(sim);
  set_config_file_writer(rec.writer());
  CFG.Config_IntroVolume = 5.0;
  sim.key_down_at(50, media::key::PageUp);
  sim.key_up_at(50 + 10 * 18, media::key::PageUp);  // about ten passes
  sim.tap_at(600, media::key::Return, 20);
  // Page Up is up again at 230 and Return comes at 600, so the release is seen while the title
  // screen is still running.
  ShowTitleScreen();
  const double steps = (CFG.Config_IntroVolume - 5.0) / 0.25;
  EXPECT_GE(steps, 9.0);
  EXPECT_LE(steps, 11.0);
  // Quarters are exact in binary floating point, so the division gives a whole number and can be
  // compared without a tolerance.
  EXPECT_EQ(steps, static_cast<int>(steps)) << "quarter steps";
  EXPECT_DOUBLE_EQ(CFG.Config_MusicVolume, 5.0);
  // The writing happens off the game thread, so the recorder is read only once the pending saves
  // are done.
  ASSERT_TRUE(finish_config_saves(std::chrono::seconds(20)));
  EXPECT_EQ(config_save_counts().requested, 1u) << "one save, after the release";
  const auto written = rec.written();
  ASSERT_EQ(written.size(), 1u);
  EXPECT_DOUBLE_EQ(written[0].Config_IntroVolume, CFG.Config_IntroVolume);
  EXPECT_EQ(rec.on_game_thread(), 0);
}

}  // namespace
