// Crowd and announcer cues: the atmosphere of a match, driven by named actions from the rally, the
// match rules and the protocol.
#pragma once

#include <string>

namespace korvel {

// One crowd action: "start", "chant", "increase", "cheer", "clap", "epicfail", "won", "lost", "reset".
// Any other text does nothing.
void CrowdControl(const std::string& action);

// Plays the announcer's recording of `action` on its own channel, then waits more than t ms with the
// window events pumped. A missing recording is silent; the wait still happens.
void VoiceControl(const std::string& action, int t);

// The announcer's registry name.
inline const std::string kVoiceHandle = "VOICE_CH";

// A per-frame hook that does nothing.
void HandleSpecials();

}  // namespace korvel
