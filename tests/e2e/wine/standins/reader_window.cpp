// Stands in for a running screen reader where the game looks for its window or its process: creates a
// hidden window of the class and title given and waits until it is ended. Copied as Narrator.exe it is
// also the process the game looks for. Says "ready" once its window exists.
//   reader_window.exe CLASS TITLE
#include <windows.h>

#include <cstdio>

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: reader_window CLASS TITLE\n");
    return 2;
  }
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = argv[1];
  if (!RegisterClassW(&wc)) return 1;
  HWND w = CreateWindowExW(0, argv[1], argv[2], WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, wc.hInstance, nullptr);
  if (!w) return 1;
  std::printf("ready\n");
  std::fflush(stdout);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
  return 0;
}
