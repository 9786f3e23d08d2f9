// Placing the ball's and the opponent's sounds in the stereo field.
#pragma once

void UpdateSounds();
