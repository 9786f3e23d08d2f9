// The settings menus reached from the main menu: the language and the sound output device.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace korvel {

// Switches the language at once and stores the choice; returns to the main menu.
void LanguageMenu();

// Lists the playback devices with what is in use and what is saved, switches while the player listens;
// returns to the main menu.
void AudioSettingsMenu();

// A settings menu was left with Back (Return) or Escape: the key that left must be up before the menu
// below looks at the keyboard, or it would act there too.
void release_leaving_key(bool back_chosen);

// One entry of the sound device menu.
struct AudioMenuEntry {
  enum class Kind { Device, Refresh, Info, Back };
  Kind kind = Kind::Device;
  std::optional<std::string> device;  // Device: the name, or nothing for the system default
  std::string label;                  // spoken, with its tags
  std::string plain;                  // the name or the system default text, without tags
};

// The entries for a device list and the devices in use and preferred (nothing: the system default),
// in the interface language `polish`.
std::vector<AudioMenuEntry> audio_menu_entries(const std::vector<std::string>& devices,
                                               const std::optional<std::string>& current,
                                               const std::optional<std::string>& preferred, bool polish);

}  // namespace korvel
