#include "net/ingame_menus.h"

#include "files/lang.h"
#include "game/crowd.h"
#include "game/state.h"
#include "io/speech.h"

// Placeholders: both menus come with the network work. F1 already reaches them.
void InGameControlMenu() {}
void InGameBotMenu() {}

void _start_vsbot_match() {
  _reset_game_positions(true);
  M.GameActive = 1;
  M.ServeActive = 1;
  M.ServeTurnUsed = 0;
  M.BotServeCooldown = 0;  // every match starts with no serve wait running
  try {
    Speak(L_Text[15]);
  } catch (const std::exception&) {
  }
  VoiceControl("gamestart", 0);
}
