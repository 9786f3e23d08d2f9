#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <algorithm>
#include <ctime>
#include <cwctype>
#include <string>
#include <vector>

#include "platform/os.h"

namespace korvel {

namespace os {

namespace {

std::wstring widen(const std::string& s) {
  if (s.empty()) return {};
  int len = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  if (len <= 0) return {};
  std::wstring out(static_cast<std::size_t>(len), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), out.data(), len);
  return out;
}

std::string narrow(const wchar_t* s, std::size_t n) {
  if (n == 0) return {};
  int len = WideCharToMultiByte(CP_UTF8, 0, s, static_cast<int>(n), nullptr, 0, nullptr, nullptr);
  if (len <= 0) return {};
  std::string out(static_cast<std::size_t>(len), '\0');
  WideCharToMultiByte(CP_UTF8, 0, s, static_cast<int>(n), out.data(), len, nullptr, nullptr);
  return out;
}

std::string narrow(const std::wstring& s) { return narrow(s.data(), s.size()); }

// One argument as the C runtime's command-line parser will split it back out: quotes around it when it
// holds blanks or quotes, backslashes doubled only where they stand before a quote.
std::wstring quote_argument(const std::wstring& arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) return arg;
  std::wstring out = L"\"";
  for (auto it = arg.begin();; ++it) {
    std::size_t backslashes = 0;
    while (it != arg.end() && *it == L'\\') {
      ++it;
      ++backslashes;
    }
    if (it == arg.end()) {
      out.append(backslashes * 2, L'\\');
      break;
    }
    if (*it == L'"') {
      out.append(backslashes * 2 + 1, L'\\');
    } else {
      out.append(backslashes, L'\\');
    }
    out.push_back(*it);
  }
  out.push_back(L'"');
  return out;
}

bool same_name(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
         CSTR_EQUAL;
}

class Handle {
 public:
  explicit Handle(HANDLE h = INVALID_HANDLE_VALUE) : h_(h) {}
  ~Handle() {
    if (valid()) CloseHandle(h_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  bool valid() const { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }
  HANDLE get() const { return h_; }

 private:
  HANDLE h_;
};

}  // namespace

void SystemOs::bring_to_front(void* native_window_handle) {
  HWND hwnd = static_cast<HWND>(native_window_handle);
  if (!hwnd) return;
  // Topmost and straight back to the normal band: the window ends on top without staying always-on-top.
  ShowWindow(hwnd, SW_RESTORE);
  if (!SetWindowPos(hwnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE)) return;
  if (!SetWindowPos(hwnd, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE)) return;
  // SwitchToThisWindow is undocumented and may be missing: look it up, and go on without it.
  using SwitchFn = void(WINAPI*)(HWND, BOOL);
  if (HMODULE user32 = GetModuleHandleW(L"user32.dll")) {
    auto fn = reinterpret_cast<SwitchFn>(reinterpret_cast<void*>(GetProcAddress(user32, "SwitchToThisWindow")));
    if (fn) fn(hwnd, TRUE);
  }
  SetForegroundWindow(hwnd);
}

std::string SystemOs::executable_path() {
  std::vector<wchar_t> buf(MAX_PATH);
  for (;;) {
    DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) return {};
    if (n < buf.size()) return narrow(buf.data(), n);
    if (buf.size() >= 32768) return {};
    buf.resize(buf.size() * 2);
  }
}

bool SystemOs::is_windows() { return true; }

int SystemOs::message_box(const std::string& title, const std::string& text, unsigned flags) {
  return MessageBoxW(nullptr, widen(text).c_str(), widen(title).c_str(), flags);
}

void SystemOs::allow_set_foreground_any() { AllowSetForegroundWindow(ASFW_ANY); }

void restrict_library_search() {
  // Looked up rather than imported: Windows 7 has it only with an update, and the game must start
  // without it there (the system's own order then applies).
  using SetDefaultDllDirectoriesFn = BOOL(WINAPI*)(DWORD);
  if (HMODULE kernel32 = GetModuleHandleW(L"kernel32.dll")) {
    auto fn = reinterpret_cast<SetDefaultDllDirectoriesFn>(
        reinterpret_cast<void*>(GetProcAddress(kernel32, "SetDefaultDllDirectories")));
    if (fn) fn(LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
  }
  // Also takes the current folder out of the older search order, for whatever loads with its own flags.
  SetDllDirectoryW(L"");
}

std::vector<std::string> split_command_line(const std::wstring& command_line) {
  std::vector<std::string> out;
  // CommandLineToArgvW would take an empty line as a request for our own program's name.
  if (command_line.empty()) return out;
  int count = 0;
  LPWSTR* args = CommandLineToArgvW(command_line.c_str(), &count);
  if (!args) return out;
  for (int i = 0; i < count; ++i) out.push_back(narrow(args[i], wcslen(args[i])));
  LocalFree(args);
  return out;
}

std::vector<std::string> command_line_args(int argc, char** argv) {
  std::vector<std::string> all = split_command_line(GetCommandLineW());
  if (all.empty()) {
    // Not expected; the narrow arguments are better than none.
    if (argc <= 1 || !argv) return {};
    return std::vector<std::string>(argv + 1, argv + argc);
  }
  all.erase(all.begin());
  return all;
}

void* spawn_process_handle(const SpawnRequest& request, bool suspended) {
  if (request.argv.empty() || request.argv[0].empty()) return nullptr;
  std::wstring application = widen(request.argv[0]);
  std::wstring command_line;
  for (const std::string& a : request.argv) {
    if (!command_line.empty()) command_line.push_back(L' ');
    command_line += quote_argument(widen(a));
  }
  std::vector<wchar_t> command_buffer(command_line.begin(), command_line.end());
  command_buffer.push_back(L'\0');

  // A UTF-16 block, sorted by name as the system keeps its own, each entry ended by a NUL and the block
  // by one more.
  std::vector<wchar_t> env_block;
  DWORD flags = static_cast<DWORD>(request.creation_flags);
  // A child allowed the foreground starts suspended, so that the grant is there before its first window.
  if (suspended || request.allow_foreground) flags |= CREATE_SUSPENDED;
  if (request.environment) {
    std::vector<std::wstring> entries;
    for (const std::string& e : *request.environment) entries.push_back(widen(e));
    std::sort(entries.begin(), entries.end(), [](const std::wstring& a, const std::wstring& b) {
      return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
             CSTR_LESS_THAN;
    });
    for (const std::wstring& e : entries) {
      env_block.insert(env_block.end(), e.begin(), e.end());
      env_block.push_back(L'\0');
    }
    if (entries.empty()) env_block.push_back(L'\0');
    env_block.push_back(L'\0');
    flags |= CREATE_UNICODE_ENVIRONMENT;
  }

  STARTUPINFOEXW si{};
  si.StartupInfo.cb = sizeof(si.StartupInfo);
  BOOL inherit = FALSE;
  // Standard handles reach a child only through inheritance, and a plain inheriting start would hand it
  // every inheritable handle of ours too (sockets, files, whatever a library made inheritable). The
  // child gets the null device and nothing else, named in an explicit list; where that list cannot be
  // made, it starts with no standard handles rather than with all of ours.
  SECURITY_ATTRIBUTES sa{};
  sa.nLength = sizeof(sa);
  sa.bInheritHandle = TRUE;
  Handle null_device(request.null_output
                         ? CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa,
                                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)
                         : INVALID_HANDLE_VALUE);
  std::vector<char> attribute_storage;
  LPPROC_THREAD_ATTRIBUTE_LIST attributes = nullptr;
  HANDLE inherited[1] = {nullptr};
  if (request.null_output) {
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    if (null_device.valid() && size > 0) {
      attribute_storage.resize(size);
      attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attribute_storage.data());
      inherited[0] = null_device.get();
      if (!InitializeProcThreadAttributeList(attributes, 1, 0, &size)) {
        attributes = nullptr;
      } else if (!UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited,
                                            sizeof(inherited), nullptr, nullptr)) {
        DeleteProcThreadAttributeList(attributes);
        attributes = nullptr;
      }
    }
    if (attributes) {
      si.StartupInfo.cb = sizeof(si);
      si.lpAttributeList = attributes;
      si.StartupInfo.dwFlags |= STARTF_USESTDHANDLES;
      si.StartupInfo.hStdInput = null_device.get();
      si.StartupInfo.hStdOutput = null_device.get();
      si.StartupInfo.hStdError = null_device.get();
      flags |= EXTENDED_STARTUPINFO_PRESENT;
      inherit = TRUE;
    }
  }

  std::wstring working_dir = widen(request.working_dir);
  PROCESS_INFORMATION pi{};
  BOOL ok = CreateProcessW(application.c_str(), command_buffer.data(), nullptr, nullptr, inherit, flags,
                           request.environment ? env_block.data() : nullptr,
                           working_dir.empty() ? nullptr : working_dir.c_str(), &si.StartupInfo, &pi);
  if (attributes) DeleteProcThreadAttributeList(attributes);
  if (!ok) return nullptr;
  if (request.allow_foreground) {
    AllowSetForegroundWindow(pi.dwProcessId);
    if (!suspended) ResumeThread(pi.hThread);
  }
  CloseHandle(pi.hThread);
  return pi.hProcess;
}

