// The host's side of play on this network: the address a friend in the same house types, said while the
// host waits (and again on K with the rest of the hosting lines), and the answers to copies that look for
// games on this network.
#pragma once

#include <cstdint>
#include <string>

#include "net/discovery.h"
#include "net/socket.h"

namespace korvel {

// Lives for one wait for a player; reset_lan_host_state() (reset_all_state) closes what is open.
struct LanHostState {
  bool DiscoveryOff = false;  // --no-discovery: this copy never answers (lives for the run)
  std::size_t LinesFrom = 0;  // the history's length when the listening began
  std::string ListeningLine;  // what was said when the port opened
  netsock::Socket Responder;  // the UDP socket questions come to, while the host waits
  AnswerLimiter Limiter;
  uint16_t Port = 0;  // the TCP port the host listens on
};
extern LanHostState LAN_HOST;
void reset_lan_host_state();

// The listening began: says this computer's addresses on the network and starts answering questions
// (unless turned off). `listening_line` is what was just said about it.
void begin_lan_hosting(uint16_t port, const std::string& listening_line);
// The wait for a player is over: no more answers.
void end_lan_hosting();
// One pass of the wait: answers the questions that came, and K says the hosting lines again.
void serve_lan_hosting();
// The hosting lines: what was said when the port opened and every event since.
void repeat_hosting_lines();

// The answer a host gives to one datagram from `asker` at `now`: nothing for what is not a question,
// for an asker answered within the last 200 ms, or when the answer cannot fit the question.
std::optional<std::string> discovery_answer(std::string_view datagram, uint32_t asker, uint32_t now,
                                            const GameOffer& offer, AnswerLimiter& limiter);

}  // namespace korvel
