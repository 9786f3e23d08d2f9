#include "report/diag.h"

#include <cxxabi.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iostream>
#include <typeinfo>

#include "audio/volume.h"
#include "io/speech.h"

#if !defined(_WIN32)
#include <fcntl.h>
#include <unistd.h>
#endif

bool DIAG_ENABLED = false;

namespace {

constexpr const char* kDiagFile = "zt_diag.log";
constexpr const char* kCrashFile = "zt_crash.log";

ExitHandler g_exit_handler = nullptr;
bool g_hooks_installed = false;

std::string trim(const std::string& s) {
  const char* ws = " \t\r\n\f\v";
  auto b = s.find_first_not_of(ws);
  if (b == std::string::npos) return {};
  auto e = s.find_last_not_of(ws);
  return s.substr(b, e - b + 1);
}

void exit_hook() {
  try {
    _diag("main: process exiting (atexit)");
  } catch (const std::exception&) {
  }
}

// Passes a failure on as unhandled: the "EXC: " entry, the description on the error stream, a failure status.
[[noreturn]] void fail_unhandled(const std::string& description) {
  static bool failing = false;
  if (failing) std::_Exit(EXIT_FAILURE);
  failing = true;
  if (g_hooks_installed) _diag("EXC: " + trim(description));
  std::fputs((description + "\n").c_str(), stderr);
  std::exit(EXIT_FAILURE);
}

void terminate_hook() {
  fail_unhandled(describe_exception(std::current_exception()));
}

#if !defined(_WIN32)
// A fatal signal leaves no room for ordinary work: only raw writes, then the default action.
void signal_hook(int sig) {
  const char* name = sig == SIGSEGV ? "SIGSEGV" : sig == SIGFPE ? "SIGFPE" : sig == SIGILL ? "SIGILL"
                   : sig == SIGBUS ? "SIGBUS" : "SIGABRT";
  char line[96];
  int n = std::snprintf(line, sizeof(line), "FatalSignal: %s (signal %d)\n", name, sig);
  if (n > 0) {
    int fd = ::open(kCrashFile, O_WRONLY | O_CREAT | O_TRUNC, 0644);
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
  std::snprintf(buf, sizeof(buf), "%04d-%02d-%02d %02d:%02d:%02d.%06lld", tm.tm_year + 1900, tm.tm_mon + 1,
                tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, micros);
  return buf;
}

void _diag(const std::string& msg) {
  if (!DIAG_ENABLED) return;
  try {
    using namespace std::chrono;
    long long us = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    std::string line = "[" + diag_stamp(us) + "] " + msg + "\n";
    if (std::FILE* f = std::fopen(kDiagFile, "ab")) {
      std::fwrite(line.data(), 1, line.size(), f);
      std::fclose(f);
    }
  } catch (const std::exception&) {
  }
}

bool diag_enabled_from(const char* env_value, bool packaged) {
  if (env_value) {
    std::string v = trim(env_value);
    for (auto& c : v) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (v == "1" || v == "true" || v == "yes") return true;
    if (v == "0" || v == "false" || v == "no") return false;
  }
  return !packaged;
}

void init_diagnostics(bool packaged) {
  DIAG_ENABLED = diag_enabled_from(std::getenv("KORVEL_ENABLE_LOGS"), packaged);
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
  if (DIAG_ENABLED) {
    try {
      std::ofstream(kCrashFile, std::ios::binary | std::ios::trunc) << description << "\n";
    } catch (const std::exception&) {
    }
    try {
      Speak("CRASH: see zt_crash.log");
    } catch (const std::exception&) {
    }
    fail_unhandled(description);
  }
  try {
    std::cerr << description << std::endl;
  } catch (const std::exception&) {
  }
  std::exit(EXIT_FAILURE);
}

void exit_program(int status) {
  save_settings_before_exit();
  if (g_exit_handler) g_exit_handler(status);
  std::exit(status);
}

void set_exit_handler(ExitHandler handler) { g_exit_handler = handler; }
