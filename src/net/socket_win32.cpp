// The socket layer on Winsock.
#include "net/socket.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <winsock2.h>
#include <ws2tcpip.h>

#include <mutex>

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

Socket listen_tcp(uint16_t port, std::string& error, const char* bind_ipv4) {
  if (!startup()) {
    error = "WSAStartup failed";
    return {};
  }
  SOCKET fd = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (fd == INVALID_SOCKET) {
    error = last_error("socket");
    return {};
  }
  BOOL on = TRUE;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&on), sizeof on);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_ANY);
  if (bind_ipv4 && ::inet_pton(AF_INET, bind_ipv4, &addr.sin_addr) != 1) {
    error = std::string("not an IPv4 address: ") + bind_ipv4;
    ::closesocket(fd);
    return {};
  }
  addr.sin_port = htons(port);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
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

Socket accept_one(Socket listener) {
  if (!listener.valid()) return {};
  SOCKET fd = ::accept(sock_of(listener), nullptr, nullptr);
  if (fd == INVALID_SOCKET) return {};
  BOOL on = TRUE;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
  // A socket accepted from a non-blocking listener inherits that mode; the caller sets what it wants.
  return wrap(fd);
}

Socket connect_tcp(const std::string& host, uint16_t port, std::string& error) {
  if (!startup()) {
    error = "WSAStartup failed";
    return {};
  }
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  int rc = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
  if (rc != 0 || !found) {
    error = "getaddrinfo: error " + std::to_string(rc);
    return {};
  }
  error = "no address";
  SOCKET fd = INVALID_SOCKET;
  for (addrinfo* a = found; a; a = a->ai_next) {
    fd = ::socket(a->ai_family, a->ai_socktype, a->ai_protocol);
    if (fd == INVALID_SOCKET) {
      error = last_error("socket");
      continue;
    }
    if (::connect(fd, a->ai_addr, static_cast<int>(a->ai_addrlen)) == 0) break;
    error = last_error("connect");
    ::closesocket(fd);
    fd = INVALID_SOCKET;
  }
  ::freeaddrinfo(found);
  if (fd != INVALID_SOCKET) {
    BOOL on = TRUE;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
  }
  return wrap(fd);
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

uint16_t local_port(Socket s) {
  if (!s.valid()) return 0;
  sockaddr_in addr{};
  int len = sizeof addr;
  if (::getsockname(sock_of(s), reinterpret_cast<sockaddr*>(&addr), &len) != 0) return 0;
  return ntohs(addr.sin_port);
}

void shutdown_both(Socket s) {
  if (s.valid()) ::shutdown(sock_of(s), SD_BOTH);
}

void close(Socket& s) {
  if (s.valid()) ::closesocket(sock_of(s));
  s = Socket{};
}

}  // namespace netsock
