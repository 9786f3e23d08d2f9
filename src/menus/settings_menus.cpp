/*
 * Runs the language and sound device menus on the shared menu loop, and holds the key release step
 * that a closing menu ends with. The language menu only notes the choice in its hook and applies
 * it once the loop has closed. The sound device menu stays open and rebuilds its entries on every
 * pass from the device list, the device in use and the saved preference, so a switch or a refresh
 * shows in the next pass. Its hooks share those entries by position.
 */
#include "menus/settings_menus.h"

#include <algorithm>
#include <cctype>

#include "audio/devices.h"
#include "audio/mixer.h"
#include "files/config.h"
#include "files/lang.h"
#include "files/settings.h"
#include "io/input.h"
#include "menus/menu_engine.h"
#include "report/diag.h"
#include "speech/speech.h"

namespace korvel {

namespace {

// The unsigned char parameter matters: std::tolower is undefined for negative values, which the
// bytes of letters such as "ó" can be where char is signed.
std::string lower_ascii(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

// "None" and the empty name both mean the system default.
std::optional<std::string> named(const std::optional<std::string>& d) {
  // An optional holding "" does not equal an empty optional, so both are brought to one form
  // before they are compared.
  if (d && !d->empty()) return d;
  return std::nullopt;
}

// Both tables below fill these fields by order alone. As all are plain text pointers, the compiler
// cannot notice two swapped lines, so a new field needs the same place in both.
struct AudioTexts {
  const char *title, *system_default, *refresh, *back, *no_devices, *tag_current, *tag_saved, *tag_missing, *already,
      *switched, *not_switched, *refreshed;
};
constexpr AudioTexts kAudioEn{"Sound device",
                              "System default device",
                              "Refresh list",
                              "Back",
                              "No devices reported by SDL2",
                              "current",
                              "saved",
                              "missing",
                              "This device is already active",
                              "Active device: ",
                              "Could not switch to ",
                              "Device list refreshed"};
constexpr AudioTexts kAudioPl{"Karta dźwiękowa",
                              "Domyślna karta systemowa",
                              "Odśwież listę",
                              "Powrót",
                              "Brak urządzeń zgłoszonych przez SDL2",
                              "aktywny",
                              "zapisany",
                              "niedostępny",
                              "Ta karta jest już aktywna",
                              "Aktywna karta: ",
                              "Nie udało się przełączyć na ",
                              "Zaktualizowano listę"};

// A failure is logged and becomes an empty list, so the menu still opens with the system default,
// the notice, "Refresh list" and "Back".
std::vector<std::string> device_list() {
  try {
    return _list_audio_devices();
  } catch (const std::exception& e) {
    diag_absorbed("audio menu: device list failed", e.what());
    return {};
  }
}

}  // namespace

// With devices {"A"}, no current name and "B" saved, the labels are "System default device
// (current)", "A", "B (saved, missing)", "Refresh list", "Back". An empty list adds the notice
// before "Refresh list".
std::vector<AudioMenuEntry> audio_menu_entries(const std::vector<std::string>& devices,
                                               const std::optional<std::string>& current_in,
                                               const std::optional<std::string>& preferred_in, bool polish) {
  const AudioTexts& t = polish ? kAudioPl : kAudioEn;
  const std::optional<std::string> current = named(current_in);
  const std::optional<std::string> preferred = named(preferred_in);
  std::vector<AudioMenuEntry> out;
  auto device_entry = [&](const std::optional<std::string>& device, bool missing) {
    AudioMenuEntry e;
    e.kind = AudioMenuEntry::Kind::Device;
    e.device = device;
    e.plain = device ? *device : t.system_default;
    std::vector<std::string> tags;
    // Two empty optionals compare equal, so the system default entry, which has no device name,
    // gets the tags when no name is set.
    if (current == device) tags.push_back(t.tag_current);
    if (preferred == device) tags.push_back(t.tag_saved);
    if (missing) tags.push_back(t.tag_missing);
    e.label = e.plain;
    if (!tags.empty()) {
      e.label += " (";
      for (std::size_t i = 0; i < tags.size(); ++i) e.label += (i ? ", " : "") + tags[i];
      e.label += ")";
    }
    out.push_back(std::move(e));
  };
  device_entry(std::nullopt, false);
  for (const std::string& d : devices) device_entry(d, false);
  // A saved device that is not in the list keeps an entry, so the player can still hear which one
  // is saved.
  if (preferred && std::find(devices.begin(), devices.end(), *preferred) == devices.end())
    device_entry(preferred, true);
  auto plain_entry = [&](AudioMenuEntry::Kind kind, const char* text) {
    AudioMenuEntry e;
    e.kind = kind;
    e.label = e.plain = text;
    out.push_back(std::move(e));
  };
  if (devices.empty()) plain_entry(AudioMenuEntry::Kind::Info, t.no_devices);
  plain_entry(AudioMenuEntry::Kind::Refresh, t.refresh);
  plain_entry(AudioMenuEntry::Kind::Back, t.back);
  return out;
}

void LanguageMenu() {
  const bool pl = lang_is_pl();
  // Stays empty after "Back" or Escape, and then nothing is read or saved.
  std::optional<std::string> chosen;
  MenuLoop m;
  m.sound_suffix = "Lang";
  m.title = pl ? "Wybierz język" : "Please select a language";
  m.items = pl ? std::vector<std::string>{"Polski", "English", "Powrót"}
               : std::vector<std::string>{"English", "Polski", "Back"};
  m.return_pause_ms = 300;
  m.on_return = [&](MenuLoop& self) {
    if (self.pos >= 1 && self.pos <= static_cast<int>(self.items.size())) {
      const std::string item = lower_ascii(self.items[static_cast<std::size_t>(self.pos - 1)]);
      // The text is tested, not the position, because the order of the two languages differs
      // between the lists. "Powrót" begins with "pow" and "Back" matches neither test, so both
      // leave without a choice.
      if (item.rfind("pol", 0) == 0)
        chosen = "pl";
      else if (item.rfind("english", 0) == 0)
        chosen = "en";
    }
    return MenuStep::Leave;
  };
  run_menu(m);
  if (!chosen) return;
  // A missing language file ends the program inside ReadLang, before anything is saved.
  try {
    ReadLang(*chosen);
  } catch (const std::exception& e) {
    diag_absorbed("language menu: reading failed", e.what());
  }
  CFG.config_Language = *chosen;
  save_config();
}

void AudioSettingsMenu() {
  const bool pl = lang_is_pl();
  const AudioTexts& t = pl ? kAudioPl : kAudioEn;
  // Asked for once here and again only on "Refresh list"; the rebuild on each pass works from this
  // copy.
  std::vector<std::string> devices = device_list();
  std::vector<AudioMenuEntry> entries;
  bool back_chosen = false;

  MenuLoop m;
  m.sound_suffix = "Audio";
  m.title = t.title;
  m.return_pause_ms = 200;
  m.escape_before_jumps = true;
  m.jump_skips_pump = true;
  // Rebuilt every pass: a switch changes the tags, a refresh the list.
  m.before_poll = [&](MenuLoop& self) {
    entries = audio_menu_entries(devices, MIX.CurrentAudioDevice, CFG.PreferredAudioDevice, pl);
    self.items.clear();
    for (const AudioMenuEntry& e : entries) self.items.push_back(e.label);
    // A refresh can shorten the list: position 7 of 5 items becomes 5. The default, "Refresh list"
    // and "Back" are there in every case, so the upper bound is never below 1.
    self.pos = std::clamp(self.pos, 1, static_cast<int>(self.items.size()));
  };
  m.return_selects = [&](MenuLoop& self) {
    // Relies on before_poll having filled the entries and clamped the position earlier in the
    // pass.
    const auto kind = entries[static_cast<std::size_t>(self.pos - 1)].kind;
    return kind == AudioMenuEntry::Kind::Device || kind == AudioMenuEntry::Kind::Back;
  };
  m.on_return = [&](MenuLoop& self) {
    const AudioMenuEntry& e = entries[static_cast<std::size_t>(self.pos - 1)];
    switch (e.kind) {
      case AudioMenuEntry::Kind::Device: {
        // Both must match. If the sound plays on this device while another one is saved, choosing
        // it still goes on to set the preference.
        if (named(MIX.CurrentAudioDevice) == e.device && named(CFG.PreferredAudioDevice) == e.device) {
          Speak(t.already);
          break;
        }
        bool ok = false;
        try {
          ReloadResult r = set_audio_device_preference(e.device);
          // Falling back to another device counts as a failure, since the player would otherwise
          // be told that the chosen one is active.
          ok = r.ok && !r.fell_back;
        } catch (const std::exception& ex) {
          diag_absorbed("audio menu: switch failed", ex.what());
        }
        // Speaks the plain name, as the tags in the label date from before the switch.
        Speak(std::string(ok ? t.switched : t.not_switched) + e.plain);
        break;
      }
      case AudioMenuEntry::Kind::Refresh:
        devices = device_list();
        Speak(t.refreshed);
        break;
      case AudioMenuEntry::Kind::Info: Speak(e.label); break;
      case AudioMenuEntry::Kind::Back: back_chosen = true; return MenuStep::Leave;
    }
    // The next pass begins with before_poll, so the new tags or the new list are in place before
    // another key is handled.
    return MenuStep::NextAtOnce;
  };
  run_menu(m);
  release_leaving_key(back_chosen);
}

// Return is waited for only when "Back" was chosen with it; after Escape only that key matters.
// Both edges are then cleared, so the press that closed this menu does not also act in the one it
// returns to.
void release_leaving_key(bool back_chosen) {
  if (back_chosen)
    _wait_for_keys_release({media::key::Return, media::key::Escape});
  else
    _wait_for_keys_release({media::key::Escape});
  ResetInputEdges({media::key::Escape, media::key::Return});
}

}  // namespace korvel
