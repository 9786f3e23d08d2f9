// Options: the player's speech and sound choices, reached from the main menu. Each item speaks its label
// with its value; Enter moves to the next value, Left and Right step a number (or the value back and
// forth); every change is saved at once and takes effect at once.
#pragma once

#include <string>
#include <vector>

#include "speech/speech_output.h"

namespace korvel {

// The main menu's entry, in the current language.
std::string options_entry_label();

// Speech and Sound; returns to the main menu.
void OptionsMenu();
void SpeechOptionsMenu();
void SoundOptionsMenu();

// The speech outputs the system offers, in the order Enter steps through them.
std::vector<SpeechOutput> speech_outputs_offered(bool windows);

// The items with their current values (from the settings), in the current language; the last is "Back".
std::vector<std::string> speech_option_items();
std::vector<std::string> sound_option_items();

// The music volume as the Sound menu says it: 0 to 100 percent for the setting's 0 to 10.
int music_volume_percent();

}  // namespace korvel
