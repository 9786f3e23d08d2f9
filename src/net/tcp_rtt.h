// How long the line is: the system's own estimate of a TCP connection's round trip. The smallest one it
// has seen, since delayed acknowledgements make the smoothed figure look longer than the line is.
#pragma once

#include <cstdint>
#include <optional>

#include "net/socket.h"

namespace korvel {

namespace netsock {

// Microseconds, or nothing where the system gives none (an older Windows, no sample yet, no socket).
std::optional<uint32_t> min_round_trip_us(Socket s);

}  // namespace netsock

// Whole milliseconds, to the nearest.
inline std::optional<uint32_t> round_trip_ms(std::optional<uint32_t> us) {
  if (!us) return std::nullopt;
  return (*us + 500u) / 1000u;
}

}  // namespace korvel
