// TEMPORARY: declarations of what the menus provide, until their work is merged.
#pragma once

#include <optional>
#include <string>

std::string InputRequester(const std::string& title, const std::string& prompt, const std::string& def);

struct DialogState {
  bool USE_WX_DIALOGS = true;
  bool ChatGUIAvailable = true;
};
extern DialogState DLG;

std::optional<int> GameModeMenu();
