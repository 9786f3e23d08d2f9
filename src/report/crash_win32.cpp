// The last resort on Windows: a failure that no handler took (an access violation, a stack overflow, an
// illegal instruction) reaches the process's unhandled-exception filter. There the game gives back what it
// changed in the system (the Sticky Keys shortcut) and, with logging on, leaves what a developer needs:
// zt_crash.log with the failure's description, a memory dump beside it that a debugger opens with the
// symbols of the release (korvel-windows-symbols.zip), the spoken notice and the "EXC: " entry.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// After windows.h, which it needs.
#include <dbghelp.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/fileio.h"
#include "platform/os.h"
#include "report/diag.h"

namespace korvel {

namespace {

using MiniDumpWriteDumpFn = BOOL(WINAPI*)(HANDLE, DWORD, HANDLE, MINIDUMP_TYPE, PMINIDUMP_EXCEPTION_INFORMATION,
                                          PMINIDUMP_USER_STREAM_INFORMATION, PMINIDUMP_CALLBACK_INFORMATION);

bool g_logging = false;
// Looked up when the filter is installed: loading a library while the process is failing may not work.
MiniDumpWriteDumpFn g_write_dump = nullptr;
// The thread that runs the game (and speaks).
DWORD g_game_thread = 0;
std::atomic<bool> g_failing{false};

const char* exception_name(DWORD code) {
  switch (code) {
    case EXCEPTION_ACCESS_VIOLATION: return "EXCEPTION_ACCESS_VIOLATION";
    case EXCEPTION_ARRAY_BOUNDS_EXCEEDED: return "EXCEPTION_ARRAY_BOUNDS_EXCEEDED";
    case EXCEPTION_DATATYPE_MISALIGNMENT: return "EXCEPTION_DATATYPE_MISALIGNMENT";
    case EXCEPTION_FLT_DIVIDE_BY_ZERO: return "EXCEPTION_FLT_DIVIDE_BY_ZERO";
    case EXCEPTION_FLT_INVALID_OPERATION: return "EXCEPTION_FLT_INVALID_OPERATION";
    case EXCEPTION_ILLEGAL_INSTRUCTION: return "EXCEPTION_ILLEGAL_INSTRUCTION";
    case EXCEPTION_IN_PAGE_ERROR: return "EXCEPTION_IN_PAGE_ERROR";
    case EXCEPTION_INT_DIVIDE_BY_ZERO: return "EXCEPTION_INT_DIVIDE_BY_ZERO";
    case EXCEPTION_PRIV_INSTRUCTION: return "EXCEPTION_PRIV_INSTRUCTION";
    case EXCEPTION_STACK_OVERFLOW: return "EXCEPTION_STACK_OVERFLOW";
    case EXCEPTION_BREAKPOINT: return "EXCEPTION_BREAKPOINT";
    case 0xC0000409: return "STATUS_STACK_BUFFER_OVERRUN";
    case 0xC0000374: return "STATUS_HEAP_CORRUPTION";
    default: return "EXCEPTION";
  }
}

// "korvel.exe+0x1a2b3": the module that holds `address` and the offset into it, which the symbols turn
// into a function and a line.
std::string where(const void* address) {
  char text[400];
  HMODULE module = nullptr;
  wchar_t path[MAX_PATH] = {};
  if (GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                         static_cast<LPCWSTR>(address), &module) &&
      GetModuleFileNameW(module, path, MAX_PATH) > 0) {
    const wchar_t* name = path;
    for (const wchar_t* p = path; *p; ++p)
      if (*p == L'\\' || *p == L'/') name = p + 1;
    char narrow[MAX_PATH * 3] = {};
    WideCharToMultiByte(CP_UTF8, 0, name, -1, narrow, sizeof(narrow), nullptr, nullptr);
    std::snprintf(
        text, sizeof(text), "%s+0x%llx", narrow,
        static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(address) - reinterpret_cast<uintptr_t>(module)));
  } else {
    std::snprintf(text, sizeof(text), "0x%llx", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(address)));
  }
  return text;
}

