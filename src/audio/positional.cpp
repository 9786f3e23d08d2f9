/*
 * Turns a sound's offset from the listener into pan and volume.
 */
#include "audio/positional.h"

#include <algorithm>
#include <cmath>

#include "audio/sound_mgr.h"

namespace korvel {

void generate_pan(double Listener_X, double Listener_Y, double source_X, double source_Y, double PanStep,
                  double VolumeStep, const std::string& SoundHandle) noexcept {
  // With step 5, 8 to the right gives pan 40.
  double pan = (source_X - Listener_X) * PanStep;
  // With step 4, a distance of 10 gives 60, and 25 or more gives silence.
  double volume = 100 - std::fabs(source_Y - Listener_Y) * VolumeStep;
  volume = std::max(volume, 0.0);
  pan = std::clamp(pan, -100.0, 100.0);
  SoundVolume(SoundHandle, volume);
  SoundPan(SoundHandle, pan);
}

}  // namespace korvel
