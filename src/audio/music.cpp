// Placeholder until the music tracks land.
#include "audio/music.h"

#include <algorithm>

#include "files/settings.h"
#include "platform/media.h"

MusicState MUS;

void reset_music_state() { MUS = MusicState{}; }
void ChangeMusicTrack(const std::string&, int) {}
void _apply_music_volume_for_context() {}

void _apply_startup_music_volume() {
  double base = std::clamp(CFG.Config_MusicVolume / 10.0, 0.0, 1.0);
  double master = std::clamp(CFG.Config_MasterVolume / 100.0, 0.0, 1.0);
  media::get().music_volume(static_cast<int>(base * master * 128));
}
