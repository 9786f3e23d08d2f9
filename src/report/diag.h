// The diagnostic log ("zt_diag.log") and the crash report ("zt_crash.log"), both in the working folder
// unless the kind of build gives them a folder of their own (set_diag_folder).
// Nothing here may ever stop the game: every file error is swallowed.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <source_location>
#include <string>
#include <string_view>
#include <vector>

namespace korvel {

extern bool DIAG_ENABLED;

// Writes one stamped entry when logging is on.
void _diag(const std::string& msg) noexcept;

// An entry the peer caused (a line it should not have sent). A peer can send thousands a second, so
// only the first of each kind is written; the rest are counted, and a count entry ("net: dropped 812
// malformed S lines") follows at most once every kDiagPeerCountMs. `now_ms`: the game's ticks.
inline constexpr uint32_t kDiagPeerCountMs = 1000;
void diag_peer(std::string_view kind, const std::string& msg, uint32_t now_ms);
// The file and line a log entry comes from: std::source_location, or, where the library cannot offer it
// (clang 14 over GCC 12's library lacks the builtin it needs), the same from the compiler's builtins.
#if defined(__cpp_lib_source_location)
using SourcePlace = std::source_location;
#else
class SourcePlace {
 public:
  static constexpr SourcePlace current(const char* file = __builtin_FILE(), unsigned line = __builtin_LINE()) noexcept {
    SourcePlace p;
    p.file_ = file;
    p.line_ = line;
    return p;
  }
  constexpr const char* file_name() const noexcept { return file_; }
  constexpr unsigned line() const noexcept { return line_; }

 private:
  const char* file_ = "";
  unsigned line_ = 0;
};
#endif

// "src/io/input.cpp:287": the place, from the source tree's src/ on.
std::string diag_place(const SourcePlace& at);

// A failure absorbed where it happened (a notice not said, one step of the event pump): logged as
// "WHERE: WHAT", its stamp naming the file and line of the call ("[STAMP src/io/input.cpp:287] ..."). Such
// a step can fail at every frame, so after the first entry for a WHERE only the 2nd, 4th, 8th ... are
// written, each with its count: the log stays short however long the failure lasts.
void diag_absorbed(std::string_view where, std::string_view what,
                   const SourcePlace& at = SourcePlace::current()) noexcept;

// Runs `f`; a failure stops `f` alone and is logged by diag_absorbed, at the place absorb_failure was
// called from. An orderly exit (which is no std::exception) goes through.
template <typename F>
void absorb_failure(std::string_view where, F&& f, const SourcePlace& at = SourcePlace::current()) {
  try {
    f();
  } catch (const std::exception& e) {
    diag_absorbed(where, e.what(), at);
  }
}

// The log and the crash report go into `folder` (made for the player alone when missing) instead of the
// working folder; empty: the working folder again. Set before the first entry.
void set_diag_folder(const std::string& folder);
// Where the log and the crash report are written now.
std::string diag_log_path();
std::string crash_report_path();

// Closes the open log; the next entry opens it again. Windows keeps a folder that holds an open file, so
// whoever removes the log's folder closes the log first.
void close_diag_log();
// Writes the counts that are due (all of them with `all`, which also forgets the kinds seen: the next
// session's first entries are written whole again).
void diag_peer_flush(uint32_t now_ms, bool all = false);

// "[2026-12-15 03:04:05.123456] " style stamp of the given local time (microseconds since the epoch).
std::string diag_stamp(long long epoch_us);

// The command-line switch that turns the log on for one run, whatever the variable and the build say.
inline constexpr const char* kLogsSwitch = "--logs";
// Takes every occurrence of the switch out of the arguments; true when there was one.
bool take_logs_switch(std::vector<std::string>& args);

// The enabling rule: the value of KORVEL_ENABLE_LOGS (null when unset), the kind of build, and whether the
// command line holds the switch.
bool diag_enabled_from(const char* env_value, bool packaged, bool logs_switch = false);

// Reads KORVEL_ENABLE_LOGS once, fixes DIAG_ENABLED and, when on, installs the exit and failure hooks.
void init_diagnostics(bool packaged, bool logs_switch = false);

// The description of a failure: its kind and its message.
std::string describe_exception(const std::exception_ptr& ep);

// The memory dump written beside the crash report on Windows.
std::string crash_dump_path();
// Replaces the crash report with `description` (and a line feed). Never throws.
void write_crash_report(const std::string& description);

// A fatal failure the crash guard cannot catch (an access violation on Windows), after its report and
// dump are written (with logging on): the spoken notice (only on the thread that speaks: another thread
// could collide with it), with logging on the "EXC: " entry, and the description on the error stream.
void finish_fatal_report(const std::string& description, bool on_speaking_thread);

#if defined(_WIN32)
// Installs the filter for failures no handler took (crash_win32.cpp); init_diagnostics does, always, and
// `logging` decides whether it leaves the report and the dump.
void install_crash_filter(bool logging);
#endif

// Runs the program entry. A failure nothing caught becomes, with logging on, the crash report, the
// spoken notice and the "EXC: " entry; with logging off the spoken notice alone and the description on
// the error stream. The process then ends with a failure status.
int run_guarded(const std::function<int()>& entry);

// Orderly ends of the program (quit, closed window, missing language file, the update check) go
// through here. Tests replace the handler so that an exit can be observed instead of ending the run.
[[noreturn]] void exit_program(int status);
using ExitHandler = void (*)(int status);
void set_exit_handler(ExitHandler handler);  // null restores std::exit
// Work that must finish before any orderly exit (the settings' last save). The layer that owns it
// registers it here, so the log needs no knowledge of it; each layer's work runs, in the order registered.
// install_hooks() registers them all. There are a few slots: one more than fit is logged and left out
// (false).
using BeforeExit = void (*)();
bool set_before_exit(BeforeExit fn);
// What runs before an orderly exit, in order (empty slots left out).
std::vector<BeforeExit> before_exit_steps();

// The last thing said when the program ends on its own (after a crash, without its language file). The
// speech layer sits above the log, so it registers how to say a text and wait until it is heard; until
// then nothing is said. Never throws.
using FinalNotice = void (*)(const std::string& text);
void set_final_notice(FinalNotice fn);
void speak_final_notice(const std::string& text);

// Thrown by the tests' exit handler: an orderly exit, which the crash guard lets through untouched.
struct ProgramExit {
  int status;
};

}  // namespace korvel
