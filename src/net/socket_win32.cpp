// The socket layer on Winsock.
#include "net/socket.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstring>
#include <mutex>

namespace korvel {

namespace netsock {

namespace {

SOCKET sock_of(Socket s) { return static_cast<SOCKET>(s.h); }
Socket wrap(SOCKET fd) { return Socket{fd == INVALID_SOCKET ? -1 : static_cast<std::intptr_t>(fd)}; }

std::string last_error(const char* what) {
  return std::string(what) + ": WSA error " + std::to_string(WSAGetLastError());
}

bool set_timeout(Socket s, int option, int timeout_ms) {
  if (!s.valid()) return false;
  DWORD ms = timeout_ms > 0 ? static_cast<DWORD>(timeout_ms) : 0;
  return ::setsockopt(sock_of(s), SOL_SOCKET, option, reinterpret_cast<const char*>(&ms), sizeof ms) == 0;
}

int clamp_len(std::size_t n) { return n > 0x7fffffff ? 0x7fffffff : static_cast<int>(n); }

}  // namespace

bool startup() {
  static bool ok = false;
  static std::once_flag once;
  std::call_once(once, [] {
    WSADATA data;
    ok = WSAStartup(MAKEWORD(2, 2), &data) == 0;
  });
  return ok;
}

namespace {

// Accepted and connected sockets: lines are tiny and each one matters at once.
void no_delay(SOCKET fd) {
  BOOL on = TRUE;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
}

// A listener on one socket address; `dual` lets an IPv6 listener take IPv4 connections as well.
Socket listen_on(const sockaddr* addr, int len, bool dual, std::string& error) {
  SOCKET fd = ::socket(addr->sa_family, SOCK_STREAM, IPPROTO_TCP);
  if (fd == INVALID_SOCKET) {
    error = last_error("socket");
    return {};
  }
  // Not SO_REUSEADDR: on Windows it lets another program bind the same port and take the guests that
  // knock. Exclusive use keeps the port the game's own (Windows needs no help to reuse a port after a
  // closed session).
  BOOL on = TRUE;
  ::setsockopt(fd, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&on), sizeof on);
  if (addr->sa_family == AF_INET6) {
    DWORD v6only = dual ? 0 : 1;
    if (::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, reinterpret_cast<const char*>(&v6only), sizeof v6only) != 0) {
      error = last_error("IPV6_V6ONLY");
      ::closesocket(fd);
      return {};
    }
  }
  if (::bind(fd, addr, len) != 0) {
    error = last_error("bind");
    ::closesocket(fd);
    return {};
  }
  if (::listen(fd, 1) != 0) {
    error = last_error("listen");
    ::closesocket(fd);
    return {};
  }
  Socket s = wrap(fd);
  if (!set_blocking(s, false)) {
    error = last_error("ioctlsocket");
    ::closesocket(fd);
    return {};
  }
  return s;
}

}  // namespace

Socket listen_tcp(uint16_t port, std::string& error, const char* bind_address) {
  if (!startup()) {
    error = "WSAStartup failed";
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
  Socket s = listen_on(reinterpret_cast<sockaddr*>(&v6), sizeof v6, true, v6_error);
  if (s.valid()) return s;
  return listen_on(reinterpret_cast<sockaddr*>(&v4), sizeof v4, false, error);
}

Socket accept_one(Socket listener) {
  if (!listener.valid()) return {};
  SOCKET fd = ::accept(sock_of(listener), nullptr, nullptr);
  if (fd == INVALID_SOCKET) return {};
  no_delay(fd);
  // A socket accepted from a non-blocking listener inherits that mode; the caller sets what it wants.
  return wrap(fd);
}

Socket connect_start(const Address& a, std::string& error) {
  if (!startup()) {
    error = "WSAStartup failed";
    return {};
  }
  SOCKET fd = ::socket(a.family, SOCK_STREAM, IPPROTO_TCP);
  if (fd == INVALID_SOCKET) {
    error = last_error("socket");
    return {};
  }
  u_long nonblocking = 1;
  if (::ioctlsocket(fd, FIONBIO, &nonblocking) != 0) {
    error = last_error("ioctlsocket");
    ::closesocket(fd);
    return {};
  }
  if (::connect(fd, reinterpret_cast<const sockaddr*>(a.bytes.data()), a.length) != 0 &&
      WSAGetLastError() != WSAEWOULDBLOCK) {
    error = last_error("connect");
    ::closesocket(fd);
    return {};
  }
  no_delay(fd);
  return wrap(fd);
}

int connect_check(Socket s, std::string& error) {
  if (!s.valid()) {
    error = "no socket";
    return -1;
  }
  // Winsock tells a failed attempt through the exception set, a finished one through the write set.
  fd_set wr, ex;
  FD_ZERO(&wr);
  FD_ZERO(&ex);
  FD_SET(sock_of(s), &wr);
  FD_SET(sock_of(s), &ex);
  timeval tv{};
  int r = ::select(0, nullptr, &wr, &ex, &tv);
  if (r == SOCKET_ERROR) {
    error = last_error("select");
    return -1;
  }
  if (r == 0) return 0;
  int so_error = 0;
  int len = sizeof so_error;
  if (::getsockopt(sock_of(s), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&so_error), &len) != 0) {
    error = last_error("getsockopt");
    return -1;
  }
  if (FD_ISSET(sock_of(s), &ex) || so_error != 0) {
    error = "connect: WSA error " + std::to_string(so_error);
    return -1;
  }
  return 1;
}

