// Any bytes, taken three ways: as a settings file, as a deciphered settings body and as the older
// plain settings file. Nothing may crash, every setting stays in its range, and what the loader
// accepted survives a save and a load unchanged.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "files/config_format.h"
#include "files/settings.h"
#include "files/text.h"
#include "korvel_build.h"
#include "korvel_version.h"
#include "platform/strings.h"

using namespace korvel;

namespace {

std::vector<std::string> languages() { return {"en", "pl"}; }

void check_ranges(const Settings& s) {
  if (!(s.Config_MusicVolume >= 0.0 && s.Config_MusicVolume <= 10.0)) __builtin_trap();
  if (!(s.Config_IntroVolume >= 0.0 && s.Config_IntroVolume <= 10.0)) __builtin_trap();
  if (s.Config_MasterVolume < 0 || s.Config_MasterVolume > 100) __builtin_trap();
  if (s.port < 1 || s.port > 65535) __builtin_trap();
  if (s.config_Language != "EN" && s.config_Language != "en" && s.config_Language != "pl") __builtin_trap();
  if (s.PreferredAudioDevice &&
      (s.PreferredAudioDevice->empty() || trim_blanks(*s.PreferredAudioDevice) != *s.PreferredAudioDevice))
    __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view in(reinterpret_cast<const char*>(data), size);

  // Only a file sealed with the key opens (the seed corpus has one); the MAC is checked before any
  // key stretching, so forged files cost little.
  static const std::vector<ConfigKey> keys{config_key(build::kConfigSecretV2),
                                           config_key(std::string(build::kConfigSecretV1) + kGameVersion)};
  if (auto body = open_config(in, keys)) {
    Settings s;
    if (apply_config_body(*body, s, languages) == ApplyResult::Rejected) __builtin_trap();
    check_ranges(s);
  }

  Settings s;
  if (apply_config_body(in, s, languages) != ApplyResult::Rejected) {
    check_ranges(s);
    Settings back;
    if (apply_config_body(config_body(s), back, languages) != ApplyResult::Applied) __builtin_trap();
    if (back.Config_MusicVolume != s.Config_MusicVolume || back.Config_IntroVolume != s.Config_IntroVolume ||
        back.Config_MasterVolume != s.Config_MasterVolume || back.ip != s.ip || back.port != s.port ||
        back.PreferredAudioDevice != s.PreferredAudioDevice || back.config_Language != ascii_lower(s.config_Language))
      __builtin_trap();
  }

  Settings legacy;
  legacy.PreferredAudioDevice = "USB";
  apply_legacy_prefs(in, legacy);
  check_ranges(legacy);
  return 0;
}
