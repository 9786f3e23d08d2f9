/*
 * Changes the master, music and title-music volumes, applies them to the running audio and defers
 * the settings save so that a held key does not ask for one at every step. Changes go into CFG,
 * while VOL keeps the dirty flags, the tick a save is due and the held keys. _process_volume_hold
 * turns held master keys into repeated steps, and _maybe_commit_master_volume asks for the save
 * once its tick is reached. The exit path asks for whatever is still pending and then waits.
 */
#include "audio/volume.h"

#include <algorithm>

#include "audio/music.h"
#include "audio/sound_mgr.h"
#include "files/config.h"
#include "files/config_saver.h"
#include "files/settings.h"
#include "report/diag.h"
#include "speech/speech.h"

namespace korvel {

VolumeState VOL;

namespace {

ConfigWriter g_writer;

// Asks for a settings save; false when the request did not go through.
bool request_save() {
  try {
    if (g_writer)
      g_writer();
    else
      save_config();
    return true;
  } catch (const std::exception& e) {
    diag_absorbed("settings: save not asked for", e.what());
    return false;
  }
}

}  // namespace

void reset_volume_state() {
  VOL = VolumeState{};
  g_writer = nullptr;
}

void set_config_writer(ConfigWriter writer) { g_writer = std::move(writer); }

std::optional<int> volume_key_step(media::Keycode key) {
  if (key == media::key::Home) return +1;
  if (key == media::key::End) return -1;
  return std::nullopt;
}

void save_audio_preferences() { request_save(); }

void _apply_master_volume_to_audio() noexcept {
  SND.apply_master_volume();
  _apply_music_volume_for_context();
}

void _announce_master_volume(const std::optional<std::string>& limit) {
  // An absent limit equals neither text, so the current percentage is spoken.
  if (limit == "max") {
    Speak(tr("Maksymalna głośność", "Maximum volume"));
  } else if (limit == "min") {
    Speak(tr("Minimalna głośność", "Minimum volume"));
  } else {
    const std::string value = std::to_string(CFG.Config_MasterVolume);
    Speak(tr("Głośność gry ", "Game volume ") + value + tr(" procent", " percent"));
  }
}

void _schedule_master_volume_save(int delay_ms) {
  VOL._master_volume_dirty = true;
  // Each call replaces the due tick, so a run of changes ends in one save after the last. The
  // floor of 50 ms also keeps a negative delay from wrapping to a huge unsigned one.
  VOL._master_volume_save_due = media::get().ticks() + static_cast<uint32_t>(std::max(50, delay_ms));
}

void adjust_master_volume(int delta, bool speak, bool persist, int save_delay_ms) {
  const int current = CFG.Config_MasterVolume;
  // The sum is taken in long long so that a large delta cannot overflow int before the clamp: 95
  // with +10 gives 100.
  const int wanted = static_cast<int>(std::clamp<long long>(static_cast<long long>(current) + delta, 0, 100));
  if (wanted == current) {
    // At a limit nothing is applied or saved, only the limit is spoken: 100 with +1 says the
    // maximum.
    if (speak && delta != 0) _announce_master_volume(delta > 0 ? "max" : "min");
    return;
  }
  CFG.Config_MasterVolume = wanted;
  _apply_master_volume_to_audio();
  if (persist) {
    save_audio_preferences();
    VOL._master_volume_dirty = false;
  } else {
    _schedule_master_volume_save(save_delay_ms);
  }
  if (speak) _announce_master_volume();
}

void _maybe_commit_master_volume(bool force, bool speak) {
  // Stands before the dirty check because a failed settings save needs its retry even when no
  // volume change is pending.
  if (!force) absorb_failure("settings: save retry", [] { retry_failed_config_save(media::get().ticks()); });
  if (!VOL._master_volume_dirty) return;
  // The signed difference stays right when the 32-bit tick counter wraps: now 0xFFFFFFF0 and due
  // 0x50 give -96, so the save still waits.
  if (!force && VOL._master_volume_save_due != 0 &&
      static_cast<int32_t>(media::get().ticks() - VOL._master_volume_save_due) < 0)
    return;
  if (!request_save()) {
    // Still pending, asked again after a pause rather than at every drain.
    if (!force) _schedule_master_volume_save(static_cast<int>(kVolumeSaveRetryMs));
    return;
  }
  VOL._master_volume_dirty = false;
  if (speak) _announce_master_volume();
}

void maybe_commit_music_volume() {
  if (!VOL.music_volume_dirty) return;
  if (media::get().key_down(media::key::PageUp) || media::get().key_down(media::key::PageDown)) return;
  VOL.music_volume_dirty = false;
  // A request that did not go through is asked again with the deferred master-volume save.
  if (!request_save()) _schedule_master_volume_save(static_cast<int>(kVolumeSaveRetryMs));
}

void save_settings_before_exit() {
  absorb_failure("settings: last save", [] {
    // The key check of maybe_commit_music_volume is bypassed, as a Page key may still be down at
    // exit.
    if (VOL.music_volume_dirty) {
      VOL.music_volume_dirty = false;
      request_save();
    }
    _maybe_commit_master_volume(true);
    // Must come last: the wait covers only saves already asked for.
    finish_config_saves(config_exit_bound());
  });
}

void _start_volume_hold(media::Keycode key) {
  // Keys without a step are kept out of the map, which lets _process_volume_hold dereference
  // volume_key_step unchecked.
  if (!volume_key_step(key)) return;
  VOL._volume_hold_state[key] = media::get().ticks() + _VOLUME_REPEAT_INITIAL_MS;
  VOL._volume_hold_repeat[key] = false;
}

void _stop_volume_hold(media::Keycode key, bool announce_when_dirty) {
  VOL._volume_hold_state.erase(key);
  bool repeated = false;
  if (auto it = VOL._volume_hold_repeat.find(key); it != VOL._volume_hold_repeat.end()) {
    repeated = it->second;
    VOL._volume_hold_repeat.erase(it);
  }
  // Replaces the due tick left by the last step, so the save follows the release after 100 or 300
  // ms.
  if (VOL._master_volume_dirty) _schedule_master_volume_save(repeated ? 100 : 300);
  // Repeated steps are silent, so the volume reached is spoken once here.
  if (announce_when_dirty && repeated) _announce_master_volume();
}

bool volume_hold_running(media::Keycode key) { return VOL._volume_hold_state.count(key) != 0; }

void _process_volume_hold() {
  maybe_commit_music_volume();
  // The music check above has to run first, since it is needed when no master key is held.
  if (VOL._volume_hold_state.empty()) return;
  // The keys are copied because _stop_volume_hold erases from the hold map, which would break a
  // loop running over it.
  std::map<media::Keycode, bool> down;
  uint32_t now = 0;
  try {
    for (const auto& [key, due] : VOL._volume_hold_state) down[key] = media::get().key_down(key);
    now = media::get().ticks();
  } catch (const std::exception& e) {
    // No room to note the held keys: the hold ends here, and its change is saved at once.
    diag_absorbed("volume: held keys", e.what());
    VOL._volume_hold_state.clear();
    VOL._volume_hold_repeat.clear();
    _maybe_commit_master_volume(true);
    return;
  }
  for (const auto& [key, is_down] : down) {
    if (!is_down) {
      _stop_volume_hold(key, true);
      continue;
    }
    auto it = VOL._volume_hold_state.find(key);
    if (it == VOL._volume_hold_state.end()) continue;
    if (static_cast<int32_t>(now - it->second) >= 0) {
      // A step that changes the volume moves the save 600 ms ahead, well past the next repeat.
      adjust_master_volume(*volume_key_step(key), false, false, 600);
      VOL._volume_hold_repeat[key] = true;
      // Counted from now, not from the old due tick, so a late pass makes one step instead of a
      // burst: due 1350, seen at 1500, next 1550.
      it->second = now + _VOLUME_REPEAT_INTERVAL_MS;
    }
  }
}

namespace {

// One quarter step of a 0..10 volume; any other action only clamps.
double stepped(double value, const std::string& action) {
  if (action == "Down")
    value = std::max(0.0, value - 0.25);
  else if (action == "Up")
    value = std::min(10.0, value + 0.25);
  // Also brings a stored value outside the range back into it, whatever the action.
  return std::clamp(value, 0.0, 10.0);
}

}  // namespace

// A held Page key steps at every pass; saving each step would encipher the file dozens of times a
// second, so the change is saved once the key is up (maybe_commit_music_volume).
void ChangeMusicVolume(const std::string& Action) {
  const double before = CFG.Config_MusicVolume;
  CFG.Config_MusicVolume = stepped(before, Action);
  _apply_music_volume_for_context();
  if (CFG.Config_MusicVolume != before) VOL.music_volume_dirty = true;
}

void ChangeIntroVolume(const std::string& Action) {
  const double before = CFG.Config_IntroVolume;
  CFG.Config_IntroVolume = stepped(before, Action);
  // The intro volume is used for the "title" track alone, so any other track needs no update.
  if (MUS.MusicFilePlaying == "title") _apply_music_volume_for_context();
  if (CFG.Config_IntroVolume != before) VOL.music_volume_dirty = true;
}

}  // namespace korvel
