// UDP on Winsock.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <winsock2.h>
#include <ws2tcpip.h>
#include <mswsock.h>

#include "net/udp.h"

#ifndef SIO_UDP_CONNRESET
#define SIO_UDP_CONNRESET _WSAIOW(IOC_VENDOR, 12)
#endif

namespace korvel {

namespace netsock {

namespace {

SOCKET sock_of(Socket s) { return static_cast<SOCKET>(s.h); }

// Reads the thread's last Winsock error, so it must run before any other Winsock call, close
// included, can replace that code.
std::string wsa(const char* what) { return std::string(what) + ": WSA error " + std::to_string(WSAGetLastError()); }

}  // namespace

Socket udp_open(uint16_t port, bool broadcast, std::string& error, uint32_t bind_address) {
  // Winsock refuses socket calls until WSAStartup has succeeded; startup runs it once and repeats
  // the stored answer afterwards.
  if (!startup()) {
    error = "Winsock did not start";
    return {};
  }
  const SOCKET fd = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  if (fd == INVALID_SOCKET) {
    error = wsa("socket");
    return {};
  }
  Socket s{static_cast<std::intptr_t>(fd)};
  const BOOL on = TRUE;
  if (broadcast && ::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char*>(&on), sizeof on) != 0) {
    error = wsa("SO_BROADCAST");
    close(s);
    return {};
  }
  // Without this, a send that meets a closed port makes the next receive fail with a reset.
  BOOL report = FALSE;
  DWORD unused = 0;
  // The result is ignored on purpose: where the system refuses the request, the socket still
  // works, since udp_receive skips WSAECONNRESET as well.
  WSAIoctl(fd, SIO_UDP_CONNRESET, &report, sizeof report, nullptr, 0, &unused, nullptr, nullptr);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(bind_address);
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
    error = wsa("bind");
    close(s);
    return {};
  }
  // Without this mode, recvfrom on an empty queue would wait instead of failing, and udp_receive
  // would hold its caller.
  u_long nonblocking = 1;
  if (::ioctlsocket(fd, FIONBIO, &nonblocking) != 0) {
    error = wsa("non-blocking");
    close(s);
    return {};
  }
  return s;
}

bool udp_send_to(Socket s, uint32_t address, uint16_t port, const char* data, std::size_t n) {
  // The largest IPv4 payload: 65535 less 20 bytes of IP header and 8 of UDP header. The bound also
  // keeps the cast of n to int exact.
  if (!s.valid() || n > 65507) return false;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(address);
  return ::sendto(sock_of(s), data, static_cast<int>(n), 0, reinterpret_cast<const sockaddr*>(&a), sizeof a) ==
         static_cast<int>(n);
}

bool udp_receive(Socket s, char* buf, std::size_t cap, std::size_t& got, uint32_t& from, uint16_t& from_port) {
  if (!s.valid()) return false;
  // Winsock takes the length as an int. Cutting it to 65536 loses nothing, as no IPv4 datagram is
  // that long.
  const int room = cap > 65536 ? 65536 : static_cast<int>(cap);
  // At most 64 datagrams or late errors are discarded per call, so the loop ends even when they
  // keep coming.
  for (int tries = 0; tries < 64; ++tries) {
    sockaddr_in a{};
    int len = sizeof a;
    const int n = ::recvfrom(sock_of(s), buf, room, 0, reinterpret_cast<sockaddr*>(&a), &len);
    if (n == SOCKET_ERROR) {
      const int e = WSAGetLastError();
      // Winsock has already removed the oversized datagram from the queue, so the next try reads
      // the one behind it.
      if (e == WSAEMSGSIZE || e == WSAECONNRESET) continue;  // too long to be ours; a late refusal
      return false;
    }
    if (a.sin_family != AF_INET) continue;
    // An empty datagram is a valid one: n is 0, and the answer is true with got at 0.
    got = static_cast<std::size_t>(n);
    from = ntohl(a.sin_addr.s_addr);
    from_port = ntohs(a.sin_port);
    return true;
  }
  return false;
}

}  // namespace netsock

}  // namespace korvel
