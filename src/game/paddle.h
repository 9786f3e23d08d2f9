// Paddle movement and in-game keys.
#pragma once

namespace korvel {

// One step of the local paddle, with its step or border sound; the position is reported either way.
void MoveLeft();
void MoveRight();

// Arrows, strokes and the mouse while a match runs, and at the end the computer opponent's movement
// (the end of the frame's input step).
void paddle_keys();

// Whether a network match has a live connection; false in a match against the computer.
bool _net_active();

}  // namespace korvel
