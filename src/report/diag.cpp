#include "report/diag.h"

#include <cxxabi.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <typeinfo>
#include <vector>

#include "platform/fileio.h"
#include "platform/places.h"
#include "platform/strings.h"
#include "platform/user_dirs.h"
#include "report/diag_state.h"

#if !defined(_WIN32)
#include <fcntl.h>
#include <unistd.h>
#endif

namespace korvel {

bool DIAG_ENABLED = false;

namespace {

constexpr const char* kDiagFile = "zt_diag.log";
constexpr const char* kCrashFile = "zt_crash.log";
constexpr const char* kDumpFile = "zt_crash.dmp";

ExitHandler g_exit_handler = nullptr;
bool g_hooks_installed = false;

// The folder that holds the log and the crash report; empty: the working folder, as bare names.
std::filesystem::path g_diag_folder;
// The crash report's path, ready for the signal hook, which may not allocate.
char g_crash_path[4096] = "zt_crash.log";

std::string diag_file(const char* name) {
  return g_diag_folder.empty() ? std::string(name) : utf8_of_path(g_diag_folder / name);
}

void exit_hook() { _diag("main: process exiting (atexit)"); }

// Passes a failure on as unhandled: the "EXC: " entry, the description on the error stream, a failure status.
[[noreturn]] void fail_unhandled(const std::string& description) {
  static bool failing = false;
  if (failing) std::_Exit(EXIT_FAILURE);
  failing = true;
  if (g_hooks_installed) _diag("EXC: " + trim_ascii_blanks(description));
  std::fputs((description + "\n").c_str(), stderr);
  std::exit(EXIT_FAILURE);
}

void terminate_hook() { fail_unhandled(describe_exception(std::current_exception())); }

#if !defined(_WIN32)
// A fatal signal leaves no room for ordinary work: only raw writes, then the default action.
void signal_hook(int sig) {
  const char* name = sig == SIGSEGV  ? "SIGSEGV"
                     : sig == SIGFPE ? "SIGFPE"
                     : sig == SIGILL ? "SIGILL"
                     : sig == SIGBUS ? "SIGBUS"
                                     : "SIGABRT";
  char line[96];
  int n = std::snprintf(line, sizeof(line), "FatalSignal: %s (signal %d)\n", name, sig);
  if (n > 0) {
    int fd = ::open(g_crash_path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
      ssize_t w = ::write(fd, line, static_cast<std::size_t>(n));
      (void)w;
      ::close(fd);
    }
    ssize_t w = ::write(2, line, static_cast<std::size_t>(n));
    (void)w;
  }
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}
#endif

}  // namespace

std::string diag_stamp(long long epoch_us) {
  std::time_t secs = static_cast<std::time_t>(epoch_us / 1000000);
  long long micros = epoch_us % 1000000;
  if (micros < 0) micros += 1000000;
  std::tm tm{};
#if defined(_WIN32)
  localtime_s(&tm, &secs);
#else
  localtime_r(&secs, &tm);
#endif
  char buf[64];
  std::snprintf(buf, sizeof(buf), "%04d-%02d-%02d %02d:%02d:%02d.%06lld", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                tm.tm_hour, tm.tm_min, tm.tm_sec, micros);
  return buf;
}

namespace {

// The log stays open while the game runs: opening and closing it for every entry cost a file system
// round trip on the frame's path. Every entry is flushed at once, so a crash loses none of them.
struct OpenLog {
  std::FILE* file = nullptr;
  std::filesystem::path folder;  // the working folder it was opened in
};
OpenLog g_log;
// The saving worker may write entries too.
std::mutex g_log_mutex;

// The one place the log is opened, for appending (created if needed, with its folder).
std::FILE* open_log_file() {
  if (!g_diag_folder.empty()) make_private_folders(utf8_of_path(g_diag_folder));
#if defined(_WIN32)
  return fopen_utf8(diag_file(kDiagFile), "ab");
#else
  return fopen_utf8(diag_file(kDiagFile), "abe");  // not inherited by a process the game starts
#endif
}

// The open log of the current working folder. The file is a bare name: when the working folder changes,
// or the file was deleted under us, the entries go to a fresh "zt_diag.log" where it is now looked for.
std::FILE* current_log() {
  std::error_code ec;
  std::filesystem::path here = std::filesystem::current_path(ec);
  if (g_log.file) {
    // A log in a folder of its own stays where it is whatever the working folder.
    bool stale = g_diag_folder.empty() && !ec && here != g_log.folder;
#if !defined(_WIN32)
    struct stat st {};
    if (::fstat(::fileno(g_log.file), &st) == 0 && st.st_nlink == 0) stale = true;
#endif
    if (!stale) return g_log.file;
    std::fclose(g_log.file);
    g_log.file = nullptr;
  }
  g_log.file = open_log_file();
  g_log.folder = here;
  return g_log.file;
}

}  // namespace

namespace {
// One entry; `place` (a file and line) goes inside the stamp's brackets, so that whoever reads the entry
// after the first "] " reads the same text with or without it.
void write_entry(const std::string& msg, const std::string& place) noexcept {
  if (!DIAG_ENABLED) return;
  try {
    using namespace std::chrono;
    long long us = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    std::string line = "[" + diag_stamp(us) + (place.empty() ? "" : " " + place) + "] " + msg + "\n";
    std::lock_guard<std::mutex> lock(g_log_mutex);
    if (std::FILE* f = current_log()) {
      std::fwrite(line.data(), 1, line.size(), f);
      std::fflush(f);
    }
  } catch (const std::exception&) {
    // The log has nowhere to report a failure of its own; the game goes on without the entry.
  }
}
}  // namespace

void _diag(const std::string& msg) noexcept { write_entry(msg, std::string()); }

std::string diag_place(const SourcePlace& at) {
  std::string file = at.file_name();
  std::replace(file.begin(), file.end(), '\\', '/');
  // The compiler names the file as it was given: absolute, or relative to the build folder (ccache).
  if (const std::size_t src = file.rfind("/src/"); src != std::string::npos) file.erase(0, src + 1);
  return file + ":" + std::to_string(at.line());
}

void set_diag_folder(const std::string& folder) {
  std::lock_guard<std::mutex> lock(g_log_mutex);
  if (g_log.file) std::fclose(g_log.file);
  g_log.file = nullptr;
  try {
    g_diag_folder = folder.empty() ? std::filesystem::path() : path_of_utf8(folder);
  } catch (const std::exception&) {
    g_diag_folder.clear();
  }
  const std::string crash = diag_file(kCrashFile);
  if (crash.size() < sizeof(g_crash_path)) {
    std::memcpy(g_crash_path, crash.c_str(), crash.size() + 1);
  } else {
    g_diag_folder.clear();  // a path too long for the crash hook: both files stay together in the working folder
    std::memcpy(g_crash_path, kCrashFile, std::strlen(kCrashFile) + 1);
  }
}

ScopedDiagState::ScopedDiagState() : enabled_(DIAG_ENABLED) {
  std::lock_guard<std::mutex> lock(g_log_mutex);
  folder_ = g_diag_folder;
  std::error_code ec;
  working_folder_ = std::filesystem::current_path(ec);
}

ScopedDiagState::~ScopedDiagState() {
  DIAG_ENABLED = false;
  close_diag_log();
  std::error_code ec;
  if (!working_folder_.empty()) std::filesystem::current_path(working_folder_, ec);
  try {
    set_diag_folder(utf8_of_path(folder_));
  } catch (const std::exception&) {
    set_diag_folder("");  // the folder cannot be named again: the working folder, as at start
  }
  DIAG_ENABLED = enabled_;
}

std::string diag_log_path() { return diag_file(kDiagFile); }
std::string crash_report_path() { return diag_file(kCrashFile); }

void close_diag_log() {
  std::lock_guard<std::mutex> lock(g_log_mutex);
  if (g_log.file) std::fclose(g_log.file);
  g_log.file = nullptr;
}

namespace {

// What the peer caused, by kind: the first entry is written whole, the rest only counted.
struct PeerKind {
  std::string kind;
  uint32_t last_written = 0;  // when the first entry or the last count was written
  unsigned long long unwritten = 0;
};
std::vector<PeerKind> g_peer_kinds;

void write_count(PeerKind& k, uint32_t now_ms) {
  _diag("net: dropped " + std::to_string(k.unwritten) + " " + k.kind + " lines");
  k.unwritten = 0;
  k.last_written = now_ms;
}

}  // namespace

void diag_peer(std::string_view kind, const std::string& msg, uint32_t now_ms) {
  if (!DIAG_ENABLED) return;
  try {
    for (PeerKind& k : g_peer_kinds) {
      if (k.kind != kind) continue;
      ++k.unwritten;
      if (now_ms - k.last_written >= kDiagPeerCountMs) write_count(k, now_ms);
      return;
    }
    g_peer_kinds.push_back(PeerKind{std::string(kind), now_ms, 0});
    _diag(msg);
  } catch (const std::exception&) {
    // The log has nowhere to report a failure of its own; the game goes on without the entry.
  }
}

namespace {

std::mutex g_absorbed_mutex;
std::vector<std::pair<std::string, unsigned long long>> g_absorbed;  // WHERE, how many times

}  // namespace

void forget_absorbed_places() {
  std::lock_guard<std::mutex> lock(g_absorbed_mutex);
  g_absorbed.clear();
}

void diag_absorbed(std::string_view where, std::string_view what, const SourcePlace& at) noexcept {
  if (!DIAG_ENABLED) return;
  try {
    std::vector<std::pair<std::string, unsigned long long>>& seen = g_absorbed;
    std::unique_lock<std::mutex> lock(g_absorbed_mutex);
    unsigned long long* count = nullptr;
    for (auto& [w, n] : seen)
      if (w == where) count = &n;
    if (!count) {
      seen.emplace_back(std::string(where), 0);
      count = &seen.back().second;
    }
    const unsigned long long n = ++*count;
    lock.unlock();
    if ((n & (n - 1)) != 0) return;  // not a power of two
    std::string line(where);
    line += ": ";
    line += what;
    if (n > 1) line += " (" + std::to_string(n) + " times)";
    write_entry(line, diag_place(at));
  } catch (const std::exception&) {
    // The log has nowhere to report a failure of its own; the game goes on without the entry.
  }
}

void diag_peer_flush(uint32_t now_ms, bool all) {
  try {
    for (PeerKind& k : g_peer_kinds)
      if (k.unwritten > 0 && (all || now_ms - k.last_written >= kDiagPeerCountMs)) write_count(k, now_ms);
    if (all) g_peer_kinds.clear();
  } catch (const std::exception&) {
    // The log has nowhere to report a failure of its own; the game goes on without the entry.
  }
}

bool take_logs_switch(std::vector<std::string>& args) {
  const auto before = args.size();
  args.erase(std::remove(args.begin(), args.end(), kLogsSwitch), args.end());
  return args.size() != before;
}

bool diag_enabled_from(const char* env_value, bool packaged, bool logs_switch) {
  if (logs_switch) return true;
  if (env_value) {
    std::string v = trim_ascii_blanks(env_value);
    for (auto& c : v) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (v == "1" || v == "true" || v == "yes") return true;
    if (v == "0" || v == "false" || v == "no") return false;
  }
  return !packaged;
}

void init_diagnostics(bool packaged, bool logs_switch) {
  DIAG_ENABLED = diag_enabled_from(std::getenv("KORVEL_ENABLE_LOGS"), packaged, logs_switch);
  // A folder the kind of build already chose stays; otherwise the packaged game on Windows writes beside
  // korvel.exe, or in the player's local folder when the game's folder cannot be written.
  if (DIAG_ENABLED && g_diag_folder.empty()) {
    try {
      if (std::string folder = places::log_folder(packaged, ""); !folder.empty()) set_diag_folder(folder);
    } catch (const std::exception& e) {
      diag_absorbed("diag: log folder", e.what());
    }
  }
#if defined(_WIN32)
  // Also with logging off: a crash still gives back what the game changed in the system.
  install_crash_filter(DIAG_ENABLED);
#endif
  if (!DIAG_ENABLED || g_hooks_installed) return;
  g_hooks_installed = true;
  std::atexit(exit_hook);
  std::set_terminate(terminate_hook);
#if !defined(_WIN32)
  for (int sig : {SIGSEGV, SIGFPE, SIGILL, SIGBUS}) std::signal(sig, signal_hook);
#endif
}

std::string describe_exception(const std::exception_ptr& ep) {
  if (!ep) return "UnknownFailure: no exception";
  try {
    std::rethrow_exception(ep);
  } catch (const std::exception& e) {
    int status = 0;
    const char* mangled = typeid(e).name();
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string kind = (status == 0 && demangled) ? demangled : mangled;
    std::free(demangled);
    return kind + ": " + e.what();
  } catch (const ProgramExit& e) {
    return "ProgramExit: status " + std::to_string(e.status);
  } catch (...) {
    return "UnknownFailure: an exception of unknown type";
  }
}

int run_guarded(const std::function<int()>& entry) {
  std::string description;
  try {
    return entry();
  } catch (const ProgramExit&) {
    throw;  // an orderly exit is not a failure
  } catch (...) {
    description = describe_exception(std::current_exception());
  }
  if (DIAG_ENABLED) write_crash_report(description);
  // Said whatever the log setting: a crash never ends the game without a word.
  speak_final_notice("CRASH: see zt_crash.log");
  if (DIAG_ENABLED) fail_unhandled(description);
  try {
    std::cerr << description << std::endl;
  } catch (const std::exception&) {
    // The error stream was the last place left to tell; the process ends with its failure status anyway.
  }
  std::exit(EXIT_FAILURE);
}

std::string crash_dump_path() { return diag_file(kDumpFile); }

void write_crash_report(const std::string& description) {
  try {
    if (!g_diag_folder.empty()) make_private_folders(utf8_of_path(g_diag_folder));
    std::ofstream(path_of_utf8(crash_report_path()), std::ios::binary | std::ios::trunc) << description << "\n";
  } catch (const std::exception&) {
    // The crash report is the last thing written: there is nothing left to report its own failure to.
  }
}

void finish_fatal_report(const std::string& description, bool on_speaking_thread) {
  // Said whatever the log setting, as by the crash guard.
  if (on_speaking_thread) speak_final_notice("CRASH: see zt_crash.log");
  if (DIAG_ENABLED) _diag("EXC: " + trim_ascii_blanks(description));
  // The process ends without the C library's own exit, which would flush a redirected stream.
  std::fputs((description + "\n").c_str(), stderr);
  std::fflush(stderr);
}

namespace {
// A few layers each have their own (the settings' last save, the router's forwarding).
std::array<BeforeExit, 4> g_before_exit{};
}  // namespace

bool set_before_exit(BeforeExit fn) {
  for (BeforeExit& slot : g_before_exit) {
    if (!slot || slot == fn) {
      slot = fn;
      return true;
    }
  }
  _diag("exit: every slot for the work before an exit is taken (" + std::to_string(g_before_exit.size()) +
        "): one more is left out");
  return false;
}

std::vector<BeforeExit> before_exit_steps() {
  std::vector<BeforeExit> steps;
  for (BeforeExit fn : g_before_exit)
    if (fn) steps.push_back(fn);
  return steps;
}

namespace {
FinalNotice g_final_notice = nullptr;
}  // namespace

void set_final_notice(FinalNotice fn) { g_final_notice = fn; }

void speak_final_notice(const std::string& text) {
  if (!g_final_notice) return;
  try {
    g_final_notice(text);
  } catch (const std::exception& e) {
    diag_absorbed("speech: last words", e.what());
  }
}

void exit_program(int status) {
  for (BeforeExit fn : g_before_exit)
    if (fn) fn();
  if (g_exit_handler) g_exit_handler(status);
  std::exit(status);
}

void set_exit_handler(ExitHandler handler) { g_exit_handler = handler; }

}  // namespace korvel
