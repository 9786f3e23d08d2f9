// The keys on demand: F1 on a menu item speaks its help, the title screen tells Enter and F1 after the
// welcome; and every text the game says to teach itself exists in both languages.
#include <functional>

#include "files/lang.h"
#include "files/settings.h"
#include "game/practice.h"
#include "match/learn_sounds.h"
#include "match/match_keys.h"
#include "menus/menu_engine.h"
#include "menus/menu_fixture.h"
#include "menus/menu_help.h"
#include "speech/speech_pacer.h"

using namespace korvel;

namespace {

class MenuHelp : public MenuTest {
 protected:
  void SetUp() override {
    MenuTest::SetUp();
    // With pacing on, lines that follow each other quickly could be held back or merged, and these
    // tests compare what is said line by line.
    PACE.enabled = false;
    // A far limit on the simulated clock: a menu that the scripted keys do not leave is closed
    // instead of running on.
    sim.quit_at(600000);
  }
};

TEST_F(MenuHelp, F1OnEveryMainMenuItemSpeaksItsHelp) {
  menu_file("en", "main", "Main menu\nHost a game\nJoin a game\nQuit\n");
  // In menu order: three items from the file, four the menu adds itself, and the four passed to
  // ShowMenu below. That makes the 11 checked at the end.
  const std::vector<std::string> help{
      "Host a network game and wait for another player to join.",
      "Join another player's network game by its address and port.",
      "Close the game.",
      "Play a match against the computer: choose the match length and the opponent's level.",
      "Choose the game's language.",
      "Choose the sound device the game plays on.",
      "Send the game's developer a bug report or a suggestion.",
      "Practise returns against the computer, which serves every ball, with no score and no end.",
      "Hear every sound of a match where it is heard in play, and what it means.",
      "Change speech and sound settings.",
      "Hear your results against the computer and over the network.",
  };
  for (std::size_t i = 0; i < help.size(); ++i) {
    // The first item is already selected when the menu opens, so its F1 needs no Down before it.
    if (i > 0) keys({media::key::Down});
    keys({media::key::F1});
  }
  // Chooses the item the walk ended on, the last one, which is why ShowMenu must return 11.
  keys({media::key::Return});
  const std::size_t from = spoken().size();
  EXPECT_EQ(ShowMenu("main", {"Practice", "Learn the sounds", "Options", "Records"}), 11);
  const auto said = spoken_since(from);
  std::vector<std::string> heard;
  // Keeps the help texts and drops the title and the item labels spoken between them. The order
  // and any repeats remain, so the comparison below fails on a help text that is missing, doubled
  // or out of place.
  for (std::size_t i = 0; i + 1 < said.size(); ++i)
    if (std::find(help.begin(), help.end(), said[i + 1]) != help.end()) heard.push_back(said[i + 1]);
  EXPECT_EQ(heard, help);
  EXPECT_EQ(MENU.Menu_Last_Augmented, 4);
  EXPECT_EQ(MENU.Menu_Last_Total, 11);
}

TEST_F(MenuHelp, F1InAMenuWithoutHelpOfItsOwnSaysHowToChoose) {
  menu_file("en", "connect", "Join a game\nHost address\nPort\nConnect\nBack\n");
  menu_file("en", "other", "Other\nOne\n");
  // Two Downs lead from the first item to the third, "Connect", which has a help text of its own.
  keys({media::key::Down, media::key::Down, media::key::F1, media::key::Return});
  std::size_t from = spoken().size();
  ShowMenu("connect");
  EXPECT_EQ(spoken_since(from).back(), "Connect to the host at this address and port.");
  keys({media::key::F1, media::key::Return});
  // Taken again, so that the second check cannot be met by something the first menu said.
  from = spoken().size();
  ShowMenu("other");
  EXPECT_EQ(spoken_since(from).back(), "Enter chooses this item; Up and Down move to the others.");
}

TEST_F(MenuHelp, TheTitleScreenTellsTheKeysOnceTheWelcomeIsHeard) {
  L_Text[20] = "Welcome to Korvel!";
  // Scripted before the screen opens, and late enough for the welcome and the line about the keys
  // to be spoken first.
  sim.tap_at(3000, media::key::Return, 20);
  ShowTitleScreen();
  ASSERT_EQ(spoken(), (std::vector<std::string>{"Welcome to Korvel!",
                                                "Press Enter to start. In any menu, F1 tells what the item does."}));
  // The keys line must wait until the welcome has had its full speaking time, and then follow
  // within 40 milliseconds. Too early would cut the welcome off; too late would leave the player
  // in silence.
  EXPECT_GE(sim.title_times[1] - sim.title_times[0], speech_hold_ms("Welcome to Korvel!"));
  EXPECT_LT(sim.title_times[1] - sim.title_times[0], speech_hold_ms("Welcome to Korvel!") + 40);
}

// Each text the game adds to teach itself, read in Polish and in English: both there, and not the same.
TEST_F(MenuHelp, EveryNewTextExistsInBothLanguages) {
  using Texts = std::function<std::vector<std::string>()>;
  // Functions and not ready lists, because tr() picks the language at the moment it is called.
  // Each source runs twice, once under each language setting.
  const std::vector<std::pair<const char*, Texts>> sources{
      {"main menu entries and their help",
       [] {
         std::vector<std::string> out;
         for (const EntryHelp& e : main_entry_help()) {
           out.push_back(tr(e.label_pl, e.label_en));
           out.push_back(tr(e.help_pl, e.help_en));
         }
         for (int pos = 1; pos <= 3; ++pos) out.push_back(menu_item_help("main", pos, 3, ""));
         for (int pos = 1; pos <= 4; ++pos) out.push_back(menu_item_help("connect", pos, 4, ""));
         for (int pos = 1; pos <= 3; ++pos) out.push_back(menu_item_help("feedback", pos, 3, ""));
         out.push_back(general_item_help());
         out.push_back(title_screen_keys_line());
         return out;
       }},
      {"learn the sounds",
       [] {
         std::vector<std::string> out{learn_sounds_title()};
         for (const SoundEntry& e : sound_entries()) {
           out.push_back(tr(e.name_pl, e.name_en));
           out.push_back(tr(e.meaning_pl, e.meaning_en));
         }
         return out;
       }},
      {"match keys",
       [] {
         std::vector<std::string> out = match_key_lines();
         out.push_back(match_keys_title());
         // Practice has key lines of its own, so both forms are collected. The flag is shared
         // state and is put back for the second run and for later tests.
         PRACTICE.active = true;
         for (const std::string& s : match_key_lines()) out.push_back(s);
         PRACTICE.active = false;
         return out;
       }},
      {"practice",
       [] {
         std::vector<std::string> out = practice_menu_texts();
         for (MissKind k :
              {MissKind::NoStroke, MissKind::TooEarly, MissKind::TooLate, MissKind::TooFarLeft, MissKind::TooFarRight})
           out.push_back(practice_miss_text({k, 3}));
         out.push_back(practice_runs_line());
         out.push_back(practice_intro_line());
         out.push_back(practice_computer_missed_line());
         return out;
       }},
  };
  for (const auto& [what, texts] : sources) {
    SCOPED_TRACE(what);
    CFG.config_Language = "pl";
    const std::vector<std::string> pl = texts();
    CFG.config_Language = "en";
    const std::vector<std::string> en = texts();
    // The loop indexes both lists by the length of one, so the lengths must agree first. An empty
    // source would pass without checking anything, hence the next line.
    ASSERT_EQ(pl.size(), en.size());
    ASSERT_FALSE(en.empty());
    for (std::size_t i = 0; i < en.size(); ++i) {
      EXPECT_FALSE(en[i].empty()) << i;
      EXPECT_FALSE(pl[i].empty()) << i;
      // Equal texts mean that a translation was left out or that the language setting was ignored.
      EXPECT_NE(pl[i], en[i]) << "the same in both languages: " << en[i];
    }
  }
}

}  // namespace
