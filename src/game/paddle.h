// Paddle movement and in-game keys.
#pragma once

void HandleInput();
