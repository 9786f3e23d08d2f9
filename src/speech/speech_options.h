// The player's speech choices of Options, Speech, from the settings into the speech channels and the
// pacer.
#pragma once

#include <string_view>

#include "speech/speech_output.h"

namespace korvel {

// The names the settings file keeps the output by; a name this build does not know is Automatic.
SpeechOutput speech_output_from_name(std::string_view name);
const char* speech_output_name(SpeechOutput output);

// The settings' output and voice rate into speech_channel_prefs(), which the channels follow. Start-up
// calls it after the settings are loaded and before the channels are opened.
void load_speech_channel_prefs();

// After a change in Options, Speech: the channels, the pacer and speech-dispatcher follow at once (the
// environment variables still win for the run).
void apply_speech_options();

}  // namespace korvel
