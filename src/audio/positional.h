// Placing sounds in the stereo field by where they happen on the table.
#pragma once

#include <string>

namespace korvel {

inline constexpr double Config_PanStep = 5;
inline constexpr double Config_Volumestep = 4;

void generate_pan(double Listener_X, double Listener_Y, double source_X, double source_Y, double PanStep,
                  double VolumeStep, const std::string& SoundHandle) noexcept;

}  // namespace korvel
