// Keyboard state and the event pump that every screen runs.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>

#include "platform/media.h"

using media::Keycode;

// Lives for the run. The key maps are emptied only by ResetInputEdges.
struct InputState {
  std::map<Keycode, bool> _key_down_map;
  std::map<Keycode, uint32_t> _key_tap_latch;
  int _window_active = 1;
  int _alt_down = 0;
  int _music_paused_by_focus = 0;
  uint32_t _last_music_keepalive_ms = 0;
  double _diag_last_resume_log = 0;
  double _diag_last_inactive_log = 0;
  uint32_t _diag_last_keepalive_skip = 0;
  uint32_t _diag_last_mixer_reinit = 0;
  uint32_t _diag_last_keepalive_resume = 0;
};
extern InputState IN;

void reset_input_state();

inline constexpr bool KEEP_AUDIO_ON_FOCUS_LOSS = true;
inline constexpr bool PAUSE_MUSIC_ON_FOCUS_LOSS = false;

// The user event the host's start-of-match timer posts.
uint32_t START_COUNTDOWN_EVENT();

bool KeyboardPushed(Keycode k);
bool KeyboardPressed(Keycode k);
bool KeyboardReleased(Keycode k);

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

// What the drain does with one event; exposed for the tests.
void dispatch_event(const media::Event& ev);
