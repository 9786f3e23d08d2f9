// The title screen and the main menu, the hub every activity comes back to.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "menus/menu_engine.h"

namespace korvel {

// Shows the main menu and carries out the choices until one ends the main-menu flow. Everything it starts
// returns to it and the main menu is shown again: the stack stays flat over any number of matches.
// A call made while the main menu is already running (an activity "showing the main menu") returns at once,
// which hands control back to the running menu.
void HandleMenus();
// No main menu running: the state of a fresh start (app/all_state.h).
void reset_main_menu_state();

// The game's own main-menu entries, shown after the four the menu engine appends, in this order.
enum class GameEntry { Practice, LearnSounds, Options, Records };
std::vector<std::string> game_main_entries();
// The 1-based place of an entry among the game's own ones.
int game_entry_place(GameEntry e);

// The connect menu: the host address and the port, then joining. Returns after joining or on "back".
void ConnectMenu();

// A port answer: a decimal whole number with blanks around it allowed; nothing for anything else
// (or for a number no port field can hold).
std::optional<int> parse_port_answer(const std::string& answer);

}  // namespace korvel
