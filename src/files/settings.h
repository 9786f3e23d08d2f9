// The player's settings: what the configuration file stores, with their start-up defaults.
// They live for the run; load_config applies the stored values over these defaults.
#pragma once

#include <optional>
#include <string>

namespace korvel {

// The game's version: kGameVersion of the generated korvel_version.h, for the headers that must not
// include it (a new version then rebuilds only the files that read it). The rest of the game reads it as
// g_run.Version.
const char* game_version() noexcept;

struct Settings {
  double Config_MusicVolume = 5.0;
  double Config_IntroVolume = 5.0;
  int Config_MasterVolume = 100;
  std::string config_Language = "EN";
  std::optional<std::string> PreferredAudioDevice;
  std::string ip = "127.0.0.1";
  int port = 3214;
};

extern Settings CFG;

void reset_settings();

// True when the interface speaks Polish: the language code is "pl" in any case.
bool lang_is_pl();
// The Polish or the English text, by the current language.
const char* tr(const char* pl, const char* en);

}  // namespace korvel
