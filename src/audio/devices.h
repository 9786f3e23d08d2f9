// The playback devices and the player's choice among them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "audio/mixer.h"

namespace korvel {

// Playback device names in the system's order, trimmed, without blanks or repeats. Never fails: a
// failure yields fewer or no names.
std::vector<std::string> _list_audio_devices();

// Switches to the device (absent or empty: the system default). Only a switch that opened the device
// itself counts: then it becomes the saved preference. Otherwise the previous device and preference
// come back and the result says what happened.
ReloadResult set_audio_device_preference(const std::optional<std::string>& device);

// When nothing opened at start-up: tries the listed devices in order and keeps the first that opens.
bool _auto_pick_audio_device();

}  // namespace korvel
