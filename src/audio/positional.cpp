#include "audio/positional.h"

#include <algorithm>
#include <cmath>

#include "audio/catalogue.h"
#include "audio/sound_mgr.h"
#include "game/state.h"

void generate_pan(double Listener_X, double Listener_Y, double source_X, double source_Y, double PanStep,
                  double VolumeStep, const std::string& SoundHandle) {
  double pan = (source_X - Listener_X) * PanStep;
  double volume = 100 - std::fabs(source_Y - Listener_Y) * VolumeStep;
  volume = std::max(volume, 0.0);
  pan = std::clamp(pan, -100.0, 100.0);
  SoundVolume(SoundHandle, volume);
  SoundPan(SoundHandle, pan);
}

void place_at_ball(const std::string& SoundHandle) {
  generate_pan(M.Me.x, 0, M.ball.x, M.ball.y, Config_PanStep, Config_Volumestep, SoundHandle);
}

void place_at_opponent(const std::string& SoundHandle) {
  generate_pan(M.Me.x, 0, M.Oponent.x, Config_BoardDepth, Config_PanStep, Config_Volumestep, SoundHandle);
}

void UpdateSounds() {
  try {
    place_at_ball(SFX_Ballsound);
    place_at_ball(SFX_BallBorder);
    place_at_opponent(SFX_OpBorder);
    place_at_opponent(SFX_OpMove);
  } catch (const std::exception&) {
  }
}
