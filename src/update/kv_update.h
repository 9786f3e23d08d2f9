// kv_update: the update check at start-up, the download of a new build, and the hand-off that puts
// the downloaded build in place of the running one.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "korvel_build.h"
#include "report/https.h"

namespace korvel {

// ---- what the updater talks to ----

// The update server and the key that signs its builds. The game takes its build-time settings; tests
// point it at a local server.
struct UpdateServer {
  https::Server server;    // publishes /kv_version.txt, /korvel.exe and /korvel.exe.sig
  std::string public_key;  // base64 of the 32 bytes of the release key; empty: no download is trusted
};
UpdateServer& update_server();

// What the updater takes from the rest of the program besides the system (which it reaches through
// os::get(), where a test puts a recording one): whether this is a packaged build, and where its
// console lines go.
struct UpdateSeams {
  bool packaged = false;
  std::ostream* out = nullptr;  // the console lines
  std::ostream* err = nullptr;  // the error stream
};
UpdateSeams& update_seams();

// Both back to what the game uses: build-time settings and the standard streams.
void reset_update_seams();
// No update check under way: what the download says goes back to its default language.
void reset_update_state();

// ---- the check (start-up) ----

// Whether this kind of build checks for a new version at start-up and can hand over to a downloaded one.
// The Linux package does neither: apt updates it.
bool self_update_included(build::Kind kind);

inline constexpr const char* SERVER_VERSION_PATH = "/kv_version.txt";
inline constexpr const char* SERVER_EXE_PATH = "/korvel.exe";
inline constexpr const char* SERVER_SIGNATURE_PATH = "/korvel.exe.sig";
inline constexpr const char* UPDATER_USER_AGENT = "Korvel-Updater/1.0";

// True when the game may start. Otherwise it does not return: the process ends with status 1 when the
// game may not start, or 0 after handing off to the downloaded build.
bool ensure_version_or_exit(const std::string& version, const std::string& language);

// Why the check or the download came back without what it asked for (besides a plain failure).
struct UpdateWait {
  bool cancelled = false;  // the player pressed Escape (the check only)
  bool stalled = false;    // the server stopped answering
};

// The server's version text (the first line of the version file), or absent when there is no usable answer.
// The game thread pumps events meanwhile; Escape gives the check up.
std::optional<std::string> _read_server_version(int timeout_s = 5, UpdateWait* how = nullptr);

// The version file's first 1024 bytes reduced to its first line: undecodable bytes dropped, blanks trimmed.
std::string version_from_bytes(const std::string& raw);

// Downloads the server's build, checks that its signature covers `version` (the version the server
// offers it as) and the file, and returns the path of the file; absent on any failure, and then no file
// of that name is left behind.
// The game thread pumps events meanwhile and says how far the download has come at every quarter.
std::optional<std::string> _download_new_exe(const std::string& target_dir, const std::string& exe_name,
                                             const std::string& version, UpdateWait* how = nullptr);

// Starts the downloaded build in hand-off mode.
void _spawn_self_updater(const std::string& exe_path, const std::string& new_exe_path);

// The question box: true for yes (also when no box can be shown).
bool _ask_user_for_update_windows(const std::string& local_version, const std::string& server_version, bool polish);
// An information box; when none can be shown its text goes to the error stream.
void _show_info_windows(const std::string& title, const std::string& text);

// The updater's language: Polish unless the hint begins with "en" (in any case).
bool updater_speaks_polish(const std::string& language);

// ---- the hand-off ----

// The hand-off run (`--apply-update TARGET` anywhere in `args`): copies this program over the target and
// starts it. Returns the exit status, always 0.
int run_update_handoff(const std::vector<std::string>& args);

// Start-up, first thing after the entry line: the game the hand-off started removes the downloaded build.
// Runs only on Windows, where the hand-off is used.
void delete_downloaded_build_on_start();
// Start-up, after the mixer opened: a game started by the hand-off gives the old one time to end first.
void wait_after_update_handoff();

}  // namespace korvel
