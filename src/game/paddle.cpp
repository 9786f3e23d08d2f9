#include "game/paddle.h"

#include "audio/catalogue.h"
#include "files/settings.h"
#include "game/ball.h"
#include "game/bot.h"
#include "audio/volume.h"
#include "game/rules.h"
#include "game/state.h"
#include "io/input.h"
#include "io/speech.h"
#include "net/chat.h"
#include "net/history.h"
#include "net/ingame_menus.h"
#include "net/session_state.h"
#include "net/transport.h"
#include "platform/media.h"

namespace {

void send_position() { SendString("_P_P" + std::to_string(static_cast<long long>(M.Me.x))); }

bool shift_held() {
  return KeyboardPushed(SDLK_LSHIFT) || KeyboardPushed(SDLK_RSHIFT) || (media::get().mod_state() & KMOD_SHIFT);
}

void step(int dir) {
  if (dir < 0) MoveLeft();
  else MoveRight();
}

void speak_quietly(const char* text) {
  try {
    Speak(text);
  } catch (const std::exception&) {
  }
}

// Arrows, strokes and the mouse while a match runs.
void match_keys() {
  // Left and J are separate keys that do the same; so are Right and L.
  // Every key's edge is asked for, so none is left pending for a later frame.
  const bool left_arrow = KeyboardPressed(SDLK_LEFT), left_j = KeyboardPressed(SDLK_j);
  const bool right_arrow = KeyboardPressed(SDLK_RIGHT), right_l = KeyboardPressed(SDLK_l);
  const bool left_pressed = left_arrow || left_j;
  const bool right_pressed = right_arrow || right_l;
  if (left_pressed) MoveLeft();
  if (right_pressed) MoveRight();

  // Key repeat: a held key steps again at frames 7, 10, 13 ... counting its press as frame 1.
  const int held = (KeyboardPushed(SDLK_LEFT) || KeyboardPushed(SDLK_j))    ? -1
                   : (KeyboardPushed(SDLK_RIGHT) || KeyboardPushed(SDLK_l)) ? +1
                                                                            : 0;
  if (held != M._key_repeat_dir) {
    M._key_repeat_dir = held;
    M._key_repeat_tick = 0;
  }
  if (held != 0) {
    M._key_repeat_tick += 1;
    const int delay = R.T.KeyRepeatInitialDelayTicks;
    if (M._key_repeat_tick > delay && (M._key_repeat_tick - delay) % R.T.KeyRepeatIntervalTicks == 0) step(held);
  }

  const bool up = KeyboardPressed(SDLK_UP), lctrl = KeyboardPressed(SDLK_LCTRL),
             rctrl = KeyboardPressed(SDLK_RCTRL);
  if (up || lctrl || rctrl) ShootBall();

  int dx = 0;
  bool left_button = false;
  media::get().mouse_state(dx, left_button);
  M.MouseDelta += dx;
  int& latch = M.MouseButtonsPressed["left"];
  if (left_button && !latch) {
    latch = 1;
    ShootBall();
  } else if (!left_button && latch) {
    latch = 0;
  }
  // One step per third frame with motion; the count is shared by both directions and kept at rest.
  if (M.MouseDelta > 0) {
    if (++M.MouseTick > 2) {
      MoveRight();
      M.MouseTick = 0;
    }
  } else if (M.MouseDelta < 0) {
    if (++M.MouseTick > 2) {
      MoveLeft();
      M.MouseTick = 0;
    }
  }
  M.MouseDelta = 0;

  if (M.VsBot && M.ball.going == 2) _bot_move();
}

}  // namespace

bool _net_active() {
  if (M.VsBot) return false;
  return SESS.AmServer ? SESS.OPID.has_value() : SESS.ConnectionHND.has_value();
}

void MoveLeft() {
  if (M.Me.x > 1) {
    M.Me.x -= 1;
    play_centred(SFX_MeMove);
  } else {
    play_centred(SFX_MeBorder);
  }
  send_position();
}

void MoveRight() {
  if (M.Me.x < Config_BoardWidth - 1) {
    M.Me.x += 1;
    play_centred(SFX_MeMove);
  } else {
    play_centred(SFX_MeBorder);
  }
  send_position();
}

void HandleInput() {
  ExamineKeyboard();

  if (KeyboardPushed(SDLK_PAGEDOWN)) ChangeMusicVolume("Down");
  if (KeyboardPushed(SDLK_PAGEUP)) ChangeMusicVolume("Up");

  const bool typing = CHAT.ChatInputActive != 0;

  if (!typing && KeyboardPressed(SDLK_ESCAPE)) {
    ClearGame(1);
    return;
  }

  if (!typing && KeyboardPressed(SDLK_F3)) _announce_local_match_settings();

  bool score_asked = false;
  if (!typing) {
    const bool s_pressed = KeyboardPressed(SDLK_s);
    const bool s_held = KeyboardPushed(SDLK_s);
    if (s_pressed || (s_held && !M._s_latch)) {
      score_asked = true;
      M._s_latch = 1;
    }
    if (!s_held) M._s_latch = 0;
  }

  if (!typing) {
    const bool open_bracket = KeyboardPressed(SDLK_LEFTBRACKET);
    const bool close_bracket = KeyboardPressed(SDLK_RIGHTBRACKET);
    if (open_bracket || close_bracket) _history_switch();
    if (KeyboardPressed(SDLK_COMMA)) _history_back(shift_held());
    if (KeyboardPressed(SDLK_PERIOD)) _history_forward(shift_held());
  }

  if (KeyboardPressed(SDLK_F2) && _net_active()) _write_chat_message();

  if (!typing && KeyboardPressed(SDLK_F1)) {
    if (_net_active()) {
      if (SESS.AmServer) InGameControlMenu();
      else speak_quietly(tr("Tylko host zarządza rozgrywką", "Only the host can control the match"));
    } else if (M.VsBot) {
      if (!M.GameActive || M.ServeActive == 1) InGameBotMenu();
      else speak_quietly(tr("Menu dostępne tylko podczas Twojego serwu", "Menu available only on your serve"));
    }
  }

  if (M.paused || CHAT.ChatInputActive) {
    if (score_asked) _speak_score();
    return;
  }

  if (M.GameActive) match_keys();

  if (score_asked) _speak_score();
}