std::string describe(const EXCEPTION_RECORD& record) {
  char text[200];
  std::snprintf(text, sizeof(text), "%s (0x%08lX)", exception_name(record.ExceptionCode),
                static_cast<unsigned long>(record.ExceptionCode));
  std::string out = text;
  if ((record.ExceptionCode == EXCEPTION_ACCESS_VIOLATION || record.ExceptionCode == EXCEPTION_IN_PAGE_ERROR) &&
      record.NumberParameters >= 2) {
    const ULONG_PTR kind = record.ExceptionInformation[0];
    std::snprintf(text, sizeof(text), " %s address 0x%llx",
                  kind == 0   ? "reading"
                  : kind == 1 ? "writing"
                              : "executing",
                  static_cast<unsigned long long>(record.ExceptionInformation[1]));
    out += text;
  }
  return out + " at " + where(record.ExceptionAddress);
}

void write_dump(EXCEPTION_POINTERS* info) {
  if (!g_write_dump) return;
  HANDLE file = CreateFileW(path_of_utf8(crash_dump_path()).wstring().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  MINIDUMP_EXCEPTION_INFORMATION exception{};
  exception.ThreadId = GetCurrentThreadId();
  exception.ExceptionPointers = info;
  exception.ClientPointers = FALSE;
  // The stacks, and the memory they point at: enough to see where and why, small enough to send.
  const auto type =
      static_cast<MINIDUMP_TYPE>(MiniDumpNormal | MiniDumpWithIndirectlyReferencedMemory | MiniDumpWithThreadInfo);
  g_write_dump(GetCurrentProcess(), GetCurrentProcessId(), file, type, &exception, nullptr, nullptr);
  CloseHandle(file);
}

// The C++ runtime's own exceptions pass through the unhandled-exception filter on their way to
// std::terminate (which has its hook); they go on as the runtime expects.
bool is_cxx_exception(const EXCEPTION_RECORD& record) {
  return (record.ExceptionCode & 0x20FFFFFF) == 0x20474343 && !(record.ExceptionFlags & EXCEPTION_NONCONTINUABLE);
}

LONG WINAPI crash_filter(EXCEPTION_POINTERS* info) {
  if (!info || !info->ExceptionRecord) return EXCEPTION_CONTINUE_SEARCH;
  if (is_cxx_exception(*info->ExceptionRecord)) return EXCEPTION_CONTINUE_EXECUTION;
  // A failure inside this filter (or on a second thread at the same time) ends the process at once.
  if (g_failing.exchange(true)) return EXCEPTION_EXECUTE_HANDLER;
  try {
    os::restore_sticky_keys_shortcut();
  } catch (...) {
    // Inside the crash filter nothing may escape, and the report below is what is left to write.
  }
  try {
    const std::string description = describe(*info->ExceptionRecord);
    if (g_logging) {
      write_crash_report(description);
      write_dump(info);
    }
    finish_fatal_report(description, GetCurrentThreadId() == g_game_thread);
  } catch (...) {
    // Inside the crash filter nothing may escape; the process ends with the failure's code below.
  }
  // Ends the process with the failure's code as its status.
  return EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace

void install_crash_filter(bool logging) {
  g_logging = logging;
  g_game_thread = GetCurrentThreadId();
  if (logging && !g_write_dump) {
    // From the system folder only (the library search is limited to it and the game's folder).
    if (HMODULE dbghelp = LoadLibraryExW(L"dbghelp.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32))
      g_write_dump =
          reinterpret_cast<MiniDumpWriteDumpFn>(reinterpret_cast<void*>(GetProcAddress(dbghelp, "MiniDumpWriteDump")));
  }
  SetUnhandledExceptionFilter(crash_filter);
}

}  // namespace korvel
