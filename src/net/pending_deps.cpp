// TEMPORARY stand-ins until the menu engine is merged.
#include "net/pending_deps.h"

#include "net/netdiff.h"

std::optional<int> GameModeMenu() { return 2; }
void NetDifficultyMenu() {}
DialogState DLG;
