/*
 * Lists the audio devices and switches between them. A switch goes through _reload_audio_backend
 * and is saved as the preference only if it succeeded without a fallback; otherwise the earlier
 * preference is loaded again. The automatic choice tries the listed devices along that same path.
 */
#include "audio/devices.h"

#include <algorithm>

#include "audio/volume.h"
#include "files/settings.h"
#include "platform/media.h"
#include "platform/strings.h"
#include "report/diag.h"

namespace korvel {

namespace {

// An empty name and no name both mean no particular device, so they must compare equal.
std::optional<std::string> normalised(const std::optional<std::string>& device) {
  if (!device || device->empty()) return std::nullopt;
  return device;
}

}  // namespace

// SDL2 is linked into the game, so its own listing is the only one there is; no second search of the
// library is needed.
std::vector<std::string> _list_audio_devices() {
  std::vector<std::string> out;
  try {
    for (const std::string& raw : media::get().audio_devices()) {
      std::string name = trim_ascii_blanks(raw);
      // Compared after trimming, so "USB" and " USB " give one entry.
      if (name.empty() || std::find(out.begin(), out.end(), name) != out.end()) continue;
      out.push_back(std::move(name));
    }
  } catch (const std::exception& e) {
    // The names listed so far are offered; the rest are left out.
    diag_absorbed("audio: device list", e.what());
  }
  return out;
}

ReloadResult set_audio_device_preference(const std::optional<std::string>& device) {
  const std::optional<std::string> wanted = normalised(device);
  // Both must match, since the mixer may be running on another device than the preferred one.
  if (normalised(CFG.PreferredAudioDevice) == wanted && MIX.CurrentAudioDevice == wanted) {
    return {true, wanted, false};
  }
  const std::optional<std::string> old = CFG.PreferredAudioDevice;
  ReloadResult r = _reload_audio_backend(wanted.value_or(std::string()));
  if (!r.ok || r.fell_back) {
    CFG.PreferredAudioDevice = old;
    _reload_audio_backend(normalised(old).value_or(std::string()));
    // Reports the device from the failed attempt, not from the reload just above.
    return {false, r.device, r.fell_back};
  }
  CFG.PreferredAudioDevice = wanted;
  save_audio_preferences();
  return {true, r.device, false};
}

bool _auto_pick_audio_device() {
  const std::vector<std::string> devices = _list_audio_devices();
  for (const std::string& d : devices) {
    try {
      // Success also saves the preference, so the first device that opens without a fallback ends
      // the search.
      ReloadResult r = set_audio_device_preference(d);
      if (r.ok && !r.fell_back) {
        _diag("audio: auto-selected device '" + r.device.value_or(d) + "'");
        return true;
      }
    } catch (const std::exception& e) {
      diag_absorbed("audio: device not tried", e.what());
    }
  }
  return false;
}

}  // namespace korvel
