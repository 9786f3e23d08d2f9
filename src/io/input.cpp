#include "io/input.h"

#include <algorithm>
#include <vector>

#include "audio/mixer.h"
#include "audio/music.h"
#include "audio/volume.h"
#include "files/settings.h"
#include "report/diag.h"
#include "speech/direct_speech.h"
#include "speech/speech.h"
#include "speech/speech_pacer.h"

namespace korvel {

InputState g_input;

void reset_input_state() { g_input = InputState{}; }

PumpHooks& pump_hooks() {
  // Built on the first call, so code that fills a hook while globals are still being initialised
  // finds it ready.
  static PumpHooks hooks;
  return hooks;
}

namespace {

bool is_alt(Keycode k) { return k == media::key::LAlt || k == media::key::RAlt; }

// Keys no screen answers in words: the modifiers, and the music volume, which changes without a word.
bool never_answered(Keycode k) {
  switch (k) {
    case media::key::PageUp:
    case media::key::PageDown:
    case media::key::LShift:
    case media::key::RShift:
    case media::key::LCtrl:
    case media::key::RCtrl:
    case media::key::LAlt:
    case media::key::RAlt:
    case media::key::LGui:
    case media::key::RGui:
    case media::key::CapsLock:
    case media::key::NumLock:
    case media::key::ScrollLock:
    case media::key::Mode: return true;
    default: return false;
  }
}

// Text that comes without its key (a held key's repeats, an input method's characters) is typing: outside
// text entry it answers nothing, or holding a paddle key would cut every piece of news short.
bool stray_text(const media::Event& ev) {
  if (ev.key != media::key::Unknown) return false;
  if (g_input._typing > 0) return false;
  return !(pump_hooks().typing && pump_hooks().typing());
}

void drain() {
  media::Event ev;
  while (media::get().poll_event(ev)) dispatch_event(ev);
  run_pump_steps();
}

}  // namespace

// A failure in one step of the drain never stops the next one.
void run_pump_steps() {
  absorb_failure("pump: music keep-alive", _keepalive_pump);
  absorb_failure("pump: volume hold", _process_volume_hold);
  absorb_failure("pump: volume save", [] { _maybe_commit_master_volume(); });
  absorb_failure("pump: speech", speech_pacer_pump);
}

void dispatch_event(const media::Event& ev) {
  using media::EventType;
  // A press the screen answers in words cuts speech short, as in every screen reader: the answer goes
  // out at once. A press that says nothing (a modifier, the music volume, a mouse click, a paddle step or
  // a stroke in a match) leaves speech alone, so no news is lost to it.
  if (ev.type == EventType::KeyDown && !never_answered(ev.key) && !stray_text(ev) &&
      !(pump_hooks().key_is_silent && pump_hooks().key_is_silent(ev)))
    absorb_failure("pump: speech answer", speech_key_pressed);
  absorb_failure("pump: window event", [&] { _handle_window_event(ev); });
  absorb_failure("pump: volume keys", [&] { _handle_global_shortcuts(ev); });
  if ((ev.type == EventType::KeyDown || ev.type == EventType::KeyUp) && is_alt(ev.key)) {
    _alt_guard_update(ev.type == EventType::KeyDown);
  }
  if (ev.type == EventType::Quit) {
    // The window was closed: end at once. Nothing is saved and no goodbye is sent.
    _diag("window: closed");
    media::get().shutdown();
    exit_program(0);
  }
  if (ev.type == EventType::AudioDeviceRemoved) absorb_failure("pump: sound device lost", _on_audio_device_removed);
  if (ev.type == EventType::User && ev.user_type == START_COUNTDOWN_EVENT) {
    if (pump_hooks().start_countdown) absorb_failure("pump: start countdown", pump_hooks().start_countdown);
  }
  if (ev.type == EventType::KeyDown) {
    if (pump_hooks().key_taken && pump_hooks().key_taken(ev)) return;
    g_input._key_tap_latch[ev.key] = media::get().ticks();
    // The key is also known by its place, for the keys the game finds that way (see media::physical_key).
    if (ev.scancode) g_input._key_tap_latch[media::physical_key(ev.scancode)] = media::get().ticks();
  }
}

bool KeyboardPushed(Keycode k) { return media::get().key_down(k); }

// Reports a press from a fresh latch or from a change in the live state. With a latch stamped at
// 1000 and TapLatchMs at 40, a look at 1030 returns true even if the key is up again; a look at
// 1050 drops the latch and returns true just when the key is down and not yet marked so.
bool KeyboardPressed(Keycode k) {
  auto latch = g_input._key_tap_latch.find(k);
  if (latch != g_input._key_tap_latch.end()) {
    uint32_t age = media::get().ticks() - latch->second;
    g_input._key_tap_latch.erase(latch);
    if (age <= g_input.TapLatchMs) {
      // Marked down even if the key is up again: a held key is then not counted twice by the live
      // check, and KeyboardReleased can still report the release.
      g_input._key_down_map[k] = true;
      return true;
    }
  }
  bool down = KeyboardPushed(k);
  auto it = g_input._key_down_map.find(k);
  bool prev = it != g_input._key_down_map.end() && it->second;
  if (down && !prev) {
    g_input._key_down_map[k] = true;
    return true;
  }
  if (!down && it != g_input._key_down_map.end()) it->second = false;
  return false;
}

bool KeyboardPressedKeyOrPlace(Keycode k, media::Scancode place) {
  // Both are asked before the results are joined: a short-circuited || would leave the place's
  // latch behind, to be reported as a second press at the next look.
  const bool by_key = KeyboardPressed(k);
  const bool by_place = KeyboardPressed(media::physical_key(place));
  return by_key || by_place;
}

// Reports a release just for a key that KeyboardPressed has marked down, and if KeyboardPressed
// sees the key up first, it clears the mark and the release is gone.
bool KeyboardReleased(Keycode k) {
  auto it = g_input._key_down_map.find(k);
  if (!KeyboardPushed(k) && it != g_input._key_down_map.end() && it->second) {
    it->second = false;
    return true;
  }
  return false;
}

void ExamineKeyboard() {
  speech_screen_reads_keys();
  drain();
}

void WaitWindowEvent(int ms) {
  uint32_t start = media::get().ticks();
  // The unsigned subtraction stays right when the tick counter wraps. With `ms` at 0 or below,
  // nothing is drained.
  while (static_cast<int64_t>(media::get().ticks() - start) < ms) {
    drain();
    media::get().delay(1);
  }
}

void CustomSleep(int ms) {
  uint32_t start = media::get().ticks();
  // The time is tested after the pass, so a sleep of 0 still makes one.
  do {
    WaitWindowEvent(1);
  } while (static_cast<int64_t>(media::get().ticks() - start) <= ms);
}

// A key still held afterwards looks like a new press to KeyboardPressed, so wait for its release
// first where that matters.
void ResetInputEdges() {
  g_input._key_down_map.clear();
  g_input._key_tap_latch.clear();
  media::get().pump_events();
}

void ResetInputEdges(std::initializer_list<Keycode> keys) {
  for (Keycode k : keys) {
    g_input._key_down_map.erase(k);
    g_input._key_tap_latch.erase(k);
  }
  media::get().pump_events();
}

void _wait_for_keys_release(std::initializer_list<Keycode> keys) {
  if (keys.size() == 0) return;
  try {
    for (;;) {
      if (std::none_of(keys.begin(), keys.end(), [](Keycode k) { return media::get().key_down(k); })) return;
      media::get().delay(10);
      media::get().pump_events();
      // Events are not dispatched during this wait, and speech is the one pump step that runs.
      speech_pacer_pump();
    }
  } catch (const std::exception& e) {
    diag_absorbed("pump: waiting for keys to be let go", e.what());
  }
}

void _handle_window_event(const media::Event& ev) {
  using media::EventType;
  int active = g_input._window_active;
  switch (ev.type) {
    case EventType::FocusGained:
    case EventType::Restored: active = 1; break;
    case EventType::FocusLost:
    case EventType::Minimized: active = 0; break;
    default: return;
  }
  if (active == g_input._window_active) return;
  g_input._window_active = active;
  const double now = media::get().wall_seconds();
  const std::string et = std::to_string(ev.raw_type);
  if (active) speech_window_focused();  // a screen reader may have started or stopped meanwhile
  if (active) {
    if (now - g_input._diag_last_resume_log > 0.5) {
      g_input._diag_last_resume_log = now;
      _diag("window: focus gained (event=" + et + ") alt=" + std::to_string(g_input._alt_down));
    }
    if (PAUSE_MUSIC_ON_FOCUS_LOSS && MUS._music_paused_by_focus && !MUS.MusicFilePlaying.empty()) {
      media::get().music_resume();
      _diag("audio: unpause after focus gain");
      if (!media::get().music_playing()) {
        std::string err;
        if (media::get().music_play_loop(err)) _diag("audio: play restart after focus gain");
      }
      MUS._music_paused_by_focus = 0;
    }
  } else {
    if (now - g_input._diag_last_inactive_log > 0.5) {
      g_input._diag_last_inactive_log = now;
      _diag("window: focus lost (event=" + et + ") alt=" + std::to_string(g_input._alt_down));
    }
    if (PAUSE_MUSIC_ON_FOCUS_LOSS && !MUS.MusicFilePlaying.empty()) {
      media::get().music_pause();
      _diag("audio: pause on focus lost");
      MUS._music_paused_by_focus = 1;
    }
  }
  _apply_music_volume_for_context();
}

// The only keys that act on every screen: the master volume (audio/volume.h names them).
void _handle_global_shortcuts(const media::Event& ev) {
  using media::EventType;
  if (ev.type != EventType::KeyDown && ev.type != EventType::KeyUp) return;
  const std::optional<int> step = volume_key_step(ev.key);
  if (!step) return;
  if (ev.type == EventType::KeyDown) {
    if (volume_hold_running(ev.key)) return;
    adjust_master_volume(*step, true, false, 600);
    _start_volume_hold(ev.key);
  } else {
    // However the release arrives, a hold that repeated says where it stopped: the step spoken at the
    // press is no longer true.
    _stop_volume_hold(ev.key, true);
  }
}

void _alt_guard_update(bool down) {
  int state = down ? 1 : 0;
  if (state == g_input._alt_down) return;
  g_input._alt_down = state;
  _diag("alt_guard: state=" + std::to_string(g_input._alt_down));
  absorb_failure("pump: music volume", _apply_music_volume_for_context);
}

// An unplugged headset leaves the mixer open on nothing, which the keep-alive cannot see: the game goes
// over to the system's default device at once and says so. The chosen device stays in the settings, so
// the next start tries it again.
void _on_audio_device_removed() {
  _diag("audio: output device removed (device=" + MIX.CurrentAudioDevice.value_or("default") + ")");
  const ReloadResult r = _reload_audio_backend(std::string());
  if (!r.ok) {
    _diag("audio: no device after the removal; the keep-alive tries again");
    // Leaves before the message, which would claim that sound is playing.
    return;
  }
  Speak(tr("Urządzenie dźwiękowe zostało odłączone. Dźwięk gra teraz na domyślnym urządzeniu systemu.",
           "The sound device was unplugged. Sound now plays on the system's default device."));
}

void _keepalive_pump() {
  media::Media& m = media::get();
  m.pump_events();
  const uint32_t now = m.ticks();
  if (PAUSE_MUSIC_ON_FOCUS_LOSS && !g_input._window_active) {
    if (now - g_input._diag_last_keepalive_skip > 2000) {
      g_input._diag_last_keepalive_skip = now;
      _diag("keepalive: skipped (inactive window)");
    }
    return;
  }
  if (now - g_input._last_music_keepalive_ms < 500) return;
  g_input._last_music_keepalive_ms = now;

  if (!mixer_is_open()) {
    if (g_input._alt_down) return;
    try {
      ReloadResult r = _reload_audio_backend();
      if (!r.ok) return;
      if (now - g_input._diag_last_mixer_reinit > 2000) {
        g_input._diag_last_mixer_reinit = now;
        _diag("keepalive: mixer re-init");
      }
      if (!MUS.MusicFilePlaying.empty() && !MUS._music_paused_by_focus)
        ChangeMusicTrack(MUS.MusicFilePlaying, MUS.MusicRespectVolume);
    } catch (const std::exception& e) {
      // Asked again every half second for as long as the mixer fails: the log keeps only the 1st, 2nd,
      // 4th ... of them.
      diag_absorbed("keepalive: mixer init failed", e.what());
    }
    return;
  }

  if (!MUS.MusicFilePlaying.empty() && (g_input._window_active || KEEP_AUDIO_ON_FOCUS_LOSS) && !g_input._alt_down &&
      !MUS._music_paused_by_focus) {
    if (!m.music_playing()) {
      std::string err;
      m.music_play_loop(err);
      _apply_music_volume_for_context();
      if (now - g_input._diag_last_keepalive_resume > 2000) {
        g_input._diag_last_keepalive_resume = now;
        _diag("keepalive: music resumed");
      }
    }
  }
}

}  // namespace korvel