Socket connect_tcp(const std::string& host, uint16_t port, std::string& error) {
  std::vector<Address> found = resolve(host, port, false, error);
  for (const Address& a : found) {
    Socket s = connect_start(a, error);
    if (!s.valid()) continue;
    fd_set wr, ex;
    FD_ZERO(&wr);
    FD_ZERO(&ex);
    FD_SET(sock_of(s), &wr);
    FD_SET(sock_of(s), &ex);
    ::select(0, nullptr, &wr, &ex, nullptr);
    if (connect_check(s, error) == 1 && set_blocking(s, true)) return s;
    close(s);
  }
  return {};
}

int wait_readable(Socket s, int timeout_ms) {
  if (!s.valid()) return -1;
  fd_set rd;
  FD_ZERO(&rd);
  FD_SET(sock_of(s), &rd);
  timeval tv{};
  if (timeout_ms > 0) {
    tv.tv_sec = timeout_ms / 1000;
    tv.tv_usec = (timeout_ms % 1000) * 1000;
  }
  int r = ::select(0, &rd, nullptr, nullptr, &tv);
  if (r == SOCKET_ERROR) return -1;
  return r > 0 ? 1 : 0;
}

bool set_blocking(Socket s, bool blocking) {
  if (!s.valid()) return false;
  u_long mode = blocking ? 0 : 1;
  return ::ioctlsocket(sock_of(s), FIONBIO, &mode) == 0;
}

bool set_recv_timeout(Socket s, int timeout_ms) { return set_timeout(s, SO_RCVTIMEO, timeout_ms); }
bool set_send_timeout(Socket s, int timeout_ms) { return set_timeout(s, SO_SNDTIMEO, timeout_ms); }

Recv recv_some(Socket s, char* buf, std::size_t cap, std::size_t& got) {
  got = 0;
  if (!s.valid()) return Recv::Error;
  int n = ::recv(sock_of(s), buf, clamp_len(cap), 0);
  if (n > 0) {
    got = static_cast<std::size_t>(n);
    return Recv::Data;
  }
  if (n == 0) return Recv::Closed;
  int e = WSAGetLastError();
  if (e == WSAEWOULDBLOCK || e == WSAETIMEDOUT) return Recv::WouldBlock;
  // A peer that went away without an orderly close (its game crashed, or closed with lines unread) resets
  // the connection: that is its end as much as a close is, and no later read can succeed.
  if (e == WSAECONNRESET || e == WSAECONNABORTED || e == WSAENETRESET || e == WSAENOTCONN || e == WSAESHUTDOWN)
    return Recv::Closed;
  return Recv::Error;
}

bool send_all(Socket s, const char* data, std::size_t n) {
  if (!s.valid()) return false;
  std::size_t done = 0;
  while (done < n) {
    int r = ::send(sock_of(s), data + done, clamp_len(n - done), 0);
    if (r == SOCKET_ERROR) return false;
    done += static_cast<std::size_t>(r);
  }
  return true;
}

long send_once(Socket s, const char* data, std::size_t n) {
  if (!s.valid()) return -1;
  int r = ::send(sock_of(s), data, clamp_len(n), 0);
  return r == SOCKET_ERROR ? -1 : static_cast<long>(r);
}

long send_nowait(Socket s, const char* data, std::size_t n) {
  if (!s.valid()) return -1;
  u_long nonblocking = 1;
  if (::ioctlsocket(sock_of(s), FIONBIO, &nonblocking) != 0) return -1;
  int r = ::send(sock_of(s), data, clamp_len(n), 0);
  if (r == SOCKET_ERROR) return WSAGetLastError() == WSAEWOULDBLOCK ? 0 : -1;
  return static_cast<long>(r);
}

std::string global_ipv6_address() {
  if (!startup()) return {};
  // A datagram socket "connected" to a global address sends nothing: the system only picks the
  // address it would send from, which is the one a friend reaches this computer at.
  SOCKET fd = ::socket(AF_INET6, SOCK_DGRAM, 0);
  if (fd == INVALID_SOCKET) return {};
  sockaddr_in6 to{};
  to.sin6_family = AF_INET6;
  to.sin6_port = htons(53);
  ::inet_pton(AF_INET6, "2001:4860:4860::8888", &to.sin6_addr);
  std::string out;
  sockaddr_in6 from{};
  int len = sizeof from;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&from), &len) == 0 && from.sin6_family == AF_INET6 &&
      (from.sin6_addr.s6_addr[0] & 0xE0) == 0x20) {  // 2000::/3, the global unicast addresses
    char text[INET6_ADDRSTRLEN] = {};
    if (::inet_ntop(AF_INET6, &from.sin6_addr, text, sizeof text)) out = text;
  }
  ::closesocket(fd);
  return out;
}

uint16_t local_port(Socket s) {
  if (!s.valid()) return 0;
  sockaddr_storage addr{};
  int len = sizeof addr;
  if (::getsockname(sock_of(s), reinterpret_cast<sockaddr*>(&addr), &len) != 0) return 0;
  if (addr.ss_family == AF_INET6) return ntohs(reinterpret_cast<sockaddr_in6*>(&addr)->sin6_port);
  if (addr.ss_family == AF_INET) return ntohs(reinterpret_cast<sockaddr_in*>(&addr)->sin_port);
  return 0;
}

void shutdown_both(Socket s) {
  if (s.valid()) ::shutdown(sock_of(s), SD_BOTH);
}

void close(Socket& s) {
  if (s.valid()) ::closesocket(sock_of(s));
  s = Socket{};
}

}  // namespace netsock

}  // namespace korvel
