// The network session as the game core sees it: which role this copy plays and whether its connection
// is held. Hosting and joining fill it; a match against the computer leaves it empty.
#pragma once

#include <optional>

// Lives from a session's set-up to its clearing.
struct SessionState {
  int AmServer = 0;                    // 1 on the hosting side
  std::optional<int> OPID;             // the host's connection to its guest
  std::optional<int> ConnectionHND;    // the guest's connection to the host
  std::optional<int> CountdownTimer;   // the armed start-of-match timer, if any
};
extern SessionState SESS;

void reset_session_state();

// Ends the session and the match and makes the frame loop stop. StillGoing 1: the peer is still there
// and gets the farewell.
void ClearGame(int StillGoing);

// Closes the session's connection, with the farewell first when asked.
void _close_network(bool send_bye);
