// Placeholder until the music volume control lands with the other volumes.
#include "game/music_volume_step.h"

void ChangeMusicVolume(const std::string&) {}
