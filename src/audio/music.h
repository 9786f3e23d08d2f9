// The looping music stream: which track plays and at what volume.
#pragma once

#include <string>

struct MusicState {
  std::string MusicFilePlaying;  // empty: no music
  int MusicRespectVolume = 1;
};
extern MusicState MUS;

void reset_music_state();
void ChangeMusicTrack(const std::string& file, int RespectVolume);
void _apply_music_volume_for_context();

// Start-up: the music stream's volume from the music setting and the master volume, before any track.
void _apply_startup_music_volume();
