// Paddle movement and in-game keys.
#pragma once

// One step of the local paddle, with its step or border sound; the position is reported either way.
void MoveLeft();
void MoveRight();

// The input step of one frame: keys, mouse, and at its end the computer opponent's movement.
void HandleInput();

// Whether a network match has a live connection; false in a match against the computer.
bool _net_active();
