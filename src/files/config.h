// The player's settings file, "config.dat": enciphered and authenticated with a key only the game
// holds, so a file it did not write, or a damaged one, is ignored rather than partly trusted.
// See config_format.h for the layout.
#pragma once

#include <string>

#include "files/config_format.h"
#include "korvel_build.h"

// "config.dat": beside the executable in the packaged game, in the working folder in a development run.
std::string _cfg_path(bool packaged = build::kPackaged);
// The older plain "config.json", in the same folder.
std::string _legacy_audio_cfg_path(bool packaged = build::kPackaged);

// The current key (every save) and the older one (tried second when loading).
ConfigKey _cfg_key_v2();
ConfigKey _cfg_key_v1();

// Writes the current settings. Never fails: on an error the settings stay in memory and the file on
// the disk stays as it was.
void save_config();

// Applies the stored settings over the current ones. Never fails: a missing, foreign or damaged file
// leaves everything as it is.
void load_config();

// Takes over "config.json" once (the master volume and the device) and deletes it. True when a
// setting changed. A file that is not JSON is left alone.
bool _load_legacy_audio_prefs();
