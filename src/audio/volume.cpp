#include "audio/volume.h"

#include <SDL_keycode.h>

#include <algorithm>

#include "audio/music.h"
#include "audio/sound_mgr.h"
#include "files/config.h"
#include "files/settings.h"
#include "io/speech.h"

VolumeState VOL;

namespace {

media::Media& md() { return media::get(); }

ConfigWriter g_writer;

// Writes the settings file; false when the writer failed.
bool write_config() {
  try {
    if (g_writer) g_writer();
    else save_config();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

void speak_quietly(const std::string& text) {
  try {
    Speak(text);
  } catch (const std::exception&) {
  }
}

}  // namespace

void reset_volume_state() {
  VOL = VolumeState{};
  g_writer = nullptr;
}

void set_config_writer(ConfigWriter writer) { g_writer = std::move(writer); }

std::optional<int> volume_key_step(media::Keycode key) {
  if (key == SDLK_HOME) return +1;
  if (key == SDLK_END) return -1;
  return std::nullopt;
}

void save_audio_preferences() { write_config(); }

void _apply_master_volume_to_audio() {
  try {
    SND.apply_master_volume();
  } catch (const std::exception&) {
  }
  try {
    _apply_music_volume_for_context();
  } catch (const std::exception&) {
  }
}

void _announce_master_volume(const std::optional<std::string>& limit) {
  if (limit == "max") {
    speak_quietly(tr("Maksymalna głośność", "Maximum volume"));
  } else if (limit == "min") {
    speak_quietly(tr("Minimalna głośność", "Minimum volume"));
  } else {
    const std::string value = std::to_string(CFG.Config_MasterVolume);
    speak_quietly(tr("Głośność gry ", "Game volume ") + value + tr(" procent", " percent"));
  }
}

void _schedule_master_volume_save(int delay_ms) {
  VOL._master_volume_dirty = true;
  VOL._master_volume_save_due = md().ticks() + static_cast<uint32_t>(std::max(50, delay_ms));
}

void adjust_master_volume(int delta, bool speak, bool persist, int save_delay_ms) {
  const int current = CFG.Config_MasterVolume;
  const int wanted = static_cast<int>(std::clamp<long long>(static_cast<long long>(current) + delta, 0, 100));
  if (wanted == current) {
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
  if (!VOL._master_volume_dirty) return;
  if (!force && VOL._master_volume_save_due != 0 &&
      static_cast<int32_t>(md().ticks() - VOL._master_volume_save_due) < 0)
    return;
  if (!write_config()) return;  // still pending: the next drain tries again
  VOL._master_volume_dirty = false;
  if (speak) _announce_master_volume();
}

void _start_volume_hold(media::Keycode key) {
  if (!volume_key_step(key)) return;
  VOL._volume_hold_state[key] = md().ticks() + _VOLUME_REPEAT_INITIAL_MS;
  VOL._volume_hold_repeat[key] = false;
}

void _stop_volume_hold(media::Keycode key, bool announce_when_dirty) {
  VOL._volume_hold_state.erase(key);
  bool repeated = false;
  if (auto it = VOL._volume_hold_repeat.find(key); it != VOL._volume_hold_repeat.end()) {
    repeated = it->second;
    VOL._volume_hold_repeat.erase(it);
  }
  if (VOL._master_volume_dirty) _schedule_master_volume_save(repeated ? 100 : 300);
  if (announce_when_dirty && repeated) _announce_master_volume();
}

bool _volume_hold_running(media::Keycode key) { return VOL._volume_hold_state.count(key) != 0; }

void _process_volume_hold() {
  if (VOL._volume_hold_state.empty()) return;
  std::map<media::Keycode, bool> down;
  uint32_t now = 0;
  try {
    for (const auto& [key, due] : VOL._volume_hold_state) down[key] = md().key_down(key);
    now = md().ticks();
  } catch (const std::exception&) {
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
      adjust_master_volume(*volume_key_step(key), false, false, 600);
      VOL._volume_hold_repeat[key] = true;
      it->second = now + _VOLUME_REPEAT_INTERVAL_MS;
    }
  }
}

namespace {

// One quarter step of a 0..10 volume; any other action only clamps.
double stepped(double value, const std::string& action) {
  if (action == "Down") value = std::max(0.0, value - 0.25);
  else if (action == "Up") value = std::min(10.0, value + 0.25);
  return std::clamp(value, 0.0, 10.0);
}

}  // namespace

void ChangeMusicVolume(const std::string& Action) {
  CFG.Config_MusicVolume = stepped(CFG.Config_MusicVolume, Action);
  _apply_music_volume_for_context();
  save_audio_preferences();
}

void ChangeIntroVolume(const std::string& Action) {
  CFG.Config_IntroVolume = stepped(CFG.Config_IntroVolume, Action);
  if (MUS.MusicFilePlaying == "title") _apply_music_volume_for_context();
  save_audio_preferences();
}
