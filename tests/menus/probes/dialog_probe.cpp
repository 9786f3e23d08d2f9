// Opens the game window and asks for one text the way the game does, then prints what came back.
//   dialog_probe line|report|info TITLE PROMPT [DEFAULT] [--no-module] [--then-overlay]
// --no-module hides the native dialog module, as on a machine without wxWidgets. --then-overlay asks once
// more through the game's own overlay afterwards (title "Again", prompt "Type again"), which shows whether
// the keyboard came back to the game window.
// On Windows it also prints "FOCUS:" and the class of the focused control to stderr once the window titled
// TITLE is in front with the keyboard in one of its controls: under Wine with no window manager the X
// server's focus says nothing, so a test waits for this line before it types.
#ifdef _WIN32
#include <windows.h>
#endif

#include <atomic>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "app/hooks.h"
#include "game/state.h"
#include "menus/text_entry.h"
#include "menus/wx_module.h"
#include "platform/media.h"
#include "platform/os.h"
#include "speech/speech.h"

using namespace korvel;

namespace {

#ifdef _WIN32
// Watches until the window titled `title` is the foreground window and a control of it (or the window
// itself) has the keyboard focus, then says so once.
void report_focus(std::wstring title, const std::atomic<bool>& done) {
  while (!done) {
    HWND front = GetForegroundWindow();
    wchar_t text[256] = {};
    if (front && GetWindowTextW(front, text, 256) > 0 && title == text) {
      GUITHREADINFO info{};
      info.cbSize = sizeof info;
      if (GetGUIThreadInfo(GetWindowThreadProcessId(front, nullptr), &info) && info.hwndFocus &&
          (info.hwndFocus == front || IsChild(front, info.hwndFocus))) {
        char cls[128] = {};
        GetClassNameA(info.hwndFocus, cls, sizeof cls);
        std::cerr << "FOCUS:" << cls << std::endl;
        return;
      }
    }
    Sleep(20);
  }
}

std::wstring wide(const std::string& utf8) {
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring w(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), w.data(), n);
  return w;
}
#endif

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args;
  bool no_module = false, then_overlay = false;
  // As the game reads them: UTF-8 on every system (on Windows from the UTF-16 command line).
  for (const std::string& a : os::command_line_args(argc, argv)) {
    if (a == "--no-module")
      no_module = true;
    else if (a == "--then-overlay")
      then_overlay = true;
    else
      args.push_back(a);
  }
  if (args.size() < 3) {
    std::cerr << "usage: dialog_probe line|report|info TITLE PROMPT [DEFAULT] [--no-module] [--then-overlay]\n";
    return 2;
  }
  install_hooks();
  if (no_module) set_wx_module_candidates_for_tests(std::vector<std::string>{"/nonexistent/libkorvel_wx.so"});
  std::string err;
  if (!media::get().init(err)) {
    std::cerr << "media: " << err << "\n";
    return 3;
  }
  _open_window();
  const std::string def = args.size() > 3 ? args[3] : "";
  std::string result;
#ifdef _WIN32
  std::atomic<bool> asked{false};
  std::thread watcher(report_focus, wide(args[1]), std::cref(asked));
#endif
  if (args[0] == "line")
    result = InputRequester(args[1], args[2], def);
  else if (args[0] == "report")
    result = FeedbackMessageDialog(args[1], args[2]);
  else
    FeedbackInfoDialog(args[1], args[2]);
#ifdef _WIN32
  asked = true;
  watcher.join();
#endif
  std::cout << "RESULT:" << result << "\n"
            << "NATIVE:" << (wx_module_loaded() ? 1 : 0) << std::endl;
  if (then_overlay) {
    g_dialog.USE_WX_DIALOGS = false;
    std::cout << "RESULT2:" << InputRequester("Again", "Type again", "") << std::endl;
  }
  media::get().shutdown();
  return 0;
}
