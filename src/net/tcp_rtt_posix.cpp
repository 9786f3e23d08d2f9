// The round trip from the kernel's TCP_INFO (Linux); other systems say nothing.
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstddef>

#include "net/tcp_rtt.h"

#if defined(__linux__)
#include <linux/tcp.h>
#endif

namespace korvel {

namespace netsock {

std::optional<uint32_t> min_round_trip_us(Socket s) {
#if defined(__linux__)
  if (!s.valid()) return std::nullopt;
  tcp_info info{};
  socklen_t len = sizeof info;
  if (::getsockopt(static_cast<int>(s.h), IPPROTO_TCP, TCP_INFO, &info, &len) != 0) return std::nullopt;
  // An older kernel fills a shorter record, without the minimum.
  if (len < offsetof(tcp_info, tcpi_min_rtt) + sizeof info.tcpi_min_rtt) return std::nullopt;
  // All ones: no sample yet.
  if (info.tcpi_min_rtt == ~uint32_t{0}) return std::nullopt;
  return info.tcpi_min_rtt;
#else
  (void)s;
  return std::nullopt;
#endif
}

}  // namespace netsock

}  // namespace korvel
