// The operating-system seam: what the game takes from Windows, with a win32 and a posix implementation.
// Texts and paths are UTF-8 on both sides; the win32 side converts at the boundary.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace korvel {

namespace os {

// Lifts the game window above all others and gives it the keyboard focus. Failures are swallowed:
// the window then stays where the system put it.
void bring_to_front(void* native_window_handle);

// Full path of the running executable; empty when the system cannot tell.
std::string executable_path();

// Whether this build runs on Windows (several defaults and start-up steps differ there).
bool is_windows();

// ---- start-up ----

// Called first thing, before anything loads a library: libraries are then looked for only beside the
// executable and in the system folder, never in the current folder (where anyone who can write a file
// could plant one). Nothing to do elsewhere.
void restrict_library_search();

// The arguments after the program's name, as UTF-8. Windows hands main() its arguments in the ANSI code
// page, which cannot hold every folder name ("C:\Users\Michał" may not survive it), so there they are
// read again from the UTF-16 command line; elsewhere they are argv as given.
std::vector<std::string> command_line_args(int argc, char** argv);

#ifdef _WIN32
// A UTF-16 command line split the way the C runtime splits it (CommandLineToArgvW), program name
// included, each argument as UTF-8.
std::vector<std::string> split_command_line(const std::wstring& command_line);
#endif

// ---- message boxes ----

// MessageBoxW flags and answers the game uses.
inline constexpr unsigned kMbYesNo = 0x4;
inline constexpr unsigned kMbIconInformation = 0x40;
inline constexpr unsigned kMbTopmost = 0x40000;
inline constexpr int kIdOk = 1;
inline constexpr int kIdYes = 6;
inline constexpr int kIdNo = 7;

// Shows a modal box without an owner window and returns the button pressed (kIdYes ...), or 0 when no
// box could be shown. Only Windows has one; elsewhere the answer is always 0 and the caller falls back.
int message_box(const std::string& title, const std::string& text, unsigned flags);

// Lets any process started from now on bring its window to the front (AllowSetForegroundWindow(ASFW_ANY)).
void allow_set_foreground_any();

// ---- processes ----

// Windows process creation flags the game uses.
inline constexpr unsigned long kDetachedProcess = 0x8;
inline constexpr unsigned long kCreateNewProcessGroup = 0x200;
inline constexpr unsigned long kCreateNoWindow = 0x08000000;

struct SpawnRequest {
  std::vector<std::string> argv;  // argv[0] is the program's path; no command shell is involved
  std::string working_dir;        // empty: the current one
  // Every variable of the child as "NAME=value"; absent: the child inherits ours.
  std::optional<std::vector<std::string>> environment;
  // Windows creation flags. Elsewhere any detaching flag starts the child in a session of its own,
  // so it outlives us and takes no signal meant for our terminal.
  unsigned long creation_flags = 0;
  bool null_output = false;  // standard output and error to the null device
};

// Starts the program and returns at once; false when it could not be started. The child inherits no
// handle of ours but the standard ones it is given.
bool spawn_process(const SpawnRequest& request);

#ifdef _WIN32
// spawn_process, handing back the child's process handle (the caller closes it), or null. `suspended`
// starts it suspended, so that a test can look into it before it runs.
void* spawn_process_handle(const SpawnRequest& request, bool suspended);
#endif

// ---- files ----

// Replaces `to` by a copy of `from` with its content, file times and attributes (permissions).
// Never leaves a half-written `to` behind: on failure `to` is as it was. False on failure.
bool copy_file_with_times(const std::string& from, const std::string& to);

// Removes a file; true when it is gone afterwards (also when it was never there).
bool remove_file(const std::string& path);
bool file_exists(const std::string& path);

// The absolute, normalised form of a path (relative paths are taken from the current folder).
std::string full_path(const std::string& path);

// Blocks the calling thread; for the moments before and after the media layer runs.
void sleep_ms(int ms);

// ---- environment ----

std::optional<std::string> get_env(const std::string& name);
void unset_env(const std::string& name);
// A copy of our environment as "NAME=value" entries, with `overrides` set (replacing any entry of the
// same name, compared the way the system compares names).
std::vector<std::string> environment_with(const std::vector<std::pair<std::string, std::string>>& overrides);

// ---- the system ----

// The operating system's name ("Windows", "Linux" ...), release ("10", "6.1.0-18-amd64"), version
// ("10.0.19045", the kernel's build text) and machine type ("AMD64", "x86_64"); empty when unknown.
struct SystemInfo {
  std::string name;
  std::string release;
  std::string version;
  std::string machine;
};
SystemInfo system_info();

}  // namespace os

}  // namespace korvel
