// Placeholder until the update check lands: the game always goes on.
#include "update/kv_update.h"

bool ensure_version_or_exit(const std::string&, const std::string&) { return true; }
int run_update_handoff(const std::vector<std::string>&) { return 0; }
