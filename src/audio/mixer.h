// Opening and re-opening the mixer on the preferred or the default device.
#pragma once

#include <optional>
#include <string>

struct ReloadResult {
  bool ok = false;
  std::optional<std::string> device;  // the device opened; absent for the system default
  bool fell_back = false;             // a named device failed and the default opened instead
};

// No override: the preferred device. An override names a device; an empty name means the default.
ReloadResult _reload_audio_backend(const std::optional<std::string>& override_device = std::nullopt);

// Whether the mixer is open now.
bool mixer_is_open();

// Audio part of start-up: open the mixer, fall back, log. Returns whether a device opened.
bool audio_startup();
