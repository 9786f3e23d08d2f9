// Typing text and acknowledging messages: native dialogs first, then the game's own overlay inside its
// window, then the console, and finally the default. Callers always get a text back.
#pragma once

#include <iosfwd>
#include <string>

namespace korvel {

// Lives for the run.
struct DialogState {
  // Fixed at start-up from KORVEL_USE_WX: "0", "false" or "no" (any case, blanks ignored) switch the native
  // dialogs off.
  bool USE_WX_DIALOGS = true;
  // Cleared for good when a single-line entry could only return its default: no way of typing worked.
  bool ChatGUIAvailable = true;
  // The last report box was cancelled (Escape, or the native dialog's Cancel) rather than sent empty.
  bool EntryCancelled = false;
};
extern DialogState g_dialog;

// Back to the start-up values, KORVEL_USE_WX read again.
void reset_dialog_state();
// The switch rule on one value of KORVEL_USE_WX (null when the variable is not set).
bool use_wx_from(const char* env_value);

std::string InputRequester(const std::string& title, const std::string& prompt, const std::string& def);
// `in_window_prompt`, when given, is what the game-window box says instead of `prompt`: the box's keys
// differ from the native dialog's. g_dialog.EntryCancelled tells a cancelled box from an empty one.
std::string FeedbackMessageDialog(const std::string& title, const std::string& prompt,
                                  const std::string& in_window_prompt = {});
void FeedbackInfoDialog(const std::string& title, const std::string& message);

// The overlay inside the game window. Cancelling gives the default.
std::string _overlay_text_input(const std::string& title, const std::string& prompt, const std::string& def);
std::string _overlay_multiline_input(const std::string& title, const std::string& prompt, const std::string& def);

// The fallbacks behind the native dialogs. Tests replace entries to stand for a machine without a window
// system or to type on the console; the game never does.
struct TextEntrySteps {
  std::string (*overlay_single)(const std::string&, const std::string&, const std::string&);
  std::string (*overlay_multi)(const std::string&, const std::string&, const std::string&);
  bool (*has_console)();
  std::istream* console_in;
  std::ostream* console_out;
};
extern TextEntrySteps TEXT_ENTRY;
const TextEntrySteps& default_text_entry_steps();

}  // namespace korvel
