// Where a kind of build keeps the player's own files (settings, logs) when it keeps them per player.
// The Linux package is installed under /usr, where a player cannot write and must not: it follows the XDG
// base directory rules and keeps them in the player's home. The development run and the portable game
// keep theirs where they always have (the working folder, the game's own folder): for them the per-player
// folder is empty.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "korvel_build.h"

namespace korvel {

enum class UserFolder {
  config,  // the settings: $XDG_CONFIG_HOME/korvel, else ~/.config/korvel
  state,   // the diagnostic log and the crash report: $XDG_STATE_HOME/korvel, else ~/.local/state/korvel
};

// The environment as the rules read it: the value of a variable, absent when unset.
using EnvLookup = std::function<std::optional<std::string>(const char* name)>;

// The XDG folder of that kind for Korvel: the variable's value when it is an absolute path; a relative or
// empty value is ignored, as the rules ask. Otherwise under the home: $HOME when absolute, else
// `account_home` (the home the user database gives). Empty when there is no absolute home at all.
std::string xdg_user_folder(UserFolder which, const EnvLookup& env, const std::string& account_home);

// The per-player folder of that kind for this kind of build, read from this process's environment; empty
// when the kind keeps its files elsewhere (see above), or when the Linux package finds no home.
std::string per_user_folder(build::Kind kind, UserFolder which);

// Makes the folder and the missing ones above it, each new one readable by the player alone (0700, as the
// XDG rules ask). True when the folder is there afterwards. Never throws.
bool make_private_folders(const std::string& folder);

}  // namespace korvel
