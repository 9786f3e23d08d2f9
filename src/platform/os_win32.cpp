#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <string>

#include "platform/os.h"

namespace os {

void bring_to_front(void* native_window_handle) {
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

std::string executable_path() {
  wchar_t buf[MAX_PATH * 4];
  DWORD n = GetModuleFileNameW(nullptr, buf, static_cast<DWORD>(sizeof(buf) / sizeof(buf[0])));
  if (n == 0 || n >= sizeof(buf) / sizeof(buf[0])) return {};
  int len = WideCharToMultiByte(CP_UTF8, 0, buf, static_cast<int>(n), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(len), '\0');
  WideCharToMultiByte(CP_UTF8, 0, buf, static_cast<int>(n), out.data(), len, nullptr, nullptr);
  return out;
}

bool is_windows() { return true; }

}  // namespace os
