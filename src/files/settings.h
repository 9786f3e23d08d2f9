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

// Options, Speech: how long a message keeps the title. Off lets every message out at once.
enum class SpeechPacing { Normal, Faster, Slower, Off };
// Options, Sound: the stereo field as the player hears it best.
enum class StereoMode { Normal, Swapped, Narrow };

struct Settings {
  double Config_MusicVolume = 5.0;
  double Config_IntroVolume = 5.0;
  int Config_MasterVolume = 100;
  std::string config_Language = "EN";
  std::optional<std::string> PreferredAudioDevice;
  std::string ip = "127.0.0.1";
  int port = 3214;

  // Options, Speech. The output is kept by its name in the file ("automatic", "screen_reader", "sapi",
  // "speechd", "title"; a name this build does not know means automatic and is saved back as it was); it
  // and the voice rate reach the speech channels through speech_channel_prefs() (speech/speech_output.h).
  std::string speech_output = "automatic";
  SpeechPacing speech_pacing = SpeechPacing::Normal;
  bool keys_cut_speech = true;
  int voice_rate = 0;  // -10 to 10
  // Options, Sound: percentages over what each sound is given, and the stereo field.
  int effects_volume = 100;  // the table, the paddles, the goal sounds
  int crowd_volume = 100;
  int announcer_volume = 100;
  StereoMode stereo = StereoMode::Normal;
};

extern Settings CFG;

void reset_settings();

// True when the interface speaks Polish: the language code is "pl" in any case.
bool lang_is_pl();
// The Polish or the English text, by the current language.
const char* tr(const char* pl, const char* en);

}  // namespace korvel
