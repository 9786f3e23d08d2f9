// The sound catalogue: every effect's registry name, loaded once at start-up.
// Each variable holds its sound's handle, which is the name itself. A family is a sequence whose slot 0
// is empty and whose slots 1..N hold the members.
#pragma once

#include <array>
#include <string>

namespace korvel {

extern const std::string SFX_Ballsound, SFX_BallBorder, SFX_MeBorder, SFX_OpBorder, SFX_MeMove, SFX_OpMove, SFX_Hit_Me,
    SFX_Hit_Op, SFX_Won, SFX_Lost, SFX_Crowd_Chant, SFX_Crowd_Lost, SFX_Crowd_Won, SFX_Crowd_Loop, SFX_Buffer_Next,
    SFX_Buffer_ItemNext, SFX_Chat_Incoming, SFX_Chat_Sent;

extern const std::array<std::string, 9> SFX_Goal;            // 8 members
extern const std::array<std::string, 6> SFX_Crowd_cheer;     // 5
extern const std::array<std::string, 3> SFX_Crowd_Clap;      // 2
extern const std::array<std::string, 3> SFX_Crowd_EpicFail;  // 2
extern const std::array<std::string, 3> SFX_Crowd_OK;        // 2
extern const std::array<std::string, 4> SFX_Crowd_Oh;        // 3

void LoadSounds();

}  // namespace korvel
