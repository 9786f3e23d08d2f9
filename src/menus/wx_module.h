// The native dialog module, loaded on first use. The game never links wxWidgets itself: where the module
// or the toolkit is missing, the dialogs fail and the game's own overlay takes over.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace korvel {

// Where the module is looked for, in order: beside the executable, then (development builds) the build
// folder. Tests may replace the list; an empty argument restores it.
std::vector<std::string> wx_module_candidates();
void set_wx_module_candidates_for_tests(std::optional<std::vector<std::string>> paths);

// Whether the module is loaded now (it is loaded by the first dialog and kept for the run).
bool wx_module_loaded();

// The three native dialogs. Each throws std::runtime_error when the toolkit cannot be used (module
// missing, no display, the toolkit would not start); an absent value means the player cancelled.
std::optional<std::string> _wx_text_input(const std::string& title, const std::string& prompt, const std::string& def);
std::optional<std::string> _wx_feedback_text_input(const std::string& title, const std::string& prompt,
                                                   const std::string& def);
void _wx_message_box(const std::string& title, const std::string& message);

}  // namespace korvel
