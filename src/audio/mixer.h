// Opening and re-opening the mixer on the preferred or the default device.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/media.h"

namespace korvel {

// What the mixer is asked for. After every open the frequency, format and channel count the device
// granted replace the first three, so the next open asks for what the device can do.
struct MixerConfig {
  int frequency = 44100;
  uint16_t size = media::kAudioS16Sys;  // signed 16-bit samples in the machine's byte order
  int channels = 2;
  int buffer = 512;  // sample frames per mixing chunk; never changes
};

// Lives for the run.
struct MixerState {
  MixerConfig MixerInitConfig;
  std::optional<std::string> CurrentAudioDevice;  // absent: the system default, or not open at all
};
extern MixerState MIX;

void reset_mixer_state();

struct ReloadResult {
  bool ok = false;
  std::optional<std::string> device;  // the device opened; absent for the system default
  bool fell_back = false;             // a named device failed and the default opened instead
};

// Opens the mixer on the named device (absent: the system default). True when it opened.
bool _try_init_mixer(const std::optional<std::string>& device);

// No override: the preferred device. An override names a device; an empty name means the default.
// Every loaded sound is decoded again and the current track starts again on the new mixer.
ReloadResult _reload_audio_backend(const std::optional<std::string>& override_device = std::nullopt);

// Whether the mixer is open now.
bool mixer_is_open();

// Audio part of start-up: open the mixer, fall back, pick a device when nothing opens, log the format.
// Returns whether a device opened.
bool audio_startup();

}  // namespace korvel
