// UDP on BSD sockets.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "net/udp.h"

namespace korvel {

namespace netsock {

namespace {

// The shared Socket keeps its handle in a wider integer; the system calls want a plain int.
int fd_of(Socket s) { return static_cast<int>(s.h); }

}  // namespace

// Once the socket exists, every failure path closes it before returning an empty Socket, so the
// caller owns a descriptor only on success. The error text is built before close, which may itself
// change errno.
Socket udp_open(uint16_t port, bool broadcast, std::string& error, uint32_t bind_address) {
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    error = std::string("socket: ") + std::strerror(errno);
    return {};
  }
  Socket s{fd};
  const int on = 1;
  if (broadcast && ::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0) {
    error = std::string("SO_BROADCAST: ") + std::strerror(errno);
    close(s);
    return {};
  }
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(bind_address);
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
    error = std::string("bind: ") + std::strerror(errno);
    close(s);
    return {};
  }
  // The present flags are read first, so that setting O_NONBLOCK clears none of them.
  const int flags = ::fcntl(fd, F_GETFL, 0);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) {
    error = std::string("non-blocking: ") + std::strerror(errno);
    close(s);
    return {};
  }
  return s;
}

bool udp_send_to(Socket s, uint32_t address, uint16_t port, const char* data, std::size_t n) {
  if (!s.valid()) return false;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(address);
  return ::sendto(fd_of(s), data, n, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&a), sizeof a) ==
         static_cast<ssize_t>(n);
}

bool udp_receive(Socket s, char* buf, std::size_t cap, std::size_t& got, uint32_t& from, uint16_t& from_port) {
  if (!s.valid()) return false;
  // Bounded, so that a flood of unusable datagrams cannot hold the caller: after 64 discards the
  // answer is false, even if more wait.
  for (int tries = 0; tries < 64; ++tries) {
    sockaddr_in a{};
    socklen_t len = sizeof a;
    // MSG_TRUNC: the datagram's whole length, so that one longer than the buffer is known and dropped.
    const ssize_t n = ::recvfrom(fd_of(s), buf, cap, MSG_TRUNC, reinterpret_cast<sockaddr*>(&a), &len);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == ECONNREFUSED) continue;  // an earlier send's refusal, reported late
      // An empty queue ends here too, as EAGAIN from the non-blocking socket.
      return false;
    }
    // With a cap of 512, a datagram of 600 bytes gives n = 600 and is skipped; its first 512 bytes
    // have already overwritten buf, but got, from and from_port stay as they were.
    if (static_cast<std::size_t>(n) > cap || a.sin_family != AF_INET) continue;
    got = static_cast<std::size_t>(n);
    from = ntohl(a.sin_addr.s_addr);
    from_port = ntohs(a.sin_port);
    return true;
  }
  return false;
}

}  // namespace netsock

}  // namespace korvel
