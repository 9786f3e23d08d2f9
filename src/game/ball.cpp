// Placeholder until the rally lands.
#include "game/ball.h"

void HandleBall() {}
