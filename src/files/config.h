// The player's settings file, "config.dat": enciphered and authenticated with a key only the game
// holds, so a file it did not write, or a damaged one, is ignored rather than partly trusted.
// See config_format.h for the layout.
#pragma once

#include <cstdint>
#include <string>

#include "files/config_format.h"
#include "files/config_saver.h"
#include "korvel_build.h"

namespace korvel {

// "config.dat": in the working folder in a development run; in the player's home (~/.config/korvel, see
// user_dirs.h) in the Linux package. The portable game keeps it beside the executable where that folder
// can be written, else in the player's own folder (%APPDATA%\Korvel), which is also read first when it
// holds the file (platform/places.h).
std::string _cfg_path(build::Kind kind = build::kKind);
// The file load_config reads: _cfg_path(), or, while that is not there yet, the one beside the
// executable (settings copied with the portable game into a folder it cannot write are taken over, and
// the next save goes to the new place).
std::string _cfg_read_path(build::Kind kind = build::kKind);
// The older plain "config.json", in the same folder.
std::string _legacy_audio_cfg_path(build::Kind kind = build::kKind);

// The current key (every save) and the older one (tried second when loading).
ConfigKey _cfg_key_v2();
ConfigKey _cfg_key_v1();

// Saves the current settings: takes a snapshot here and returns at once; the settings saver
// (config_saver.h) enciphers and writes it in the background. Never fails: on an error the settings
// stay in memory, the file on the disk stays as it was, and the save is tried again later.
void save_config();

// The current settings and the file they belong in.
ConfigSnapshot config_snapshot();

// Enciphers and writes one snapshot on the calling thread (the key stretching takes about 150 ms).
// True when the file was written; on false the file on the disk is as it was and `error` (when
// given) says why. Never throws. Touches no game state, so the saver's worker can run it.
bool write_config(const ConfigSnapshot& snapshot, std::string* error = nullptr);

// After every drain: saves the current settings again when the last write failed and its pause is
// over.
void retry_failed_config_save(uint32_t now_ms);

// Applies the stored settings over the current ones. Never fails: a missing, foreign or damaged file
// leaves everything as it is. Waits first for the saves already asked for, so it reads the latest.
void load_config();

// Takes over "config.json" once (the master volume and the device) and deletes it. True when a
// setting changed. A file that is not JSON is left alone.
bool _load_legacy_audio_prefs();

}  // namespace korvel
