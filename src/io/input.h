// Keyboard state and the event pump that every screen runs.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>

#include "platform/media.h"

namespace korvel {

using media::Keycode;

// Lives for the run. The key maps are emptied only by ResetInputEdges.
struct InputState {
  std::map<Keycode, bool> _key_down_map;
  std::map<Keycode, uint32_t> _key_tap_latch;
  int _window_active = 1;
  int _alt_down = 0;
  uint32_t _last_music_keepalive_ms = 0;
  double _diag_last_resume_log = 0;
  double _diag_last_inactive_log = 0;
  uint32_t _diag_last_keepalive_skip = 0;
  uint32_t _diag_last_mixer_reinit = 0;
  uint32_t _diag_last_keepalive_resume = 0;
  uint32_t TapLatchMs = 40;  // a press released within this long still counts at the next frame's look
  int _typing = 0;           // a typed-answer overlay is open (each one counts itself in while it runs)
};
extern InputState g_input;

void reset_input_state();

// What the screens above the pump hang into it: the pump runs under every screen and includes none of
// them. Each is filled in by the code that owns it, as soon as that code is part of the program.
struct PumpHooks {
  // Sees every key press first while it returns true: the press is then its own (the chat editor while a
  // message is typed).
  bool (*key_taken)(const media::Event& ev) = nullptr;
  // True for a press the running screen never answers in words (a paddle step or a stroke in a match):
  // such a press leaves speech alone.
  bool (*key_is_silent)(const media::Event& ev) = nullptr;
  // The host's start-of-match timer went off.
  void (*start_countdown)() = nullptr;
  // True while a line of text is being typed outside the pump's own overlay (the chat editor).
  bool (*typing)() = nullptr;
};
PumpHooks& pump_hooks();

inline constexpr bool KEEP_AUDIO_ON_FOCUS_LOSS = true;
inline constexpr bool PAUSE_MUSIC_ON_FOCUS_LOSS = false;

// The user event the host's start-of-match timer posts.
inline constexpr uint32_t START_COUNTDOWN_EVENT = media::kFirstUserEvent + 1;

bool KeyboardPushed(Keycode k);
bool KeyboardPressed(Keycode k);
bool KeyboardReleased(Keycode k);
// Pressed as the key that types `k`, or as the key at `place` whatever it types; both edges are taken,
// so one press counts once.
bool KeyboardPressedKeyOrPlace(Keycode k, media::Scancode place);

void ExamineKeyboard();
void WaitWindowEvent(int ms);
void CustomSleep(int ms);
void ResetInputEdges();
void ResetInputEdges(std::initializer_list<Keycode> keys);
void _wait_for_keys_release(std::initializer_list<Keycode> keys);

void _handle_window_event(const media::Event& ev);
void _handle_global_shortcuts(const media::Event& ev);
void _alt_guard_update(bool down);
void _keepalive_pump();
void _on_audio_device_removed();

// What the drain does with one event; exposed for the tests.
void dispatch_event(const media::Event& ev);
// What every drain runs after the queued events: the music's keep-alive, a held volume key and its save,
// the speech pacer. A screen with a drain of its own (the typed-answer overlay) runs them too.
void run_pump_steps();

}  // namespace korvel
