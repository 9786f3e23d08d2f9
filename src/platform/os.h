// The operating-system seam: what the game takes from Windows, with a win32 and a posix implementation
// and a recording one for tests.
// Texts and paths are UTF-8 on both sides; the win32 side converts at the boundary.
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace korvel {

namespace os {

// ---- constants and requests ----

// MessageBoxW flags and answers the game uses.
inline constexpr unsigned kMbYesNo = 0x4;
inline constexpr unsigned kMbIconInformation = 0x40;
inline constexpr unsigned kMbTopmost = 0x40000;
inline constexpr int kIdOk = 1;
inline constexpr int kIdYes = 6;
inline constexpr int kIdNo = 7;

// Sticky Keys' flags (STICKYKEYS.dwFlags) the game looks at.
inline constexpr unsigned long kSkfStickyKeysOn = 0x1;
inline constexpr unsigned long kSkfHotkeyActive = 0x4;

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
  // The child may bring its window to the front although it is not ours (AllowSetForegroundWindow for its
  // process, granted before it runs). Works only while we may do so ourselves; nothing elsewhere.
  bool allow_foreground = false;
};

// The operating system's name ("Windows", "Linux" ...), release ("10", "6.1.0-18-amd64"), version
// ("10.0.19045", the kernel's build text) and machine type ("AMD64", "x86_64"); empty when unknown.
struct SystemInfo {
  std::string name;
  std::string release;
  std::string version;
  std::string machine;
};

// The per-user folders of the game, for what must live somewhere when the game's own folder cannot be
// written: Roaming (%APPDATA%\Korvel on Windows) follows the player's account and holds the settings;
// Local (%LOCALAPPDATA%\Korvel) stays on this computer and holds a downloaded build and the logs.
enum class UserFolder { Roaming, Local };

// ---- the seam ----

// Everything the game asks of the system once it runs. The game reaches it through get(); a test puts
// a recording one in its place (os_recording.h), so that every branch (Windows or not, the player's
// answers, a file that will not go away) can be exercised on any machine without touching the system.
class Os {
 public:
  virtual ~Os() = default;

  // Lifts the game window above all others and gives it the keyboard focus. Failures are swallowed:
  // the window then stays where the system put it.
  virtual void bring_to_front(void* native_window_handle) = 0;

  // Full path of the running executable; empty when the system cannot tell.
  virtual std::string executable_path() = 0;

  // Whether this build runs on Windows (several defaults and start-up steps differ there).
  virtual bool is_windows() = 0;

  // Shows a modal box without an owner window and returns the button pressed (kIdYes ...), or 0 when no
  // box could be shown. Only Windows has one; elsewhere the answer is always 0 and the caller falls back.
  virtual int message_box(const std::string& title, const std::string& text, unsigned flags) = 0;

  // Lets any process started from now on bring its window to the front (AllowSetForegroundWindow(ASFW_ANY)).
  virtual void allow_set_foreground_any() = 0;

  // Starts the program and returns at once; false when it could not be started. The child inherits no
  // handle of ours but the standard ones it is given.
  virtual bool spawn_process(const SpawnRequest& request) = 0;

  // Replaces `to` by a copy of `from` with its content, file times and attributes (permissions).
  // Never leaves a half-written `to` behind: on failure `to` is as it was. False on failure.
  virtual bool copy_file_with_times(const std::string& from, const std::string& to) = 0;

  // Removes a file; true when it is gone afterwards (also when it was never there).
  virtual bool remove_file(const std::string& path) = 0;
  virtual bool file_exists(const std::string& path) = 0;

  // The absolute, normalised form of a path (relative paths are taken from the current folder).
  virtual std::string full_path(const std::string& path) = 0;

  // Blocks the calling thread; for the moments before and after the media layer runs.
  virtual void sleep_ms(int ms) = 0;

  virtual std::optional<std::string> get_env(const std::string& name) = 0;
  virtual void unset_env(const std::string& name) = 0;
  // A copy of our environment as "NAME=value" entries, with `overrides` set (replacing any entry of the
  // same name, compared the way the system compares names).
  virtual std::vector<std::string> environment_with(
      const std::vector<std::pair<std::string, std::string>>& overrides) = 0;

  virtual SystemInfo system_info() = 0;

  // The folder (UTF-8), which may not exist yet; empty where the system has no such place (Linux keeps
  // its own places elsewhere).
  virtual std::string user_folder(UserFolder which) = 0;

  // Whether a new file can be made in the folder now: Program Files, a folder under Controlled Folder
  // Access or a read-only share say no. Found out by making a file there and removing it again, once per
  // folder and run.
  virtual bool folder_writable(const std::string& dir) = 0;

  // The local calendar time now; absent when the clock cannot be read.
  virtual std::optional<std::tm> local_time() = 0;

  // Sticky Keys' flags for this session (SPI_GETSTICKYKEYS); absent where there are none or they cannot
  // be read. Setting them lasts until the session ends at the latest: nothing is written to the profile.
  virtual std::optional<unsigned long> sticky_keys_flags() = 0;
  virtual bool set_sticky_keys_flags(unsigned long flags) = 0;
};

// The system the program runs on: one definition per system (os_posix.cpp, os_win32.cpp). Open to
// derivation, so that a test program can change one answer (shorter waits, a claim to be Windows) and
// keep the rest real.
class SystemOs : public Os {
 public:
  void bring_to_front(void* native_window_handle) override;
  std::string executable_path() override;
  bool is_windows() override;
  int message_box(const std::string& title, const std::string& text, unsigned flags) override;
  void allow_set_foreground_any() override;
  bool spawn_process(const SpawnRequest& request) override;
  bool copy_file_with_times(const std::string& from, const std::string& to) override;
  bool remove_file(const std::string& path) override;
  bool file_exists(const std::string& path) override;
  std::string full_path(const std::string& path) override;
  void sleep_ms(int ms) override;
  std::optional<std::string> get_env(const std::string& name) override;
  void unset_env(const std::string& name) override;
  std::vector<std::string> environment_with(const std::vector<std::pair<std::string, std::string>>& overrides) override;
  SystemInfo system_info() override;
  std::string user_folder(UserFolder which) override;
  bool folder_writable(const std::string& dir) override;
  std::optional<std::tm> local_time() override;
  std::optional<unsigned long> sticky_keys_flags() override;
  bool set_sticky_keys_flags(unsigned long flags) override;
};

// The one in use: the one last set, or the real system.
Os& get();
// Puts `os` in use (nullptr: the real system again) and returns the one it replaced (nullptr when that
// was the real system). The caller keeps `os` alive while it is in use.
Os* set(Os* os);

// Puts an Os in use for its own lifetime, then the one that was in use before.
class ScopedOs {
 public:
  explicit ScopedOs(Os& os) : previous_(set(&os)) {}
  ~ScopedOs() { set(previous_); }
  ScopedOs(const ScopedOs&) = delete;
  ScopedOs& operator=(const ScopedOs&) = delete;

 private:
  Os* previous_;
};

// ---- the same through get(), for the game's many callers ----

void bring_to_front(void* native_window_handle);
std::string executable_path();
bool is_windows();
int message_box(const std::string& title, const std::string& text, unsigned flags);
void allow_set_foreground_any();
bool spawn_process(const SpawnRequest& request);
bool copy_file_with_times(const std::string& from, const std::string& to);
bool remove_file(const std::string& path);
bool file_exists(const std::string& path);
std::string full_path(const std::string& path);
void sleep_ms(int ms);
std::optional<std::string> get_env(const std::string& name);
void unset_env(const std::string& name);
std::vector<std::string> environment_with(const std::vector<std::pair<std::string, std::string>>& overrides);
SystemInfo system_info();
std::string user_folder(UserFolder which);
bool folder_writable(const std::string& dir);
std::optional<std::tm> local_time();

// ---- the Sticky Keys shortcut ----
// Five quick presses of Shift (a rally, the history keys) would bring up the question whether to turn
// Sticky Keys on, over the game, where Enter says yes. While the game runs the shortcut is off, unless the
// player uses Sticky Keys (then their settings stay untouched); it comes back as it was at exit and after
// a crash. Both run on the Os in use; both are safe to call more than once.
void quiet_sticky_keys_shortcut();
void restore_sticky_keys_shortcut();
// Forgets what was switched off, without restoring it (tests).
void forget_sticky_keys_shortcut();

// ---- start-up ----
// These run first thing, before anything could put another Os in place, and always ask the system.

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

// Starts a program as SystemOs::spawn_process does, handing back the child's process handle (the caller
// closes it), or null. `suspended` starts it suspended, so that a test can look into it before it runs.
void* spawn_process_handle(const SpawnRequest& request, bool suspended);
#endif

}  // namespace os

}  // namespace korvel
