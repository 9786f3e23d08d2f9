/*
 * Pans the ball's and the opponent's sounds by handing generate_pan the listener's x at depth 0
 * and the source's position. UpdateSounds does so again for all four sounds, so that they follow
 * movement.
 */
#include "game/table_sounds.h"

#include "audio/catalogue.h"
#include "audio/sound_mgr.h"
#include "game/state.h"

namespace korvel {

void place_at_ball(const std::string& SoundHandle) noexcept {
  generate_pan(g_match.Me.x, 0, g_match.ball.x, g_match.ball.y, Config_PanStep, Config_Volumestep, SoundHandle);
}

void place_at_opponent(const std::string& SoundHandle) noexcept {
  // The opponent's paddle supplies just an x; its depth is the fixed Config_BoardDepth.
  generate_pan(g_match.Me.x, 0, g_match.Oponent.x, Config_BoardDepth, Config_PanStep, Config_Volumestep, SoundHandle);
}

void UpdateSounds() {
  place_at_ball(SFX_Ballsound);
  place_at_ball(SFX_BallBorder);
  place_at_opponent(SFX_OpBorder);
  place_at_opponent(SFX_OpMove);
}

}  // namespace korvel
