/*
 * Places the table's sounds from the positions in g_match, with the local paddle as the listener.
 * The rolling sound goes through heard_ball_x, which compares each call with the one before
 * through ROLLING and so changes that state whenever it is asked.
 */
#include "game/table_sounds.h"

#include "audio/catalogue.h"
#include "audio/sound_mgr.h"
#include "game/paddle.h"
#include "game/state.h"
#include "platform/media.h"

namespace korvel {

RollingSoundState ROLLING;

void reset_rolling_sound_state() { ROLLING = RollingSoundState{}; }

void place_at_ball(const std::string& SoundHandle) noexcept {
  generate_pan(g_match.Me.x, 0, g_match.ball.x, g_match.ball.y, Config_PanStep, Config_Volumestep, SoundHandle);
}

void place_at_opponent(const std::string& SoundHandle) noexcept {
  generate_pan(g_match.Me.x, 0, g_match.Oponent.x, Config_BoardDepth, Config_PanStep, Config_Volumestep, SoundHandle);
}

// Against the computer this is false, so the sound then follows the ball itself.
bool ball_waits_at_far_end() {
  const Ball& b = g_match.ball;
  return !g_match.VsBot && b.going == 2 && b.y >= Config_BoardDepth && _net_active();
}

double heard_ball_x(uint32_t now) {
  const Ball& b = g_match.ball;
  double heard = b.x;
  if (ball_waits_at_far_end()) {
    // HeldX is taken once, on arrival; later calls keep it even if the ball's x changes.
    if (!ROLLING.Held) {
      ROLLING.Held = true;
      ROLLING.HeldX = b.x;
      ROLLING.Gliding = false;
    }
    heard = ROLLING.HeldX;
  } else {
    ROLLING.Held = false;
    // The other side's stroke: the ball starts again from the opponent's paddle, and its sound glides
    // there from where it was heard instead of jumping. A point (the ball at rest) stops the sound.
    if (ROLLING.LastGoing == 2 && b.going == 1 && !g_match.VsBot && _net_active()) {
      ROLLING.Gliding = true;
      ROLLING.GlideFromX = ROLLING.LastHeardX;
      ROLLING.GlideStart = now;
    }
    if (ROLLING.Gliding) {
      // Unsigned subtraction stays right when the tick counter wraps past zero.
      const uint32_t passed = now - ROLLING.GlideStart;
      if (passed >= kRollingGlideMs || b.going != 1) {
        ROLLING.Gliding = false;
      } else {
        // The target is the ball's present x, so the glide meets a moving ball: from 10 toward 14,
        // after 25 of 100 ms, it is heard at 11.
        heard = ROLLING.GlideFromX + (b.x - ROLLING.GlideFromX) * (static_cast<double>(passed) / kRollingGlideMs);
      }
    }
  }
  // Stored last, because the next call needs them to notice the ball turning from 2 to 1 and to
  // know where to glide from.
  ROLLING.LastGoing = b.going;
  ROLLING.LastHeardX = heard;
  return heard;
}

void place_rolling_sound() noexcept {
  const double x = heard_ball_x(media::get().ticks());
  generate_pan(g_match.Me.x, 0, x, g_match.ball.y, Config_PanStep, Config_Volumestep, SFX_Ballsound);
}

void UpdateSounds() {
  place_rolling_sound();
  place_at_ball(SFX_BallBorder);
  place_at_opponent(SFX_OpBorder);
  place_at_opponent(SFX_OpMove);
}

}  // namespace korvel
