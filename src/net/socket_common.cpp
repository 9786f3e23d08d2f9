// The socket layer's flow, the same on every system: listening (both families on one socket, IPv4 alone
// where there is no IPv6), connecting, waiting, receiving and sending, the local port and the global
// IPv6 probe. What differs between systems comes from the driver's shims (net/socket_system.h).
#include <vector>

#include "net/socket_system.h"

namespace korvel {

namespace netsock {

using sys::Native;
using sys::SockLen;

namespace {

std::string last_error(const char* what) { return std::string(what) + ": " + sys::error_text(sys::last_error_code()); }

bool set_int_option(Native fd, int level, int option, int value) {
  return ::setsockopt(fd, level, option, reinterpret_cast<const char*>(&value), static_cast<SockLen>(sizeof value)) ==
         0;
}

// Accepted and connected sockets: lines are tiny and each one matters at once.
void no_delay(Native fd) { set_int_option(fd, IPPROTO_TCP, TCP_NODELAY, 1); }

// A listener on one socket address; `dual` lets an IPv6 listener take IPv4 connections as well.
Socket listen_on(const sockaddr* addr, SockLen len, bool dual, std::string& error) {
  Native fd = sys::open_stream(addr->sa_family, false, error);
  if (fd == sys::kInvalid) return {};
  sys::own_port(fd);
  if (addr->sa_family == AF_INET6 && !set_int_option(fd, IPPROTO_IPV6, IPV6_V6ONLY, dual ? 0 : 1)) {
    error = last_error("IPV6_V6ONLY");
    sys::close_native(fd);
    return {};
  }
  if (::bind(fd, addr, len) != 0) {
    error = last_error("bind");
    sys::close_native(fd);
    return {};
  }
  if (::listen(fd, 1) != 0) {
    error = last_error("listen");
    sys::close_native(fd);
    return {};
  }
  if (!sys::set_mode(fd, false)) {
    error = last_error(sys::kModeCall);
    sys::close_native(fd);
    return {};
  }
  return sys::wrap(fd);
}

}  // namespace

Socket listen_tcp(uint16_t port, std::string& error, const char* bind_address) {
  if (!startup()) {
    error = "the socket library did not start";
    return {};
  }
  sockaddr_in v4{};
  v4.sin_family = AF_INET;
  v4.sin_addr.s_addr = htonl(INADDR_ANY);
  v4.sin_port = htons(port);
  sockaddr_in6 v6{};
  v6.sin6_family = AF_INET6;
  v6.sin6_addr = in6addr_any;
  v6.sin6_port = htons(port);
  const auto* v4_addr = reinterpret_cast<const sockaddr*>(&v4);
  const auto* v6_addr = reinterpret_cast<const sockaddr*>(&v6);
  if (bind_address) {
    const std::string literal = without_brackets(bind_address);
    if (::inet_pton(AF_INET, literal.c_str(), &v4.sin_addr) == 1) return listen_on(v4_addr, sizeof v4, false, error);
    if (::inet_pton(AF_INET6, literal.c_str(), &v6.sin6_addr) == 1) return listen_on(v6_addr, sizeof v6, false, error);
    error = std::string("not an IP address: ") + bind_address;
    return {};
  }
  // Both families on one socket; a system without IPv6 still hosts over IPv4.
  std::string v6_error;
  Socket s = listen_on(v6_addr, sizeof v6, true, v6_error);
  if (s.valid()) return s;
  return listen_on(v4_addr, sizeof v4, false, error);
}

Socket accept_one(Socket listener) {
  if (!listener.valid()) return {};
  Native fd = sys::accept_native(sys::native(listener));
  if (fd != sys::kInvalid) no_delay(fd);
  // A socket accepted from a non-blocking listener may inherit that mode; the caller sets what it wants.
  return sys::wrap(fd);
}

Socket connect_start(const Address& a, std::string& error) {
  if (!startup()) {
    error = "the socket library did not start";
    return {};
  }
  Native fd = sys::open_stream(a.family, true, error);
  if (fd == sys::kInvalid) return {};
  int r;
  do {
    r = ::connect(fd, reinterpret_cast<const sockaddr*>(a.bytes.data()), static_cast<SockLen>(a.length));
  } while (r != 0 && sys::interrupted(sys::last_error_code()));
  if (r != 0 && !sys::connect_in_progress(sys::last_error_code())) {
    error = last_error("connect");
    sys::close_native(fd);
    return {};
  }
  no_delay(fd);
  return sys::wrap(fd);
}

namespace {
// How a started connection stands after waiting at most `timeout_ms` for it (-1: until it settles).
int connection_state(Socket s, int timeout_ms, std::string& error) {
  if (!s.valid()) {
    error = "no socket";
    return -1;
  }
  const Native fd = sys::native(s);
  bool failed = false;
  const int r = sys::wait_connected(fd, timeout_ms, failed, error);
  if (r <= 0) return r;
  int so_error = 0;
  SockLen len = sizeof so_error;
  if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&so_error), &len) != 0) {
    error = last_error("getsockopt");
    return -1;
  }
  if (failed || so_error != 0) {
    error = "connect: " + sys::error_text(so_error);
    return -1;
  }
  return 1;
}
}  // namespace

