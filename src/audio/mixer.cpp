/*
 * Opens the mixer and re-opens it on another device without losing the sounds or the music. A
 * reload notes the current track, closes the old mixer, tries the wanted device and then the
 * system default. Only with a mixer open does it decode the sounds, restart the track and apply
 * the volumes. MIX carries the granted format from one open to the next. Start-up goes through the
 * same reload and falls back on _auto_pick_audio_device when nothing opened.
 */
#include "audio/mixer.h"

#include "audio/devices.h"
#include "audio/music.h"
#include "audio/sound_mgr.h"
#include "audio/volume.h"
#include "files/settings.h"
#include "platform/media.h"
#include "report/diag.h"

namespace korvel {

MixerState MIX;

void reset_mixer_state() { MIX = MixerState{}; }

namespace {

constexpr int kGeneralChannels = 32;

std::string format_name(uint16_t format) {
  switch (format) {
    case media::sample_format::U8: return "U8";
    case media::sample_format::S8: return "S8";
    case media::sample_format::S16LSB: return "S16LSB";
    case media::sample_format::S16MSB: return "S16MSB";
    case media::sample_format::U16LSB: return "U16LSB";
    case media::sample_format::U16MSB: return "U16MSB";
    case media::sample_format::S32LSB: return "S32LSB";
    case media::sample_format::S32MSB: return "S32MSB";
    case media::sample_format::F32LSB: return "F32LSB";
    case media::sample_format::F32MSB: return "F32MSB";
    default: return std::to_string(format);
  }
}

void ensure_general_channels() {
  // An argument of -1 only asks for the count. The pool is grown but never shrunk here, so
  // channels added above 32 for reservations survive.
  if (media::get().mix_channels(-1) < kGeneralChannels) media::get().mix_channels(kGeneralChannels);
}

const char* py_bool(bool b) { return b ? "True" : "False"; }

}  // namespace

bool mixer_is_open() {
  media::MixerFormat f;
  return media::get().mix_query(f);
}

bool _try_init_mixer(const std::optional<std::string>& device) {
  MixerConfig& cfg = MIX.MixerInitConfig;
  std::string err;
  if (!media::get().mix_open({cfg.frequency, cfg.size, cfg.channels}, cfg.buffer, device ? device->c_str() : nullptr,
                             err)) {
    _diag("audio: mixer init failed (device=" + (device ? *device : std::string("None")) + ") err=" + err);
    return false;
  }
  media::MixerFormat got;
  if (media::get().mix_query(got)) {
    cfg.frequency = got.frequency;
    cfg.size = got.format;
    cfg.channels = got.channels;
  }
  ensure_general_channels();
  return true;
}

ReloadResult _reload_audio_backend(const std::optional<std::string>& override_device) {
  std::optional<std::string> target = override_device ? override_device : CFG.PreferredAudioDevice;
  // An empty name, from the override or the setting, becomes the system default. With no target
  // left, a failed open is not tried a second time below.
  if (target && target->empty()) target.reset();

  // A copy, because the name is cleared before the track is started again.
  const std::string track = MUS.MusicFilePlaying;
  const int respect = MUS.MusicRespectVolume;
  const bool paused = MUS._music_paused_by_focus != 0;

  media::get().music_halt();
  media::get().mix_close();

  bool fell_back = false;
  std::optional<std::string> opened = target;
  bool ok = _try_init_mixer(target);
  if (!ok && target) {
    fell_back = true;
    opened.reset();
    ok = _try_init_mixer(std::nullopt);
  }
  if (!ok) {
    // MusicFilePlaying is still set here, so a later reload that succeeds starts that track again.
    MIX.CurrentAudioDevice.reset();
    return {false, std::nullopt, false};
  }
  MIX.CurrentAudioDevice = opened;

  SND.reload_all();
  if (!track.empty()) {
    // The old stream died with the old mixer: start the track again from its beginning.
    MUS.MusicFilePlaying.clear();
    // With the name still set, ChangeMusicTrack would take its same-track path and only renew the
    // volume.
    ChangeMusicTrack(track, respect);
    if (paused) media::get().music_pause();
  } else {
    _apply_music_volume_for_context();
  }
  _apply_master_volume_to_audio();
  return {true, opened, fell_back};
}

bool audio_startup() {
  bool ok = false;
  try {
    ReloadResult r = _reload_audio_backend();
    if (!r.ok) {
      _diag("main: mixer init failed during startup");
      ok = _auto_pick_audio_device();
    } else {
      _diag("main: mixer init ok (device=" + r.device.value_or("default") + ", fallback=" + py_bool(r.fell_back) + ")");
      ok = true;
    }
  } catch (const std::exception& e) {
    diag_absorbed("main: mixer init failed during startup", e.what());
  }
  // The mixer itself is asked, since an exception after a successful open leaves ok false.
  media::MixerFormat f;
  if (media::get().mix_query(f)) {
    _diag("main: mixer init -> (" + std::to_string(f.frequency) + ", " + format_name(f.format) + ", " +
          std::to_string(f.channels) + ")");
    ensure_general_channels();
  } else {
    _diag("main: mixer init -> not open");
  }
  return ok;
}

}  // namespace korvel
