#include "audio/music.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "audio/sound_mgr.h"
#include "files/assets.h"
#include "files/settings.h"
#include "platform/fileio.h"
#include "platform/media.h"
#include "report/diag.h"

namespace korvel {

MusicState MUS;

void reset_music_state() { MUS = MusicState{}; }

namespace {

// The mixer's music volume runs from 0 to 128; fractions are cut off.
int to_mixer_volume(double v) { return static_cast<int>(std::clamp(v, 0.0, 1.0) * 128); }

std::string two_decimals(double v) {
  char buf[32];
  std::snprintf(buf, sizeof(buf), "%.2f", v);
  return buf;
}

}  // namespace

void ChangeMusicTrack(const std::string& file, int RespectVolume) noexcept {
  if (file == MUS.MusicFilePlaying) {
    MUS.MusicRespectVolume = RespectVolume;
    _apply_music_volume_for_context();
    return;
  }
  media::get().music_halt();
  // Every step below that allocates (a path, a log line, the track's name) is inside: a failure leaves
  // the music off and is logged.
  try {
    if (file.empty()) {
      MUS.MusicFilePlaying.clear();
      MUS.MusicRespectVolume = 1;
      _diag("audio: stop music (empty request)");
      return;
    }
    const std::string path = pjoin(pjoin(ROOT, "Sounds", "Music"), file + ".wav");
    if (!path_exists_utf8(path)) {
      // The previous track stays current: the keep-alive plays it again from its start.
      _diag("audio: missing track " + path);
      return;
    }
    std::string err;
    if (!media::get().music_load(path, err)) {
      _diag("audio: load failed " + path + " err=" + err);
      return;
    }
    _diag("audio: loaded track " + path);
    if (!media::get().music_play_loop(err)) {
      _diag("audio: play failed " + file + " err=" + err);
      return;
    }
    _diag("audio: play loop start " + file);
    MUS.MusicFilePlaying = file;
  } catch (const std::exception& e) {
    diag_absorbed("audio: change track failed", e.what());
    return;
  }
  MUS.MusicRespectVolume = RespectVolume;
  _apply_music_volume_for_context();
}

void _apply_music_volume_for_context() noexcept {
  try {
    if (MUS.MusicFilePlaying.empty()) return;
    if (MUS._music_paused_by_focus) {
      _diag("audio: skip volume apply (paused by focus)");
      return;
    }
    double base = 1.0;
    if (MUS.MusicFilePlaying == "title")
      base = CFG.Config_IntroVolume / 10.0;
    else if (MUS.MusicRespectVolume == 1)
      base = CFG.Config_MusicVolume / 10.0;
    base = std::clamp(base, 0.0, 1.0);
    const double master = SoundMgr::_master_volume_factor();
    media::get().music_volume(to_mixer_volume(base * master));
    _diag("audio: volume set to " + two_decimals(base * master) + " (file=" + MUS.MusicFilePlaying +
          ", respect=" + std::to_string(MUS.MusicRespectVolume) + ", master=" + two_decimals(master) + ")");
  } catch (const std::exception& e) {
    // Only the log line allocates; the volume is set before it.
    diag_absorbed("audio: music volume", e.what());
  }
}

void apply_startup_music_volume() noexcept {
  const double base = std::clamp(CFG.Config_MusicVolume / 10.0, 0.0, 1.0);
  media::get().music_volume(to_mixer_volume(base * SoundMgr::_master_volume_factor()));
}

}  // namespace korvel
