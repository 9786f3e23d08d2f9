// The catalogue's names. Loading them comes with the sound work; until then every name is unknown to the
// registry and plays nothing.
#include "audio/catalogue.h"

const std::string SFX_Ballsound = "SFX_Ballsound", SFX_BallBorder = "SFX_BallBorder", SFX_MeBorder = "SFX_MeBorder",
                  SFX_OpBorder = "SFX_OpBorder", SFX_MeMove = "SFX_MeMove", SFX_OpMove = "SFX_OpMove",
                  SFX_Hit_Me = "SFX_Hit_Me", SFX_Hit_Op = "SFX_Hit_Op", SFX_Won = "SFX_Won", SFX_Lost = "SFX_Lost",
                  SFX_Crowd_Chant = "SFX_Crowd_Chant", SFX_Crowd_Lost = "SFX_Crowd_Lost",
                  SFX_Crowd_Won = "SFX_Crowd_Won", SFX_Crowd_Loop = "SFX_Crowd_Loop",
                  SFX_Buffer_Next = "SFX_Buffer_Next", SFX_Buffer_ItemNext = "SFX_Buffer_ItemNext",
                  SFX_Chat_Incoming = "SFX_Chat_Incoming", SFX_Chat_Sent = "SFX_Chat_Sent";

const std::array<std::string, 9> SFX_Goal{"",          "SFX_Goal_1", "SFX_Goal_2", "SFX_Goal_3", "SFX_Goal_4",
                                          "SFX_Goal_5", "SFX_Goal_6", "SFX_Goal_7", "SFX_Goal_8"};
const std::array<std::string, 6> SFX_Crowd_cheer{"",
                                                 "SFX_Crowd_cheer_1",
                                                 "SFX_Crowd_cheer_2",
                                                 "SFX_Crowd_cheer_3",
                                                 "SFX_Crowd_cheer_4",
                                                 "SFX_Crowd_cheer_5"};
const std::array<std::string, 3> SFX_Crowd_Clap{"", "SFX_Crowd_Clap_1", "SFX_Crowd_Clap_2"};
const std::array<std::string, 3> SFX_Crowd_EpicFail{"", "SFX_Crowd_EpicFail_1", "SFX_Crowd_EpicFail_2"};
const std::array<std::string, 3> SFX_Crowd_OK{"", "SFX_Crowd_OK_1", "SFX_Crowd_OK_2"};
const std::array<std::string, 4> SFX_Crowd_Oh{"", "SFX_Crowd_Oh_1", "SFX_Crowd_Oh_2", "SFX_Crowd_Oh_3"};

void LoadSounds() {}