int connect_check(Socket s, std::string& error) { return connection_state(s, 0, error); }

Socket connect_tcp(const std::string& host, uint16_t port, std::string& error) {
  std::vector<Address> found = resolve(host, port, false, error);
  for (const Address& a : found) {
    Socket s = connect_start(a, error);
    if (!s.valid()) continue;
    if (connection_state(s, -1, error) == 1 && set_blocking(s, true)) return s;
    close(s);
  }
  if (found.empty() && error.empty()) error = "no address";
  return {};
}

int wait_readable(Socket s, int timeout_ms) {
  if (!s.valid()) return -1;
  return sys::wait_readable(sys::native(s), timeout_ms < 0 ? 0 : timeout_ms);
}

bool set_blocking(Socket s, bool blocking) { return s.valid() && sys::set_mode(sys::native(s), blocking); }

bool set_recv_timeout(Socket s, int timeout_ms) {
  return s.valid() && sys::set_timeout(sys::native(s), SO_RCVTIMEO, timeout_ms);
}
bool set_send_timeout(Socket s, int timeout_ms) {
  return s.valid() && sys::set_timeout(sys::native(s), SO_SNDTIMEO, timeout_ms);
}

Recv recv_some(Socket s, char* buf, std::size_t cap, std::size_t& got) {
  got = 0;
  if (!s.valid()) return Recv::Error;
  long n;
  do {
    n = sys::recv_native(sys::native(s), buf, cap);
  } while (n < 0 && sys::interrupted(sys::last_error_code()));
  if (n > 0) {
    got = static_cast<std::size_t>(n);
    return Recv::Data;
  }
  if (n == 0) return Recv::Closed;
  const int e = sys::last_error_code();
  if (sys::would_block(e)) return Recv::WouldBlock;
  // A reset connection (the peer's game crashed, or closed with lines unread) has ended as surely as a
  // closed one: no later read can succeed.
  if (sys::connection_ended(e)) return Recv::Closed;
  return Recv::Error;
}

bool send_all(Socket s, const char* data, std::size_t n) {
  if (!s.valid()) return false;
  std::size_t done = 0;
  while (done < n) {
    // No signal: a peer that went away is an error to absorb, not a reason to die.
    const long r = sys::send_native(sys::native(s), data + done, n - done, false);
    if (r < 0) {
      if (sys::interrupted(sys::last_error_code())) continue;
      return false;
    }
    done += static_cast<std::size_t>(r);
  }
  return true;
}

long send_once(Socket s, const char* data, std::size_t n) {
  if (!s.valid()) return -1;
  long r;
  do {
    r = sys::send_native(sys::native(s), data, n, false);
  } while (r < 0 && sys::interrupted(sys::last_error_code()));
  return r < 0 ? -1 : r;
}

long send_nowait(Socket s, const char* data, std::size_t n) {
  if (!s.valid()) return -1;
  long r;
  do {
    r = sys::send_native(sys::native(s), data, n, true);
  } while (r < 0 && sys::interrupted(sys::last_error_code()));
  if (r < 0) return sys::would_block(sys::last_error_code()) ? 0 : -1;
  return r;
}

std::string global_ipv6_address() {
  if (!startup()) return {};
  // A datagram socket "connected" to a global address sends nothing: the system only picks the
  // address it would send from, which is the one a friend reaches this computer at.
  Native fd = ::socket(AF_INET6, SOCK_DGRAM, 0);
  if (fd == sys::kInvalid) return {};
  sockaddr_in6 to{};
  to.sin6_family = AF_INET6;
  to.sin6_port = htons(53);
  ::inet_pton(AF_INET6, "2001:4860:4860::8888", &to.sin6_addr);
  std::string out;
  sockaddr_in6 from{};
  SockLen len = sizeof from;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&from), &len) == 0 && from.sin6_family == AF_INET6 &&
      (from.sin6_addr.s6_addr[0] & 0xE0) == 0x20) {  // 2000::/3, the global unicast addresses
    char text[INET6_ADDRSTRLEN] = {};
    if (::inet_ntop(AF_INET6, &from.sin6_addr, text, sizeof text)) out = text;
  }
  sys::close_native(fd);
  return out;
}

uint16_t local_port(Socket s) {
  if (!s.valid()) return 0;
  sockaddr_storage addr{};
  SockLen len = sizeof addr;
  if (::getsockname(sys::native(s), reinterpret_cast<sockaddr*>(&addr), &len) != 0) return 0;
  if (addr.ss_family == AF_INET6) return ntohs(reinterpret_cast<sockaddr_in6*>(&addr)->sin6_port);
  if (addr.ss_family == AF_INET) return ntohs(reinterpret_cast<sockaddr_in*>(&addr)->sin_port);
  return 0;
}

void shutdown_both(Socket s) {
  if (s.valid()) ::shutdown(sys::native(s), sys::kShutBoth);
}

void close(Socket& s) {
  if (s.valid()) sys::close_native(sys::native(s));
  s = Socket{};
}

}  // namespace netsock

}  // namespace korvel
