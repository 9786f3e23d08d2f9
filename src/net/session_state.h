// The network session: which role this copy plays, its connection, what the peer has sent and not
// yet been parsed, and the host's start countdown. Hosting and joining fill it; a match against the
// computer leaves it empty.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "net/socket.h"

namespace korvel {

// What a connection leaves behind on the wire: wiped whole by clear_received (net/transport.h) when the
// connection closes, so the next one starts from nothing of it.
struct WireState {
  std::string NTW_String;        // received text not yet cut into lines
  std::string NTW_Unfinished;    // the start of a character the last read cut off
  bool NTW_Skipping = false;     // an overlong line is thrown away up to its "$"
  bool AfterStart = false;       // the line parsed last was the host's match start
  std::string NTW_Unsent;        // sent text the system has not taken yet, in order
  uint32_t NTW_UnsentSince = 0;  // when the system last took any of it
  bool NTW_PeerGone = false;     // the peer stopped taking lines: the next frame clears
};

// Lives from a session's set-up to its clearing. reset_session_state() (called by reset_all_state)
// closes whatever is still open.
struct SessionState : WireState {
  int AmServer = 0;                              // 1 on the hosting side
  std::optional<netsock::Socket> OPID;           // the host's connection to its guest
  std::optional<netsock::Socket> ConnectionHND;  // the guest's connection to the host
  std::optional<int> CountdownTimer;             // the armed start-of-match timer, if any
  bool StartingMatch = false;                    // server_start_match runs (its pause pumps events)
};
extern SessionState SESS;

void reset_session_state();

// The connection of the current role, if held.
std::optional<netsock::Socket> role_connection();

// Closes the session's connection, with the farewell first when asked, and forgets what it left
// behind. True when a connection was open.
bool close_session_connection(bool send_bye);

// One non-blocking attempt to send "_P_BYE$" on the connection; never waits, never fails.
void _best_effort_bye(std::optional<netsock::Socket> conn);

// The host's one-shot start timer: arming replaces a pending one.
void arm_start_countdown(uint32_t ms);
void cancel_start_countdown();

}  // namespace korvel
