// Lines from the peer taken in the way a frame takes them, for the tests that play the peer.
#pragma once

#include <string>

#include "match/protocol.h"
#include "net/transport.h"

namespace korvel {

// One frame's reading and parsing of what the peer sent: into the receive buffer, then every
// complete line handled.
inline void receive(const std::string& text) {
  append_received(text);
  HandleStrings();
}

}  // namespace korvel
