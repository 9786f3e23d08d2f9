#include "game/paddle.h"

#include "audio/catalogue.h"
#include "audio/volume.h"
#include "files/settings.h"
#include "game/ball.h"
#include "game/bot.h"
#include "game/rules.h"
#include "game/state.h"
#include "io/input.h"
#include "net/session_state.h"
#include "net/transport.h"
#include "net/wire.h"
#include "platform/media.h"
#include "speech/speech.h"

namespace korvel {

namespace {

void send_position() { SendString(wire::paddle(g_match.Me.x)); }

void step(int dir) {
  if (dir < 0)
    MoveLeft();
  else
    MoveRight();
}

}  // namespace

bool _net_active() {
  if (g_match.VsBot) return false;
  return SESS.AmServer ? SESS.OPID.has_value() : SESS.ConnectionHND.has_value();
}

void MoveLeft() {
  if (g_match.Me.x > 1) {
    g_match.Me.x -= 1;
    play_centred(SFX_MeMove);
  } else {
    play_centred(SFX_MeBorder);
  }
  send_position();
}

void MoveRight() {
  if (g_match.Me.x < Config_BoardWidth - 1) {
    g_match.Me.x += 1;
    play_centred(SFX_MeMove);
  } else {
    play_centred(SFX_MeBorder);
  }
  send_position();
}

void paddle_keys() {
  // Left and J are separate keys that do the same; so are Right and L.
  // Every key's edge is asked for, so none is left pending for a later frame.
  const bool left_arrow = KeyboardPressed(media::key::Left), left_j = KeyboardPressed(media::key::J);
  const bool right_arrow = KeyboardPressed(media::key::Right), right_l = KeyboardPressed(media::key::L);
  const bool left_pressed = left_arrow || left_j;
  const bool right_pressed = right_arrow || right_l;
  if (left_pressed) MoveLeft();
  if (right_pressed) MoveRight();

  // Key repeat: a held key steps again at frames 7, 10, 13 ... counting its press as frame 1.
  const int held = (KeyboardPushed(media::key::Left) || KeyboardPushed(media::key::J))    ? -1
                   : (KeyboardPushed(media::key::Right) || KeyboardPushed(media::key::L)) ? +1
                                                                                          : 0;
  if (held != g_match._key_repeat_dir) {
    g_match._key_repeat_dir = held;
    g_match._key_repeat_tick = 0;
  }
  if (held != 0) {
    g_match._key_repeat_tick += 1;
    const int delay = g_run.T.KeyRepeatInitialDelayTicks;
    if (g_match._key_repeat_tick > delay && (g_match._key_repeat_tick - delay) % g_run.T.KeyRepeatIntervalTicks == 0)
      step(held);
  }

  const bool up = KeyboardPressed(media::key::Up), lctrl = KeyboardPressed(media::key::LCtrl),
             rctrl = KeyboardPressed(media::key::RCtrl);
  if (up || lctrl || rctrl) ShootBall();

  int dx = 0;
  bool left_button = false;
  media::get().mouse_state(dx, left_button);
  g_match.MouseDelta += dx;
  int& latch = g_match.MouseButtonsPressed["left"];
  if (left_button && !latch) {
    latch = 1;
    ShootBall();
  } else if (!left_button && latch) {
    latch = 0;
  }
  // One step per third frame with motion; the count is shared by both directions and kept at rest.
  if (g_match.MouseDelta > 0) {
    if (++g_match.MouseTick > 2) {
      MoveRight();
      g_match.MouseTick = 0;
    }
  } else if (g_match.MouseDelta < 0) {
    if (++g_match.MouseTick > 2) {
      MoveLeft();
      g_match.MouseTick = 0;
    }
  }
  g_match.MouseDelta = 0;

  if (g_match.VsBot && g_match.ball.going == 2) bot_move();
}

}  // namespace korvel
