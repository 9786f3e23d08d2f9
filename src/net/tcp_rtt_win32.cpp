// The round trip from SIO_TCP_INFO (Windows 10 1703 and later); older systems refuse it and say nothing.
// The request and its record are declared for Windows 10 1703 only; asking an older system is safe (it
// refuses), so this one file is built as for that version.
#undef _WIN32_WINNT
#define _WIN32_WINNT 0x0A00
#undef NTDDI_VERSION
#define NTDDI_VERSION 0x0A000003
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <winsock2.h>
#include <ws2tcpip.h>
#include <mstcpip.h>

#include "net/tcp_rtt.h"

namespace korvel {

namespace netsock {

std::optional<uint32_t> min_round_trip_us(Socket s) {
  if (!s.valid()) return std::nullopt;
  DWORD version = 0;
  TCP_INFO_v0 info{};
  DWORD got = 0;
  if (WSAIoctl(static_cast<SOCKET>(s.h), SIO_TCP_INFO, &version, sizeof version, &info, sizeof info, &got, nullptr,
               nullptr) != 0)
    return std::nullopt;
  if (got < sizeof info || info.MinRttUs == ~ULONG{0}) return std::nullopt;
  return static_cast<uint32_t>(info.MinRttUs);
}

}  // namespace netsock

}  // namespace korvel
