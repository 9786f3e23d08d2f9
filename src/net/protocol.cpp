// The match protocol. The computer match's end is here; the network roles come with the network work.
#include "net/protocol.h"

#include "game/rules.h"
#include "game/state.h"

// Placeholders until network play lands.
void server_start_match() {}
void HandleStrings() {}

void HandleServer() {
  if (M.VsBot) {
    if (M.GameActive && _has_match_winner(M.Me.score, M.Oponent.score, R.Config_PointsToWin)) ShowScores();
    return;
  }
  // Network roles (the host's countdown and end of match, the guest's end request): placeholder until
  // network play lands.
}
