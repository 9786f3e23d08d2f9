// The in-game control menus opened with F1, and the restart of a match against the computer.
#pragma once

namespace korvel {

// The host's match control menu in a network match.
void InGameControlMenu();
// The menu of a match against the computer.
void InGameBotMenu();

// Starts a new match against the computer at once: positions and scores reset, the player serves.
void _start_vsbot_match();

// The control menu's start: the host starts the match; a guest asks the host to.
void _start_match_request();

}  // namespace korvel