bool SystemOs::spawn_process(const SpawnRequest& request) {
  HANDLE process = static_cast<HANDLE>(spawn_process_handle(request, false));
  if (!process) return false;
  CloseHandle(process);
  return true;
}

bool SystemOs::copy_file_with_times(const std::string& from, const std::string& to) {
  std::wstring wfrom = widen(from);
  std::wstring wto = widen(to);
  // Copied beside the target first and moved over it in one step: a failed copy never leaves a
  // half-written target, and a target still running refuses the move, to be tried again.
  std::wstring tmp = wto + L".part-" + std::to_wstring(GetCurrentProcessId());
  if (!CopyFileW(wfrom.c_str(), tmp.c_str(), FALSE)) {
    DeleteFileW(tmp.c_str());
    return false;
  }
  // CopyFileW keeps the attributes and the time of the last change; the other two times follow here.
  {
    Handle src(CreateFileW(wfrom.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    Handle dst(CreateFileW(tmp.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr));
    FILETIME created{}, accessed{}, written{};
    if (src.valid() && dst.valid() && GetFileTime(src.get(), &created, &accessed, &written))
      SetFileTime(dst.get(), &created, &accessed, &written);
  }
  if (!MoveFileExW(tmp.c_str(), wto.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    DeleteFileW(tmp.c_str());
    return false;
  }
  return true;
}

bool SystemOs::file_exists(const std::string& path) {
  return GetFileAttributesW(widen(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool SystemOs::remove_file(const std::string& path) {
  if (DeleteFileW(widen(path).c_str())) return true;
  DWORD err = GetLastError();
  return err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND;
}

std::string SystemOs::full_path(const std::string& path) {
  std::wstring w = widen(path);
  DWORD n = GetFullPathNameW(w.c_str(), 0, nullptr, nullptr);
  if (n == 0) return path;
  std::vector<wchar_t> buf(n);
  DWORD m = GetFullPathNameW(w.c_str(), n, buf.data(), nullptr);
  if (m == 0 || m >= n) return path;
  return narrow(buf.data(), m);
}

void SystemOs::sleep_ms(int ms) {
  if (ms > 0) Sleep(static_cast<DWORD>(ms));
}

std::optional<std::string> SystemOs::get_env(const std::string& name) {
  std::wstring wname = widen(name);
  DWORD n = GetEnvironmentVariableW(wname.c_str(), nullptr, 0);
  if (n == 0) {
    if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
    return std::string();
  }
  std::vector<wchar_t> buf(n);
  DWORD m = GetEnvironmentVariableW(wname.c_str(), buf.data(), n);
  if (m >= n) return std::nullopt;
  return narrow(buf.data(), m);
}

void SystemOs::unset_env(const std::string& name) {
  std::wstring wname = widen(name);
  SetEnvironmentVariableW(wname.c_str(), nullptr);
  // The C runtime keeps a copy of its own; "NAME=" removes the variable there too.
  _wputenv((wname + L"=").c_str());
}

std::vector<std::string> SystemOs::environment_with(const std::vector<std::pair<std::string, std::string>>& overrides) {
  std::vector<std::wstring> names;
  for (const auto& o : overrides) names.push_back(widen(o.first));
  std::vector<std::string> out;
  if (wchar_t* block = GetEnvironmentStringsW()) {
    for (const wchar_t* p = block; *p; p += wcslen(p) + 1) {
      std::wstring entry(p);
      // Entries that begin with '=' are the per-drive current folders; their name runs to the second '='.
      std::size_t eq = entry.find(L'=', 1);
      std::wstring name = entry.substr(0, eq);
      bool replaced = false;
      for (const std::wstring& n : names) replaced = replaced || same_name(n, name);
      if (!replaced) out.push_back(narrow(entry));
    }
    FreeEnvironmentStringsW(block);
  }
  for (const auto& o : overrides) out.push_back(o.first + "=" + o.second);
  return out;
}

SystemInfo SystemOs::system_info() {
  SystemInfo info;
  info.name = "Windows";
  // GetVersionEx answers what the manifest allows; the kernel's own call tells the truth.
  using RtlGetVersionFn = LONG(WINAPI*)(PRTL_OSVERSIONINFOW);
  if (HMODULE ntdll = GetModuleHandleW(L"ntdll.dll")) {
    auto fn = reinterpret_cast<RtlGetVersionFn>(reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")));
    RTL_OSVERSIONINFOW v{};
    v.dwOSVersionInfoSize = sizeof(v);
    if (fn && fn(&v) == 0) {
      info.version = std::to_string(v.dwMajorVersion) + "." + std::to_string(v.dwMinorVersion) + "." +
                     std::to_string(v.dwBuildNumber);
      if (v.dwMajorVersion == 10 && v.dwBuildNumber >= 22000) {
        info.release = "11";
      } else if (v.dwMajorVersion == 10) {
        info.release = "10";
      } else if (v.dwMajorVersion == 6 && v.dwMinorVersion == 3) {
        info.release = "8.1";
      } else if (v.dwMajorVersion == 6 && v.dwMinorVersion == 2) {
        info.release = "8";
      } else if (v.dwMajorVersion == 6 && v.dwMinorVersion == 1) {
        info.release = "7";
      } else {
        info.release = std::to_string(v.dwMajorVersion) + "." + std::to_string(v.dwMinorVersion);
      }
    }
  }
  SYSTEM_INFO si{};
  GetNativeSystemInfo(&si);
  switch (si.wProcessorArchitecture) {
    case PROCESSOR_ARCHITECTURE_AMD64: info.machine = "AMD64"; break;
    case PROCESSOR_ARCHITECTURE_INTEL: info.machine = "x86"; break;
    case PROCESSOR_ARCHITECTURE_ARM64: info.machine = "ARM64"; break;
    case PROCESSOR_ARCHITECTURE_ARM: info.machine = "ARM"; break;
    case PROCESSOR_ARCHITECTURE_IA64: info.machine = "IA64"; break;
    default: break;
  }
  return info;
}

std::string SystemOs::user_folder(UserFolder which) {
  // The shell sets both for every account; a missing one leaves the game in its own folder.
  const std::optional<std::string> base = get_env(which == UserFolder::Roaming ? "APPDATA" : "LOCALAPPDATA");
  if (!base || base->empty()) return {};
  std::string folder = *base;
  if (folder.back() != '\\' && folder.back() != '/') folder += '\\';
  return folder + "Korvel";
}

std::optional<std::tm> SystemOs::local_time() {
  std::time_t t = std::time(nullptr);
  if (t == static_cast<std::time_t>(-1)) return std::nullopt;
  std::tm tm{};
  if (localtime_s(&tm, &t) != 0) return std::nullopt;
  return tm;
}

std::optional<unsigned long> SystemOs::sticky_keys_flags() {
  STICKYKEYS keys{};
  keys.cbSize = sizeof(keys);
  if (!SystemParametersInfoW(SPI_GETSTICKYKEYS, sizeof(keys), &keys, 0)) return std::nullopt;
  return keys.dwFlags;
}

bool SystemOs::set_sticky_keys_flags(unsigned long flags) {
  STICKYKEYS keys{};
  keys.cbSize = sizeof(keys);
  keys.dwFlags = static_cast<DWORD>(flags);
  // No SPIF_UPDATEINIFILE: the player's saved settings are never touched, whatever becomes of the game.
  return SystemParametersInfoW(SPI_SETSTICKYKEYS, sizeof(keys), &keys, 0) != FALSE;
}

}  // namespace os

}  // namespace korvel
