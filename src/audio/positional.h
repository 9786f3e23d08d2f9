// Placing sounds in the stereo field by where they happen on the table.
#pragma once

#include <string>

inline constexpr double Config_PanStep = 5;
inline constexpr double Config_Volumestep = 4;

void generate_pan(double Listener_X, double Listener_Y, double source_X, double source_Y, double PanStep,
                  double VolumeStep, const std::string& SoundHandle);

// The two placements every caller uses: a sound at the ball, and a sound at the opponent's paddle.
void place_at_ball(const std::string& SoundHandle);
void place_at_opponent(const std::string& SoundHandle);

void UpdateSounds();
