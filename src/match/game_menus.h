// The menus that set up a match: the computer opponent (length, then level) and the match mode of a
// hosted network match.
#pragma once

#include <optional>

namespace korvel {

// Two stages, the match length and then the level; ends in a match against the computer, or returns to
// the main menu when left.
void BotMenu();

// The match mode 1, 2 or 3 (7, 11, 21 points), or nothing when the player leaves without a choice.
std::optional<int> GameModeMenu();

}  // namespace korvel
