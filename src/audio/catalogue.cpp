/*
 * Names the game's sound effects and loads them into the registry SND in one pass. LoadSounds
 * speaks a line from the language texts, then hands each name and its file to load_effect,
 * numbered families going through load_family. Some sounds also reserve a mixer channel as they
 * load, so the order of the calls decides the channel numbers. The language must be read before
 * this runs, as korvel_main does with ReadLang.
 */
#include "audio/catalogue.h"

#include "audio/sound_mgr.h"
#include "files/lang.h"
#include "speech/speech.h"

namespace korvel {

// The header's extern declarations give these const strings external linkage; without that include
// they would be private to this file.
const std::string SFX_Ballsound = "SFX_Ballsound", SFX_BallBorder = "SFX_BallBorder", SFX_MeBorder = "SFX_MeBorder",
                  SFX_OpBorder = "SFX_OpBorder", SFX_MeMove = "SFX_MeMove", SFX_OpMove = "SFX_OpMove",
                  SFX_Hit_Me = "SFX_Hit_Me", SFX_Hit_Op = "SFX_Hit_Op", SFX_Won = "SFX_Won", SFX_Lost = "SFX_Lost",
                  SFX_Crowd_Chant = "SFX_Crowd_Chant", SFX_Crowd_Lost = "SFX_Crowd_Lost",
                  SFX_Crowd_Won = "SFX_Crowd_Won", SFX_Crowd_Loop = "SFX_Crowd_Loop",
                  SFX_Buffer_Next = "SFX_Buffer_Next", SFX_Buffer_ItemNext = "SFX_Buffer_ItemNext",
                  SFX_Chat_Incoming = "SFX_Chat_Incoming", SFX_Chat_Sent = "SFX_Chat_Sent";

// The empty slot 0 makes the index match the member's number: SFX_Goal[3] is "SFX_Goal_3", and the
// array size is one more than the count of members.
const std::array<std::string, 9> SFX_Goal{"",           "SFX_Goal_1", "SFX_Goal_2", "SFX_Goal_3", "SFX_Goal_4",
                                          "SFX_Goal_5", "SFX_Goal_6", "SFX_Goal_7", "SFX_Goal_8"};
const std::array<std::string, 6> SFX_Crowd_cheer{
    "", "SFX_Crowd_cheer_1", "SFX_Crowd_cheer_2", "SFX_Crowd_cheer_3", "SFX_Crowd_cheer_4", "SFX_Crowd_cheer_5"};
const std::array<std::string, 3> SFX_Crowd_Clap{"", "SFX_Crowd_Clap_1", "SFX_Crowd_Clap_2"};
const std::array<std::string, 3> SFX_Crowd_EpicFail{"", "SFX_Crowd_EpicFail_1", "SFX_Crowd_EpicFail_2"};
const std::array<std::string, 3> SFX_Crowd_OK{"", "SFX_Crowd_OK_1", "SFX_Crowd_OK_2"};
const std::array<std::string, 4> SFX_Crowd_Oh{"", "SFX_Crowd_Oh_1", "SFX_Crowd_Oh_2", "SFX_Crowd_Oh_3"};

namespace {

// Loads one effect; a sound with its own channel reserves it right after loading. A failing
// reservation (a closed mixer) leaves the sound without one and loading goes on.
void load_effect(const std::string& name, const std::string& file, bool own_channel = false,
                 SoundGroup group = SoundGroup::None) {
  // File names are given relative to the Sounds folder: "Pong/Hit.wav" is loaded from
  // "Sounds/Pong/Hit.wav".
  SND.load(name, "Sounds/" + file);
  if (group != SoundGroup::None) SND.set_group(name, group);
  if (!own_channel) return;
  SND.reserve(name);
}

// N comes from the array's type, so the loop follows the family's size and skips the empty slot.
// SFX_Goal has N = 9, which loads "Pong/Goal1.wav" to "Pong/Goal8.wav".
template <std::size_t N>
void load_family(const std::array<std::string, N>& family, const std::string& stem, const std::string& ext,
                 bool own_channel = false, SoundGroup group = SoundGroup::None) {
  for (std::size_t i = 1; i < N; ++i) load_effect(family[i], stem + std::to_string(i) + ext, own_channel, group);
}

constexpr SoundGroup kEffects = SoundGroup::Effects, kCrowd = SoundGroup::Crowd;

}  // namespace

// The rolling ball must stay the first sound to reserve a channel: bench/panlog.c logs placements
// on channel 32 only.
void LoadSounds() {
  Speak(L_Text[1]);
  // Table order: with the 32 general channels the reserved sounds get channels 32 to 47 in this order.
  load_effect(SFX_Ballsound, "Pong/Rolling.wav", true, kEffects);
  load_effect(SFX_BallBorder, "Pong/Ballborder.wav", true, kEffects);
  // Both sides share one file but keep separate names, so each gets its own channel, here 34 and
  // 35.
  load_effect(SFX_MeBorder, "Pong/border.wav", true, kEffects);
  load_effect(SFX_OpBorder, "Pong/border.wav", true, kEffects);
  load_effect(SFX_MeMove, "Pong/move.wav", true, kEffects);
  load_effect(SFX_OpMove, "Pong/move.wav", true, kEffects);
  load_effect(SFX_Hit_Me, "Pong/Hit.wav", true, kEffects);
  load_effect(SFX_Hit_Op, "Pong/Hit.wav", true, kEffects);
  // With the default arguments a sound gets neither a group nor a channel of its own.
  load_effect(SFX_Won, "Music/GAME_WON.wav");
  load_effect(SFX_Lost, "Music/GAME_LOST.wav");
  // The eight single sounds above take channels 32 to 39, so the goals get 40 to 47; another
  // reserving sound placed earlier would shift them.
  load_family(SFX_Goal, "Pong/Goal", ".wav", true, kEffects);
  // Crowd sounds pass false for the channel, so they join their group without adding to the
  // reserved range.
  load_effect(SFX_Crowd_Chant, "Crowd/chant.wav", false, kCrowd);
  load_family(SFX_Crowd_cheer, "Crowd/cheer", ".wav", false, kCrowd);
  load_family(SFX_Crowd_Clap, "Crowd/clap", ".wav", false, kCrowd);
  load_family(SFX_Crowd_EpicFail, "Crowd/EpicFail", ".wav", false, kCrowd);
  load_effect(SFX_Crowd_Lost, "Crowd/lost.wav", false, kCrowd);
  load_effect(SFX_Crowd_Won, "Crowd/won.wav", false, kCrowd);
  load_effect(SFX_Crowd_Loop, "Crowd/loop.wav", false, kCrowd);
  load_family(SFX_Crowd_OK, "Crowd/ok", ".wav", false, kCrowd);
  load_family(SFX_Crowd_Oh, "Crowd/oh", ".wav", false, kCrowd);
  load_effect(SFX_Buffer_Next, "Misc/buffernext.ogg");
  load_effect(SFX_Buffer_ItemNext, "Misc/bufferitemnext.ogg");
  load_effect(SFX_Chat_Incoming, "Misc/radio.ogg");
  load_effect(SFX_Chat_Sent, "Misc/radiosend.ogg");
}

}  // namespace korvel
