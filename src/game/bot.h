// The computer opponent: its five levels, the start of a match against it, its movement and its serve.
// Its return or miss at the far end is part of the ball's frame.
#pragma once

namespace korvel {

// Clamps the level to 1..5, sets that level's row and applies the ball preset of the same number. Takes
// effect at once, also in the middle of a match.
void set_bot_difficulty(long long level);

// One frame of the computer's paddle while the ball travels toward it (the end of the input step).
void bot_move();

// The computer's serve turn: waits a random delay, then serves (part of the ball step).
void bot_serve();

// How long the computer waits between re-aimings, and how far it moves per frame, for the ball's
// present speed.
int bot_react_ms();
double bot_step_length();

}  // namespace korvel
