// Practice from the main menu: the computer at Easy serves every ball, with no score and no end.
#pragma once

namespace korvel {

// Runs a practice session until the player leaves it; the main menu follows.
void StartPractice();
// F1 in practice: the computer's level and "Leave practice".
void PracticeMenu();

}  // namespace korvel
