// TEMPORARY: what the menu engine provides, until its work is merged.
#pragma once

#include <optional>

std::optional<int> GameModeMenu();

struct DialogState {
  bool USE_WX_DIALOGS = true;
  bool ChatGUIAvailable = true;
};
extern DialogState DLG;
