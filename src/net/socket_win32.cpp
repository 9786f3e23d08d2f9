// The socket driver on Winsock: the shims net/socket_common.cpp runs its flow on.
#include <mutex>

#include "net/socket_system.h"

namespace korvel {

namespace netsock {

bool startup() {
  static bool ok = false;
  static std::once_flag once;
  std::call_once(once, [] {
    WSADATA data;
    ok = WSAStartup(MAKEWORD(2, 2), &data) == 0;
  });
  return ok;
}

namespace sys {

namespace {
int clamp_len(std::size_t n) { return n > 0x7fffffff ? 0x7fffffff : static_cast<int>(n); }
}  // namespace

int last_error_code() { return WSAGetLastError(); }
std::string error_text(int code) { return "WSA error " + std::to_string(code); }
bool interrupted(int) { return false; }
// WSAETIMEDOUT: a receive time limit ran out, which the callers treat as "nothing yet".
bool would_block(int code) { return code == WSAEWOULDBLOCK || code == WSAETIMEDOUT; }
bool connect_in_progress(int code) { return code == WSAEWOULDBLOCK; }
// A peer that went away without an orderly close resets the connection: its end as much as a close is.
bool connection_ended(int code) {
  return code == WSAECONNRESET || code == WSAECONNABORTED || code == WSAENETRESET || code == WSAENOTCONN ||
         code == WSAESHUTDOWN;
}

Native open_stream(int family, bool nonblocking, std::string& error) {
  SOCKET fd = ::socket(family, SOCK_STREAM, IPPROTO_TCP);
  if (fd == INVALID_SOCKET) {
    error = "socket: " + error_text(WSAGetLastError());
    return kInvalid;
  }
  u_long mode = 1;
  if (nonblocking && ::ioctlsocket(fd, FIONBIO, &mode) != 0) {
    error = "ioctlsocket: " + error_text(WSAGetLastError());
    ::closesocket(fd);
    return kInvalid;
  }
  return fd;
}

// Not SO_REUSEADDR: on Windows it lets another program bind the same port and take the guests that
// knock. Exclusive use keeps the port the game's own (Windows needs no help to reuse a port after a
// closed session).
void own_port(Native fd) {
  BOOL on = TRUE;
  ::setsockopt(fd, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&on), sizeof on);
}

Native accept_native(Native listener) { return ::accept(listener, nullptr, nullptr); }

void close_native(Native fd) { ::closesocket(fd); }

const char* const kModeCall = "ioctlsocket";

bool set_mode(Native fd, bool blocking) {
  u_long mode = blocking ? 0 : 1;
  return ::ioctlsocket(fd, FIONBIO, &mode) == 0;
}

bool set_timeout(Native fd, int option, int timeout_ms) {
  DWORD ms = timeout_ms > 0 ? static_cast<DWORD>(timeout_ms) : 0;
  return ::setsockopt(fd, SOL_SOCKET, option, reinterpret_cast<const char*>(&ms), sizeof ms) == 0;
}

// Winsock tells a failed attempt through the exception set, a finished one through the write set.
int wait_connected(Native fd, int timeout_ms, bool& failed, std::string& error) {
  failed = false;
  fd_set wr, ex;
  FD_ZERO(&wr);
  FD_ZERO(&ex);
  FD_SET(fd, &wr);
  FD_SET(fd, &ex);
  timeval tv{};
  if (timeout_ms > 0) {
    tv.tv_sec = timeout_ms / 1000;
    tv.tv_usec = (timeout_ms % 1000) * 1000;
  }
  const int r = ::select(0, nullptr, &wr, &ex, timeout_ms < 0 ? nullptr : &tv);
  if (r == SOCKET_ERROR) {
    error = "select: " + error_text(WSAGetLastError());
    return -1;
  }
  if (r == 0) return 0;
  failed = FD_ISSET(fd, &ex) != 0;
  return 1;
}

int wait_readable(Native fd, int timeout_ms) {
  fd_set rd;
  FD_ZERO(&rd);
  FD_SET(fd, &rd);
  timeval tv{};
  if (timeout_ms > 0) {
    tv.tv_sec = timeout_ms / 1000;
    tv.tv_usec = (timeout_ms % 1000) * 1000;
  }
  const int r = ::select(0, &rd, nullptr, nullptr, &tv);
  if (r == SOCKET_ERROR) return -1;
  return r > 0 ? 1 : 0;
}

long recv_native(Native fd, char* buf, std::size_t cap) {
  const int n = ::recv(fd, buf, clamp_len(cap), 0);
  return n == SOCKET_ERROR ? -1 : static_cast<long>(n);
}

// Windows has no flag that keeps a single send from waiting: a send that must not wait leaves the socket
// non-blocking (every read of ours asks for readiness first anyway).
long send_native(Native fd, const char* data, std::size_t n, bool nowait) {
  u_long mode = 1;
  if (nowait && ::ioctlsocket(fd, FIONBIO, &mode) != 0) return -1;
  const int r = ::send(fd, data, clamp_len(n), 0);
  return r == SOCKET_ERROR ? -1 : static_cast<long>(r);
}

}  // namespace sys

}  // namespace netsock

}  // namespace korvel
