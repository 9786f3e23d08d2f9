// Opens the game window and asks for one text the way the game does, then prints what came back.
//   dialog_probe line|report|info TITLE PROMPT [DEFAULT] [--no-module] [--then-overlay]
// --no-module hides the native dialog module, as on a machine without wxWidgets. --then-overlay asks once
// more through the game's own overlay afterwards (title "Again", prompt "Type again"), which shows whether
// the keyboard came back to the game window.
#include <iostream>
#include <string>
#include <vector>

#include "app/hooks.h"
#include "game/state.h"
#include "menus/text_entry.h"
#include "menus/wx_module.h"
#include "platform/media.h"
#include "platform/os.h"
#include "speech/speech.h"

using namespace korvel;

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
  if (args[0] == "line")
    result = InputRequester(args[1], args[2], def);
  else if (args[0] == "report")
    result = FeedbackMessageDialog(args[1], args[2]);
  else
    FeedbackInfoDialog(args[1], args[2]);
  std::cout << "RESULT:" << result << "\n"
            << "NATIVE:" << (wx_module_loaded() ? 1 : 0) << std::endl;
  if (then_overlay) {
    g_dialog.USE_WX_DIALOGS = false;
    std::cout << "RESULT2:" << InputRequester("Again", "Type again", "") << std::endl;
  }
  media::get().shutdown();
  return 0;
}
