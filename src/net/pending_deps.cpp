// TEMPORARY stand-ins until the menus are merged.
#include "net/pending_deps.h"

#include "net/netdiff.h"

DialogState DLG;
std::string InputRequester(const std::string&, const std::string&, const std::string& def) { return def; }
std::optional<int> GameModeMenu() { return 2; }
void NetDifficultyMenu() {}
