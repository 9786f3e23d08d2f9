// The update check at start-up and the hand-off to a new build.
#pragma once

#include <string>
#include <vector>

// False when the game must not go on.
bool ensure_version_or_exit(const std::string& version, const std::string& language);

// The hand-off run: replaces the game by the downloaded build. Returns the exit status.
int run_update_handoff(const std::vector<std::string>& args);
