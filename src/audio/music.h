// The looping music stream: which track plays and at what volume.
#pragma once

#include <string>

namespace korvel {

// Lives for the run.
struct MusicState {
  std::string MusicFilePlaying;    // the current track; empty: no music
  int MusicRespectVolume = 1;      // 1: the track follows the music volume setting
  int _music_paused_by_focus = 0;  // the event pump paused the track when the window lost the focus
};
extern MusicState MUS;

void reset_music_state();

// Switches the stream to Sounds/Music/<file>.wav, looped; the empty name stops the music. Asking for the
// current track only renews its flag and volume. The current name changes only once the new track plays.
void ChangeMusicTrack(const std::string& file, int RespectVolume) noexcept;

// Sets the stream's volume for the current track from the volume settings and the master volume.
void _apply_music_volume_for_context() noexcept;

// Start-up: the music stream's volume from the music setting and the master volume, before any track.
void apply_startup_music_volume() noexcept;

}  // namespace korvel
