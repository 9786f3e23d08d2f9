// The few UDP operations the search for games on this network needs, IPv4 only, beside the TCP layer
// (net/socket.h, whose Socket, wait_readable and close serve these sockets too). Nothing here blocks or
// throws; every failure is an empty answer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "net/socket.h"

namespace korvel {

namespace netsock {

// A non-blocking UDP socket bound to `port` (0: any free port) on every interface, or on the one IPv4
// address given (host byte order), with sending to broadcast addresses allowed when asked. No socket on
// failure, with a description.
Socket udp_open(uint16_t port, bool broadcast, std::string& error, uint32_t bind_address = 0);

// One datagram to an IPv4 address (host byte order). False when the system refused it.
bool udp_send_to(Socket s, uint32_t address, uint16_t port, const char* data, std::size_t n);

// One waiting datagram with its sender. A datagram longer than `cap` is taken off and dropped (it is not
// ours), and so is one the system reports in error. False when none waits.
bool udp_receive(Socket s, char* buf, std::size_t cap, std::size_t& got, uint32_t& from, uint16_t& from_port);

}  // namespace netsock

}  // namespace korvel
