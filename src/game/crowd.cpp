#include "game/crowd.h"

#include <array>
#include <string_view>

#include "audio/catalogue.h"
#include "audio/sound_mgr.h"
#include "game/state.h"
#include "io/input.h"
#include "platform/media.h"
#include "report/diag.h"

namespace korvel {

namespace {

// Which of n variants plays follows the clock, not the random generator.
template <std::size_t N>
const std::string& variant(const std::array<std::string, N>& family) {
  constexpr uint32_t n = static_cast<uint32_t>(N - 1);
  return family[media::get().ticks() % n + 1];
}

}  // namespace

void CrowdControl(const std::string& action) {
  const std::string_view a = action;
  if (a == "start") {
    PlaySound(SFX_Crowd_Loop, true);
  } else if (a == "chant") {
    if (g_match.crowd_going) return;
    g_match.Crowd_ChantVol = 10;
    PlaySound(SFX_Crowd_Chant, true, g_match.Crowd_ChantVol);
    g_match.crowd_going = 1;
  } else if (a == "increase") {
    g_match.Crowd_ChantVol += 5;
    SoundVolume(SFX_Crowd_Chant, g_match.Crowd_ChantVol);
    if (g_match.Crowd_ChantVol > 40) PlaySound(variant(SFX_Crowd_OK));
  } else if (a == "cheer") {
    PlaySound(variant(SFX_Crowd_cheer));
  } else if (a == "clap") {
    PlaySound(variant(SFX_Crowd_Clap));
  } else if (a == "epicfail") {
    PlaySound(variant(SFX_Crowd_EpicFail));
  } else if (a == "won") {
    PlaySound(SFX_Crowd_Won);
  } else if (a == "lost") {
    PlaySound(SFX_Crowd_Lost);
  } else if (a == "reset") {
    StopSound(SFX_Crowd_Chant);
    g_match.Crowd_ChantVol = 10;
    g_match.crowd_going = 0;
  }
}

void VoiceControl(const std::string& action, int t) {
  // Only the file's name allocates; the sound calls report by their return value.
  absorb_failure("announcer: cue not played", [&] {
    SND.load(kVoiceHandle, "Sounds/announcer/" + action + ".wav");
    SND.set_group(kVoiceHandle, SoundGroup::Announcer);
    g_match.VoiceHNDL = kVoiceHandle;
    // Its own channel: a new cue cuts off the one still speaking.
    SND.reserve(kVoiceHandle);
    SND.set_pan(kVoiceHandle, 0);
    SND.set_volume(kVoiceHandle, 100);
    SND.play(kVoiceHandle);
  });
  // The frame loop stands still; the recording plays on by itself.
  CustomSleep(t < 0 ? 0 : t);
}

void HandleSpecials() {}

}  // namespace korvel
