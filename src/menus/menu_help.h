// One sentence of help for each menu item, spoken when the player presses F1 on it, and the line the
// title screen adds after the welcome.
#pragma once

#include <string>
#include <vector>

namespace korvel {

// An entry of the main menu that the game adds after the menu file's items: its label and its help,
// in both languages (the label tells the entry, whichever language the menu is read in).
struct EntryHelp {
  const char* label_pl;
  const char* label_en;
  const char* help_pl;
  const char* help_en;
};
const std::vector<EntryHelp>& main_entry_help();

// The help of the item at `pos` (1-based) of the menu `lname` (lower case), whose first `file_items`
// items came from its file; empty when the item has none of its own.
std::string menu_item_help(const std::string& lname, int pos, int file_items, const std::string& label);

// The help of an entry the game puts before a menu file's items (the connect menu's "Games on this
// network"); empty when it has none of its own.
std::string leading_item_help(const std::string& label);

// "Press Enter to start. In any menu, F1 tells what the item does."
std::string title_screen_keys_line();

}  // namespace korvel
