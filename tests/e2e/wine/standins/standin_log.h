// What every stand-in shares: one line per call into the file KORVEL_STANDIN_LOG names (a Windows
// path), in UTF-8, written at once so that a test reads it while the game still runs.
#pragma once

#include <windows.h>

#include <string>

namespace standin {

inline std::string utf8(const wchar_t* s) {
  if (!s) return "(null)";
  const int n = WideCharToMultiByte(CP_UTF8, 0, s, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 1) return "";
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, s, -1, out.data(), n, nullptr, nullptr);
  out.resize(static_cast<std::size_t>(n - 1));
  return out;
}

inline void log(const std::string& line) {
  wchar_t path[1024];
  const DWORD n = GetEnvironmentVariableW(L"KORVEL_STANDIN_LOG", path, 1024);
  if (n == 0 || n >= 1024) return;
  HANDLE f = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return;
  const std::string text = line + "\n";
  DWORD written = 0;
  WriteFile(f, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  CloseHandle(f);
}

}  // namespace standin
