// The spoken menus: every screen outside a match is a list whose items the screen reader speaks.
// One loop serves every menu; what differs from menu to menu is data (see MenuLoop).
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/media.h"

namespace korvel {

// What the latest ShowMenu showed; lives for the run, rewritten by every ShowMenu.
struct MenuState {
  std::string Menu_Last_File;
  int Menu_Last_Orig = 0;       // items from the file (or the built-in menu)
  int Menu_Last_Augmented = 0;  // 4 for the main menu: the entries appended after the file's items
  int Menu_Last_Total = 0;      // items offered
};
extern MenuState MENU;
void reset_menu_state();

// The jump keys, a to z then 0 to 9, each with the character it stands for.
struct JumpKey {
  media::Keycode key;
  char ch;
};
extern const std::array<JumpKey, 36> LETTER_NAV_KEYS;

// The three sounds of an open menu, registered under names of its own.
struct MenuSoundSet {
  std::string open, click, select;
};
// Loads the set under "MOpen"/"MClick"/"MSelect" + suffix and plays the open sound at once.
MenuSoundSet open_menu_sounds(const std::string& suffix);
void close_menu_sounds(const MenuSoundSet& s);

// What a hook tells the loop to do next.
enum class MenuStep {
  EndPass,     // finish this pass with the usual 1 ms pump and 16 ms sleep
  NextAtOnce,  // start the next pass straight away
  Leave,       // close the menu
};

// One menu. The data fields are the differences between the menus; the hooks carry out their items.
struct MenuLoop {
  std::string sound_suffix;
  std::string title;
  std::vector<std::string> items;
  int start = 1;
  int return_pause_ms = 300;
  bool escape_first = false;              // the file menus look at Escape before the arrows
  bool escape_before_jumps = false;       // the sound device menu
  bool click_after_speech_on_up = false;  // the file menus speak before the click on Up
  bool jump_skips_pump = false;           // after a jump the next pass starts at once

  std::function<void(MenuLoop&)> before_poll;     // first thing of every pass (entries rebuilt from live state)
  std::function<void(MenuLoop&)> after_poll;      // right after the keyboard poll
  std::function<bool(MenuLoop&)> swallow_arrow;   // true: this Up or Down press does nothing
  std::function<void(MenuLoop&)> on_jump_key;     // any jump key pressed, moved or not
  std::function<bool(MenuLoop&)> return_selects;  // false: the click instead of the select sound, no pause
  std::function<MenuStep(MenuLoop&)> on_return;   // after the sound and the pause; default: leave
  std::function<MenuStep(MenuLoop&)> on_escape;   // default: leave
  // F1 on an item speaks one sentence of help: the item's own, or a general one when it has none.
  std::function<std::string(const MenuLoop&)> help;

  // While it runs.
  int pos = 1;
  bool leave = false;  // set by a poll hook: the menu closes right after it
  MenuSoundSet sounds;
  // Hooks may change the title or the items and ask for the title to be spoken again.
  void speak_title() const;
};

// Opens the menu (sounds, title), runs it until a hook leaves, frees the sounds.
void run_menu(MenuLoop& m);

// The item at a 1-based position, spoken; nothing for a position that does not exist.
void ReadMenu(const std::vector<std::string>& items, int pos);

// The menu file `name` of the current language; returns the chosen 1-based position, or the item count on
// Escape in any menu but "main". The game's own entries go around the file's: `leading` before them (the
// connect menu's "Games on this network"; positions then count from the first of them) and, in the main
// menu, `game_entries` after the four appended ones. F1 on any item speaks its help.
int ShowMenu(const std::string& name, const std::vector<std::string>& game_entries = {},
             const std::vector<std::string>& leading = {});

// The sentence F1 speaks on an item without help of its own.
std::string general_item_help();

// A compact chooser for the in-game menus: the chosen 0-based index, or nothing on Escape or no entries.
std::optional<int> _inline_choice_menu(const std::string& title, const std::vector<std::string>& entries, int start);

// The next label after `current` (1-based) that begins with `ch`, wrapping; `current` when none does.
int _jump_to_letter_simple(const std::vector<std::string>& labels, int current, const std::string& ch);

// A short confirmation sound: "warn", anything else counts as "ok".
void _confirm(const std::string& kind);

// The welcome screen, until Return.
void ShowTitleScreen();

// The first jump key with a press edge in this pass, if any.
std::optional<char> pressed_jump_key();

}  // namespace korvel
