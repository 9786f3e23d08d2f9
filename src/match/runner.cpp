#include "match/runner.h"

#include "audio/music.h"
#include "audio/sound_mgr.h"
#include "audio/volume.h"
#include "files/settings.h"
#include "game/ball.h"
#include "game/crowd.h"
#include "game/history.h"
#include "game/paddle.h"
#include "game/practice.h"
#include "game/rules.h"
#include "game/state.h"
#include "game/table_sounds.h"
#include "io/input.h"
#include "match/chat.h"
#include "match/ingame_menus.h"
#include "match/match_keys.h"
#include "match/practice_run.h"
#include "match/protocol.h"
#include "match/round_trip.h"
#include "menus/menu_engine.h"
#include "net/session_state.h"
#include "net/transport.h"
#include "platform/media.h"
#include "report/diag.h"
#include "speech/speech.h"

namespace korvel {

namespace {

constexpr FrameSteps kDefaultSteps{HandleReceived, HandleStrings,  HandleBall,  HandleServer,
                                   HandleInput,    HandleSpecials, UpdateSounds};

// The frame loop reads its own keys (no menu or dialog opened from it is running).
bool g_match_keys = false;

struct MatchKeysOff {
  bool was = g_match_keys;
  MatchKeysOff() { g_match_keys = false; }
  ~MatchKeysOff() { g_match_keys = was; }
};

}  // namespace

bool match_key_is_silent(const media::Event& ev) {
  if (!g_match_keys || CHAT.ChatInputActive) return false;
  switch (ev.key) {
    case media::key::Left:
    case media::key::Right:
    case media::key::J:
    case media::key::L:
    case media::key::Up: return true;
    default: return false;
  }
}

namespace {

bool shift_held() {
  return KeyboardPushed(media::key::LShift) || KeyboardPushed(media::key::RShift) ||
         (media::get().mod_state() & media::mod::Shift);
}

// P: the pause of the match menu, at any moment of a match against the computer; over the network the
// host's pause and the guest's refusal, as F1 gives them.
void pause_key() {
  if (_net_active() && !SESS.AmServer) {
    Speak(tr("Tylko host zarządza rozgrywką", "Only the host can control the match"));
    return;
  }
  if (!_net_active() && !g_match.VsBot) return;
  if (!g_match.GameActive && !g_match.paused) return;  // no match to pause
  _pause_toggle(!g_match.paused, !_net_active());
  _confirm("ok");
}

void speak_score_or_runs() {
  if (practice_active())
    practice_speak_runs();
  else
    _speak_score();
}

}  // namespace

FrameSteps FRAME = kDefaultSteps;

const FrameSteps& default_frame_steps() { return kDefaultSteps; }

void RunFrameSteps() {
  FRAME.HandleReceived();
  FRAME.HandleStrings();
  FRAME.HandleBall();
  FRAME.HandleServer();
  FRAME.HandleInput();
  FRAME.HandleSpecials();
  FRAME.UpdateSounds();
}

void reset_frame_state() {
  FRAME = kDefaultSteps;
  g_match_keys = false;
}

void GameLoop() {
  g_match.ExitToMenu = false;
  struct MatchKeys {
    bool was = g_match_keys;
    MatchKeys() { g_match_keys = true; }
    ~MatchKeys() { g_match_keys = was; }
  } match_keys;
  begin_round_trip_notes(media::get().ticks());
  while (!g_match.ExitToMenu) {
    // Read only here: the frame in which a handler asks to leave still runs to its end.
    RunFrameSteps();
    note_round_trip(media::get().ticks());
    WaitWindowEvent(1);
    CustomSleep(16);
  }
}

void StartVsBotGame() {
  g_match.VsBot = 1;
  ChangeMusicTrack("InGame", 1);
  CrowdControl("start");
  _start_vsbot_match();
  GameLoop();
  // The main menu shows itself again when we return: its loop, not a call from here, keeps the stack
  // flat over any number of matches.
  ResetInputEdges({media::key::Escape, media::key::Return});
}

void HandleInput() {
  ExamineKeyboard();

  if (KeyboardPushed(media::key::PageDown)) ChangeMusicVolume("Down");
  if (KeyboardPushed(media::key::PageUp)) ChangeMusicVolume("Up");

  const bool typing = CHAT.ChatInputActive != 0;

  if (!typing && KeyboardPressed(media::key::Escape)) {
    ClearGame(1);
    return;
  }

  if (!typing && KeyboardPressed(media::key::F3)) announce_settings_on_f3();

  bool score_asked = false;
  if (!typing) {
    const bool s_pressed = KeyboardPressed(media::key::S);
    const bool s_held = KeyboardPushed(media::key::S);
    if (s_pressed || (s_held && !g_match._s_latch)) {
      score_asked = true;
      g_match._s_latch = 1;
    }
    if (!s_held) g_match._s_latch = 0;
  }

  if (!typing) {
    // The history keys also answer by their place: on German, French and Nordic layouts [ and ] need
    // AltGr, and on AZERTY the full stop needs Shift, so there the keys at those places serve.
    const bool open_bracket = KeyboardPressedKeyOrPlace(media::key::LeftBracket, media::place::LeftBracket);
    const bool close_bracket = KeyboardPressedKeyOrPlace(media::key::RightBracket, media::place::RightBracket);
    if (open_bracket || close_bracket) history_switch();
    if (KeyboardPressedKeyOrPlace(media::key::Comma, media::place::Comma)) history_back(shift_held());
    if (KeyboardPressedKeyOrPlace(media::key::Period, media::place::Period)) history_forward(shift_held());
  }

  if (KeyboardPressed(media::key::F2) && _net_active()) {
    MatchKeysOff editor;
    write_chat_message();
  }

  if (!typing && KeyboardPressed(media::key::F1)) {
    if (practice_active()) {
      MatchKeysOff menu;
      PracticeMenu();
    } else if (_net_active()) {
      if (SESS.AmServer) {
        MatchKeysOff menu;
        InGameControlMenu();
      } else
        Speak(tr("Tylko host zarządza rozgrywką", "Only the host can control the match"));
    } else if (g_match.VsBot) {
      if (!g_match.GameActive || g_match.ServeActive == 1) {
        MatchKeysOff menu;
        InGameBotMenu();
      } else
        Speak(tr("Menu dostępne tylko podczas Twojego serwu", "Menu available only on your serve"));
    }
  }

  if (!typing && KeyboardPressed(media::key::P)) pause_key();

  if (!typing && KeyboardPressed(media::key::H)) {
    MatchKeysOff list;
    MatchKeysList();
  }

  if (g_match.paused || CHAT.ChatInputActive) {
    if (score_asked) speak_score_or_runs();
    return;
  }

  if (g_match.GameActive) paddle_keys();

  if (score_asked) speak_score_or_runs();
}

void _close_network(bool send_bye) {
  if (!close_session_connection(send_bye)) return;
  try {
    _push_event(tr("Rozłączono", "Disconnected"), true, say::kConnectionEnd);
  } catch (const std::exception& e) {
    diag_absorbed("net: \"Disconnected\" not told", e.what());
  }
}

void ClearGame(int StillGoing) {
  _close_network(StillGoing == 1);
  static_cast<TableState&>(g_match) = TableState{};
  StopSound(-1);
  cancel_start_countdown();
  // The countdown and the match this session carried are over: nothing waiting about them is said.
  absorb_failure("speech: forget the session", [] { speech_forget(say::kMatchNews); });
  g_match.ExitToMenu = true;
}

}  // namespace korvel
