// Master, music and title-music volumes.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "platform/media.h"

namespace korvel {

inline constexpr uint32_t _VOLUME_REPEAT_INITIAL_MS = 350;
inline constexpr uint32_t _VOLUME_REPEAT_INTERVAL_MS = 50;

// Lives for the run.
struct VolumeState {
  bool _master_volume_dirty = false;                      // a master volume change whose save is not yet asked for
  uint32_t _master_volume_save_due = 0;                   // tick from which it may be written; 0: at the next check
  std::map<media::Keycode, uint32_t> _volume_hold_state;  // held key -> tick of its next repeat
  std::map<media::Keycode, bool> _volume_hold_repeat;     // held key -> repeated at least once
  // A music or title-music step whose save is not yet asked for: asked once no Page key is down.
  bool music_volume_dirty = false;
};
extern VolumeState VOL;

void reset_volume_state();

// Asking for a settings save. The game uses save_config, which hands a copy of the settings to the
// background saver and returns; tests put a counter in its place. An exception from the writer
// counts as a request that did not go through: a deferred save is then asked again after
// kVolumeSaveRetryMs. Reset with the volume state.
using ConfigWriter = std::function<void()>;
void set_config_writer(ConfigWriter writer);  // empty restores save_config
inline constexpr uint32_t kVolumeSaveRetryMs = 5000;

// The master volume keys and their steps (Home +1, End -1); nullopt for any other key.
std::optional<int> volume_key_step(media::Keycode key);

void adjust_master_volume(int delta, bool speak = true, bool persist = true, int save_delay_ms = 500);
void _announce_master_volume(const std::optional<std::string>& limit = std::nullopt);  // "min", "max"
void _schedule_master_volume_save(int delay_ms = 400);
// After every drain: a due master-volume save, and the retry of a settings save that failed.
void _maybe_commit_master_volume(bool force = false, bool speak = false);
void save_audio_preferences();
void _apply_master_volume_to_audio() noexcept;

void _start_volume_hold(media::Keycode key);
void _stop_volume_hold(media::Keycode key, bool announce_when_dirty = false);
bool volume_hold_running(media::Keycode key);
// After every drain: the master keys' repeats and releases, and the save of a music or title-music
// change once its Page key is up.
void _process_volume_hold();
void maybe_commit_music_volume();

// At an orderly exit: asks for the save of any volume change still deferred, then waits for every
// save asked for to reach the disk (kConfigExitBound at most).
void save_settings_before_exit();

// Page Up / Page Down: "Up" or "Down"; any other text only clamps. Called at every pass while the key
// is held; a change is saved once, after the key is released, and a step at a limit saves nothing.
void ChangeMusicVolume(const std::string& Action);
void ChangeIntroVolume(const std::string& Action);

}  // namespace korvel
