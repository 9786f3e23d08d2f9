// The table's sounds placed where they happen: the ball's and the opponent's paddle's, heard from the
// local player's paddle.
#pragma once

#include <cstdint>
#include <string>

#include "audio/positional.h"

namespace korvel {

// The two placements every caller uses: a sound at the ball, and a sound at the opponent's paddle.
void place_at_ball(const std::string& SoundHandle) noexcept;
void place_at_opponent(const std::string& SoundHandle) noexcept;

void UpdateSounds();

// In a network match this side's copy of the ball waits at the far end for the other side's stroke, which
// comes a round trip later. Its sound rests there meanwhile, and when the stroke comes it glides over
// kRollingGlideMs to the returned ball instead of jumping. Only what is heard: the ball itself moves and
// decides as always. Lives for the run; each frame's placement brings it up to date.
struct RollingSoundState {
  bool Held = false;     // the ball waits at the far end; the sound rests at HeldX
  double HeldX = 0;      // where the ball was heard when it arrived
  bool Gliding = false;  // on its way from GlideFromX to the ball
  double GlideFromX = 0;
  uint32_t GlideStart = 0;  // ticks
  int LastGoing = 0;        // the ball's way when it was last heard
  double LastHeardX = 0;    // and where
};
extern RollingSoundState ROLLING;
void reset_rolling_sound_state();

inline constexpr uint32_t kRollingGlideMs = 100;

// This side's ball has reached the far end of a network match and waits for the other side.
bool ball_waits_at_far_end();
// Where across the table the rolling sound is heard at `now`: the ball's x but while it rests or glides.
double heard_ball_x(uint32_t now);
// The rolling sound placed where it is heard (every frame, and whenever it is started).
void place_rolling_sound() noexcept;

}  // namespace korvel
