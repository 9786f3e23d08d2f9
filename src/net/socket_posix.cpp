// The socket layer on BSD sockets.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "net/socket.h"

namespace korvel {

namespace netsock {

namespace {

// Wraps BSD stream sockets in Socket handles, from opening through transfer to closing. A
// connection comes from accept_one on a listen_tcp listener, from connect_start polled with
// connect_check, or from connect_tcp, which runs those two and waits. Failures come back as an
// invalid Socket, false or a negative number, and the opening and connecting calls also put a
// reason in error. Interrupted receives and sends are retried here, so callers don't see EINTR
// from them. The handle is a plain value, and whoever holds it must pass it to close.
int fd_of(Socket s) { return static_cast<int>(s.h); }
Socket wrap(int fd) { return Socket{fd < 0 ? -1 : static_cast<std::intptr_t>(fd)}; }

// Reads errno, so it has to run before the ::close of a failure path, which may overwrite it.
std::string last_error(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

}  // namespace

// BSD sockets need no set-up; this exists so that shared code such as resolve can call it on both
// systems.
bool startup() { return true; }

namespace {

// Accepted and connected sockets: lines are tiny and each one matters at once.
void no_delay(int fd) {
  int on = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

// A listener on one socket address; `dual` lets an IPv6 listener take IPv4 connections as well.
Socket listen_on(const sockaddr* addr, socklen_t len, bool dual, std::string& error) {
  int fd = ::socket(addr->sa_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    error = last_error("socket");
    return {};
  }
  // Lets bind succeed while connections of an earlier run on this port are still in TIME_WAIT. A
  // failure here is ignored, as bind then reports what matters.
  int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  if (addr->sa_family == AF_INET6) {
    // Set both ways because the default is a system setting that can differ between machines.
    int v6only = dual ? 0 : 1;
    if (::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &v6only, sizeof v6only) != 0) {
      error = last_error("IPV6_V6ONLY");
      ::close(fd);
      return {};
    }
  }
  if (::bind(fd, addr, len) != 0) {
    error = last_error("bind");
    ::close(fd);
    return {};
  }
  if (::listen(fd, 1) != 0) {
    error = last_error("listen");
    ::close(fd);
    return {};
  }
  Socket s = wrap(fd);
  // Non-blocking, so that accept_one returns at once when nobody is waiting.
  if (!set_blocking(s, false)) {
    error = last_error("fcntl");
    ::close(fd);
    return {};
  }
  return s;
}

}  // namespace

Socket listen_tcp(uint16_t port, std::string& error, const char* bind_address) {
  sockaddr_in v4{};
  v4.sin_family = AF_INET;
  v4.sin_addr.s_addr = htonl(INADDR_ANY);
  v4.sin_port = htons(port);
  sockaddr_in6 v6{};
  v6.sin6_family = AF_INET6;
  v6.sin6_addr = in6addr_any;
  v6.sin6_port = htons(port);
  // Only literals are taken, with or without brackets, and no name is looked up. inet_pton fills
  // in just the address; family and port are already set above. An IPv6 literal listens on IPv6
  // only, even "::".
  if (bind_address) {
    const std::string literal = without_brackets(bind_address);
    if (::inet_pton(AF_INET, literal.c_str(), &v4.sin_addr) == 1)
      return listen_on(reinterpret_cast<sockaddr*>(&v4), sizeof v4, false, error);
    if (::inet_pton(AF_INET6, literal.c_str(), &v6.sin6_addr) == 1)
      return listen_on(reinterpret_cast<sockaddr*>(&v6), sizeof v6, false, error);
    error = std::string("not an IP address: ") + bind_address;
    return {};
  }
  // Both families on one socket; a system without IPv6 still hosts over IPv4.
  std::string v6_error;
  // The IPv6 reason goes to a separate string, so after a double failure error tells why IPv4
  // failed.
  Socket s = listen_on(reinterpret_cast<sockaddr*>(&v6), sizeof v6, true, v6_error);
  if (s.valid()) return s;
  return listen_on(reinterpret_cast<sockaddr*>(&v4), sizeof v4, false, error);
}

// An invalid result means either that nobody is waiting or that accept failed; the two are not
// told apart. The new socket is blocking although the listener is not, because accept4 gets no
// SOCK_NONBLOCK.
Socket accept_one(Socket listener) {
  if (!listener.valid()) return {};
  int fd;
  do {
    fd = ::accept4(fd_of(listener), nullptr, nullptr, SOCK_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd >= 0) no_delay(fd);
  return wrap(fd);
}

Socket connect_start(const Address& a, std::string& error) {
  int fd = ::socket(a.family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, IPPROTO_TCP);
  if (fd < 0) {
    error = last_error("socket");
    return {};
  }
  int r;
  do {
    r = ::connect(fd, reinterpret_cast<const sockaddr*>(a.bytes.data()), static_cast<socklen_t>(a.length));
  } while (r != 0 && errno == EINTR);
  // EINPROGRESS is the usual answer of a non-blocking connect: the attempt goes on, and
  // connect_check tells how it ends.
  if (r != 0 && errno != EINPROGRESS) {
    error = last_error("connect");
    ::close(fd);
    return {};
  }
  no_delay(fd);
  return wrap(fd);
}

// Returns 1 when connected, 0 while the attempt is still running and -1 when it failed. It never
// waits and doesn't close the socket on failure; that is left to the caller.
int connect_check(Socket s, std::string& error) {
  if (!s.valid()) {
    error = "no socket";
    return -1;
  }
  pollfd p{};
  p.fd = fd_of(s);
  p.events = POLLOUT;
  int r = ::poll(&p, 1, 0);
  if (r < 0) {
    if (errno == EINTR) return 0;
    error = last_error("poll");
    return -1;
  }
  if (r == 0) return 0;
  // poll also wakes for a failed attempt, so only SO_ERROR tells success from failure. Reading it
  // clears it, so a failure has to be acted on the first time it is reported.
  int so_error = 0;
  socklen_t len = sizeof so_error;
  if (::getsockopt(fd_of(s), SOL_SOCKET, SO_ERROR, &so_error, &len) != 0) {
    error = last_error("getsockopt");
    return -1;
  }
  if (so_error != 0) {
    error = std::string("connect: ") + std::strerror(so_error);
    return -1;
  }
  return 1;
}

// Tries the addresses in the order resolve gave them and returns the first that connects, switched
// back to blocking. The wait has no limit of its own. After a success error may still hold the
// text of an earlier address that failed, so test the socket and not the string.
Socket connect_tcp(const std::string& host, uint16_t port, std::string& error) {
  std::vector<Address> found = resolve(host, port, false, error);
  for (const Address& a : found) {
    Socket s = connect_start(a, error);
    if (!s.valid()) continue;
    pollfd p{};
    p.fd = fd_of(s);
    p.events = POLLOUT;
    int r;
    do {
      r = ::poll(&p, 1, -1);
    } while (r < 0 && errno == EINTR);
    if (connect_check(s, error) == 1 && set_blocking(s, true)) return s;
    close(s);
  }
  if (found.empty() && error.empty()) error = "no address";
  return {};
}

int wait_readable(Socket s, int timeout_ms) {
  if (!s.valid()) return -1;
  pollfd p{};
  p.fd = fd_of(s);
  p.events = POLLIN;
  // A negative timeout would make poll wait forever; here it means don't wait. An interrupted wait
  // returns 0, so 0 can come before the time is up.
  int r = ::poll(&p, 1, timeout_ms < 0 ? 0 : timeout_ms);
  if (r < 0) return errno == EINTR ? 0 : -1;
  if (r == 0) return 0;
  if (p.revents & POLLNVAL) return -1;
  // An error or a hang-up is reported as readable: the next receive tells which it is.
  return 1;
}

bool set_blocking(Socket s, bool blocking) {
  if (!s.valid()) return false;
  int flags = ::fcntl(fd_of(s), F_GETFL, 0);
  if (flags < 0) return false;
  // Changes the one bit and keeps the other status flags as they were.
  flags = blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK);
  return ::fcntl(fd_of(s), F_SETFL, flags) == 0;
}

namespace {
bool set_timeout(Socket s, int option, int timeout_ms) {
  if (!s.valid()) return false;
  timeval tv{};
  if (timeout_ms > 0) {
    // 1500 ms becomes 1 s and 500000 us. Zero or a negative value leaves tv at zero, which turns
    // the timeout off.
    tv.tv_sec = timeout_ms / 1000;
    tv.tv_usec = (timeout_ms % 1000) * 1000;
  }
  return ::setsockopt(fd_of(s), SOL_SOCKET, option, &tv, sizeof tv) == 0;
}
}  // namespace

bool set_recv_timeout(Socket s, int timeout_ms) { return set_timeout(s, SO_RCVTIMEO, timeout_ms); }
bool set_send_timeout(Socket s, int timeout_ms) { return set_timeout(s, SO_SNDTIMEO, timeout_ms); }

// got is above 0 only with Recv::Data. cap must not be 0: recv would then return 0, which reads as
// Closed. An expired receive timeout arrives as EAGAIN and so gives WouldBlock.
Recv recv_some(Socket s, char* buf, std::size_t cap, std::size_t& got) {
  got = 0;
  if (!s.valid()) return Recv::Error;
  ssize_t n;
  do {
    n = ::recv(fd_of(s), buf, cap, 0);
  } while (n < 0 && errno == EINTR);
  if (n > 0) {
    got = static_cast<std::size_t>(n);
    return Recv::Data;
  }
  if (n == 0) return Recv::Closed;
  if (errno == EAGAIN || errno == EWOULDBLOCK) return Recv::WouldBlock;
  // A reset connection (the peer's game crashed, or closed with lines unread) has ended as surely as a
  // closed one: no later read can succeed.
  if (errno == ECONNRESET || errno == ECONNABORTED || errno == ENOTCONN || errno == EPIPE) return Recv::Closed;
  return Recv::Error;
}

// Loops because send may take only part: of 10 bytes with 6 taken, the next call starts at data +
// 6 with 4 left. False can come after some bytes have gone out, also when a non-blocking socket is
// full or a send timeout expires.
bool send_all(Socket s, const char* data, std::size_t n) {
  if (!s.valid()) return false;
  std::size_t done = 0;
  while (done < n) {
    // No SIGPIPE: a peer that went away is an error to absorb, not a reason to die.
    ssize_t r = ::send(fd_of(s), data + done, n - done, MSG_NOSIGNAL);
    if (r < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(r);
  }
  return true;
}

// One send, which may take fewer than n bytes. A full buffer on a non-blocking socket gives -1
// like a real error; send_nowait tells them apart.
long send_once(Socket s, const char* data, std::size_t n) {
  if (!s.valid()) return -1;
  ssize_t r;
  do {
    r = ::send(fd_of(s), data, n, MSG_NOSIGNAL);
  } while (r < 0 && errno == EINTR);
  return static_cast<long>(r);
}

// Returns 0 when the system has no room now and -1 when the connection failed; flush_unsent keeps
// its text on the first and drops it on the second. MSG_DONTWAIT covers this call alone and leaves
// the socket's mode unchanged.
long send_nowait(Socket s, const char* data, std::size_t n) {
  if (!s.valid()) return -1;
  ssize_t r;
  do {
    r = ::send(fd_of(s), data, n, MSG_NOSIGNAL | MSG_DONTWAIT);
  } while (r < 0 && errno == EINTR);
  if (r < 0) return (errno == EAGAIN || errno == EWOULDBLOCK) ? 0 : -1;
  return static_cast<long>(r);
}

std::string global_ipv6_address() {
  // A datagram socket "connected" to a global address sends nothing: the system only picks the
  // address it would send from, which is the one a friend reaches this computer at.
  int fd = ::socket(AF_INET6, SOCK_DGRAM, 0);
  if (fd < 0) return {};
  sockaddr_in6 to{};
  to.sin6_family = AF_INET6;
  to.sin6_port = htons(53);
  ::inet_pton(AF_INET6, "2001:4860:4860::8888", &to.sin6_addr);
  std::string out;
  sockaddr_in6 from{};
  socklen_t len = sizeof from;
  // The mask keeps the top three bits: 0x20 to 0x3F pass, while link-local 0xFE and unique local
  // 0xFD both give 0xE0 and are refused. Without an IPv6 route connect fails and the result stays
  // empty.
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&from), &len) == 0 && from.sin6_family == AF_INET6 &&
      (from.sin6_addr.s6_addr[0] & 0xE0) == 0x20) {  // 2000::/3, the global unicast addresses
    char text[INET6_ADDRSTRLEN] = {};
    if (::inet_ntop(AF_INET6, &from.sin6_addr, text, sizeof text)) out = text;
  }
  ::close(fd);
  return out;
}

// For a listener opened on port 0 this gives the port the system picked. 0 means it could not be
// found.
uint16_t local_port(Socket s) {
  if (!s.valid()) return 0;
  sockaddr_storage addr{};
  socklen_t len = sizeof addr;
  if (::getsockname(fd_of(s), reinterpret_cast<sockaddr*>(&addr), &len) != 0) return 0;
  if (addr.ss_family == AF_INET6) return ntohs(reinterpret_cast<sockaddr_in6*>(&addr)->sin6_port);
  if (addr.ss_family == AF_INET) return ntohs(reinterpret_cast<sockaddr_in*>(&addr)->sin_port);
  return 0;
}

// Ends the traffic both ways but keeps the descriptor, so close is still needed.
void shutdown_both(Socket s) {
  if (s.valid()) ::shutdown(fd_of(s), SHUT_RDWR);
}

// Resetting the caller's handle makes a second close harmless. Other copies keep the old number,
// which the system may soon give to a new socket, so they must not be used again.
void close(Socket& s) {
  if (s.valid()) ::close(fd_of(s));
  s = Socket{};
}

}  // namespace netsock

}  // namespace korvel
