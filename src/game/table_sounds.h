// The table's sounds placed where they happen: the ball's and the opponent's paddle's, heard from the
// local player's paddle.
#pragma once

#include <string>

#include "audio/positional.h"

namespace korvel {

// The two placements every caller uses: a sound at the ball, and a sound at the opponent's paddle.
void place_at_ball(const std::string& SoundHandle) noexcept;
void place_at_opponent(const std::string& SoundHandle) noexcept;

void UpdateSounds();

}  // namespace korvel
