// The records menu of the main menu: the player's records read out one table a line.
#pragma once

namespace korvel {

// Shows the records, one line for each match length and level played, arrowed through; Return or
// Escape goes back.
void RecordsMenu();

}  // namespace korvel
