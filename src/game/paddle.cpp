// Placeholder until the in-game keys land: the frame still reads the keyboard.
#include "game/paddle.h"

#include "io/input.h"

void HandleInput() { ExamineKeyboard(); }
