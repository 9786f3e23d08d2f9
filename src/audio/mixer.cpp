// Minimal mixer start-up until the sound work lands: the default device with the standard format.
#include "audio/mixer.h"

#include <SDL_audio.h>

#include "platform/media.h"
#include "report/diag.h"

bool mixer_is_open() {
  media::MixerFormat f;
  return media::get().mix_query(f);
}

ReloadResult _reload_audio_backend(const std::optional<std::string>&) {
  media::Media& m = media::get();
  m.mix_close();
  std::string err;
  if (!m.mix_open({44100, AUDIO_S16SYS, 2}, 512, nullptr, err)) {
    _diag("audio: mixer init failed (device=None) err=" + err);
    return {};
  }
  if (m.mix_channels(-1) < 32) m.mix_channels(32);
  return {true, std::nullopt, false};
}

bool audio_startup() {
  ReloadResult r = _reload_audio_backend();
  if (!r.ok) {
    _diag("main: mixer init failed during startup");
  } else {
    _diag("main: mixer init ok (device=default, fallback=False)");
  }
  media::MixerFormat f;
  if (media::get().mix_query(f)) {
    _diag("main: mixer init -> (" + std::to_string(f.frequency) + ", " + std::to_string(f.format) + ", " +
          std::to_string(f.channels) + ")");
    if (media::get().mix_channels(-1) < 32) media::get().mix_channels(32);
  } else {
    _diag("main: mixer init -> not open");
  }
  return r.ok;
}
