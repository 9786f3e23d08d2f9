// Master, music and title-music volumes.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "platform/media.h"

inline constexpr uint32_t _VOLUME_REPEAT_INITIAL_MS = 350;
inline constexpr uint32_t _VOLUME_REPEAT_INTERVAL_MS = 50;

// Lives for the run.
struct VolumeState {
  bool _master_volume_dirty = false;    // a master volume change not yet written to the settings file
  uint32_t _master_volume_save_due = 0;  // tick from which it may be written; 0: at the next check
  std::map<media::Keycode, uint32_t> _volume_hold_state;  // held key -> tick of its next repeat
  std::map<media::Keycode, bool> _volume_hold_repeat;     // held key -> repeated at least once
};
extern VolumeState VOL;

void reset_volume_state();

// Writing the settings file. The game uses save_config; tests put a counter in its place.
// An exception from the writer counts as a failed save. Reset with the volume state.
using ConfigWriter = std::function<void()>;
void set_config_writer(ConfigWriter writer);  // empty restores save_config

// The master volume keys and their steps (Home +1, End -1); nullopt for any other key.
std::optional<int> volume_key_step(media::Keycode key);

void adjust_master_volume(int delta, bool speak = true, bool persist = true, int save_delay_ms = 500);
void _announce_master_volume(const std::optional<std::string>& limit = std::nullopt);  // "min", "max"
void _schedule_master_volume_save(int delay_ms = 400);
void _maybe_commit_master_volume(bool force = false, bool speak = false);
void save_audio_preferences();
void _apply_master_volume_to_audio();

void _start_volume_hold(media::Keycode key);
void _stop_volume_hold(media::Keycode key, bool announce_when_dirty = false);
bool _volume_hold_running(media::Keycode key);
void _process_volume_hold();

// Page Up / Page Down: "Up" or "Down"; any other text only clamps and saves.
void ChangeMusicVolume(const std::string& Action);
void ChangeIntroVolume(const std::string& Action);
