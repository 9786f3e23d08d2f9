#include "game/crowd.h"

#include <array>
#include <string_view>

#include "audio/catalogue.h"
#include "audio/sound_mgr.h"
#include "game/state.h"
#include "io/input.h"
#include "platform/media.h"

namespace korvel {

namespace {

// Which of n variants plays follows the clock, not the random generator.
template <std::size_t N>
const std::string& variant(const std::array<std::string, N>& family) {
  constexpr uint32_t n = static_cast<uint32_t>(N - 1);
  return family[media::get().ticks() % n + 1];
}

void play(const std::string& name, bool loop = false) {
  try {
    PlaySound(name, loop);
  } catch (const std::exception&) {
  }
}

}  // namespace

void CrowdControl(const std::string& action) {
  const std::string_view a = action;
  if (a == "start") {
    play(SFX_Crowd_Loop, true);
  } else if (a == "chant") {
    if (g_match.crowd_going) return;
    g_match.Crowd_ChantVol = 10;
    try {
      PlaySound(SFX_Crowd_Chant, true, g_match.Crowd_ChantVol);
    } catch (const std::exception&) {
    }
    g_match.crowd_going = 1;
  } else if (a == "increase") {
    g_match.Crowd_ChantVol += 5;
    try {
      SoundVolume(SFX_Crowd_Chant, g_match.Crowd_ChantVol);
    } catch (const std::exception&) {
    }
    if (g_match.Crowd_ChantVol > 40) play(variant(SFX_Crowd_OK));
  } else if (a == "cheer") {
    play(variant(SFX_Crowd_cheer));
  } else if (a == "clap") {
    play(variant(SFX_Crowd_Clap));
  } else if (a == "epicfail") {
    play(variant(SFX_Crowd_EpicFail));
  } else if (a == "won") {
    play(SFX_Crowd_Won);
  } else if (a == "lost") {
    play(SFX_Crowd_Lost);
  } else if (a == "reset") {
    try {
      StopSound(SFX_Crowd_Chant);
    } catch (const std::exception&) {
    }
    g_match.Crowd_ChantVol = 10;
    g_match.crowd_going = 0;
  }
}

void VoiceControl(const std::string& action, int t) {
  try {
    SND.load(kVoiceHandle, "Sounds/announcer/" + action + ".wav");
    g_match.VoiceHNDL = kVoiceHandle;
    // Its own channel: a new cue cuts off the one still speaking.
    SND.reserve(kVoiceHandle);
    SND.set_pan(kVoiceHandle, 0);
    SND.set_volume(kVoiceHandle, 100);
    SND.play(kVoiceHandle);
  } catch (const std::exception&) {
  }
  // The frame loop stands still; the recording plays on by itself.
  CustomSleep(t < 0 ? 0 : t);
}

void HandleSpecials() {}

}  // namespace korvel
