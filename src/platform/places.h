// Where the game writes its own files: the settings, the logs and a downloaded build. The packaged game
// on Windows keeps them beside korvel.exe, as players expect (they copy config.dat with the folder);
// where that folder cannot be written (Program Files, Controlled Folder Access, a read-only share) they
// go to the player's own folders instead, so nothing is lost in silence.
#pragma once

#include <string>

namespace korvel {

namespace places {

// The folder of the settings file, decided from what the system says:
//   - a settings file already in the per-user folder is the one in use (it was put there because the
//     game's folder could not be written, or the game has moved since);
//   - else the game's folder, where it can be written;
//   - else the per-user folder (empty when the system has none: the game's folder all the same).
std::string choose_settings_folder(const std::string& game_dir, bool game_dir_writable, const std::string& user_dir,
                                   bool user_file_exists);

// The same rule for the logs and a downloaded build, which have no file to keep them where they were:
// the game's folder where it can be written, else the per-user folder (when there is one).
std::string choose_writable_folder(const std::string& game_dir, bool game_dir_writable, const std::string& user_dir);

// The folder of the running executable; empty when the system cannot tell.
std::string game_folder();

// Asks the system (os::get()). A development build and any system without per-user folders keep
// today's places: `fallback`, which is the working folder for the settings and the logs.
std::string settings_folder(bool packaged, const std::string& fallback);
std::string log_folder(bool packaged, const std::string& fallback);
// Where an update is downloaded: the per-user local folder, else the game's folder.
std::string download_folder();

}  // namespace places

}  // namespace korvel
