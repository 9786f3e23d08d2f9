// Page Down and Page Up step the music volume during a match.
// Placeholder: the music volume control belongs with the other volumes in audio/; this file goes once
// audio/volume.h offers ChangeMusicVolume.
#pragma once

#include <string>

// "Up" or "Down": one step of the music volume.
void ChangeMusicVolume(const std::string& Action);
