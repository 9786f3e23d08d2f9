// The socket driver on BSD sockets: the shims net/socket_common.cpp runs its flow on.
#include <fcntl.h>
#include <poll.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "net/socket_system.h"

namespace korvel {

namespace netsock {

// BSD sockets need no library set-up, so this succeeds at once however often the shared flow asks.
bool startup() { return true; }

namespace sys {

int last_error_code() { return errno; }
std::string error_text(int code) { return std::strerror(code); }
bool interrupted(int code) { return code == EINTR; }
// POSIX lets these two codes differ in value, so both are tested.
bool would_block(int code) { return code == EAGAIN || code == EWOULDBLOCK; }
bool connect_in_progress(int code) { return code == EINPROGRESS; }
bool connection_ended(int code) {
  return code == ECONNRESET || code == ECONNABORTED || code == ENOTCONN || code == EPIPE;
}

Native open_stream(int family, bool nonblocking, std::string& error) {
  // Setting both flags at creation leaves no moment in which a child process could inherit the
  // socket.
  const int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC | (nonblocking ? SOCK_NONBLOCK : 0), IPPROTO_TCP);
  if (fd < 0) error = std::string("socket: ") + std::strerror(errno);
  return fd < 0 ? kInvalid : fd;
}

void own_port(Native fd) {
  // Must run before bind, as listen_on does: the option lets a port be taken again while old
  // connections linger in TIME_WAIT.
  int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
}

Native accept_native(Native listener) {
  int fd;
  do {
    fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  return fd < 0 ? kInvalid : fd;
}

void close_native(Native fd) { ::close(fd); }

const char* const kModeCall = "fcntl";

bool set_mode(Native fd, bool blocking) {
  int flags = ::fcntl(fd, F_GETFL, 0);
  if (flags < 0) return false;
  // Only O_NONBLOCK changes; the other status flags are written back as read.
  flags = blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK);
  return ::fcntl(fd, F_SETFL, flags) == 0;
}

bool set_timeout(Native fd, int option, int timeout_ms) {
  // A zero timeval means no limit, so 0 or less removes the timeout. 1500 ms becomes 1 s and
  // 500000 µs.
  timeval tv{};
  if (timeout_ms > 0) {
    tv.tv_sec = timeout_ms / 1000;
    tv.tv_usec = (timeout_ms % 1000) * 1000;
  }
  return ::setsockopt(fd, SOL_SOCKET, option, &tv, sizeof tv) == 0;
}

int wait_connected(Native fd, int timeout_ms, bool& failed, std::string& error) {
  // Stays false here: poll reports a refused connection as settled too, and connection_state then
  // reads SO_ERROR to tell.
  failed = false;
  pollfd p{};
  p.fd = fd;
  p.events = POLLOUT;
  int r;
  // Only an endless wait restarts after a signal; a timed one answers 0, not settled yet, so its
  // limit is never begun afresh.
  do {
    r = ::poll(&p, 1, timeout_ms);
  } while (r < 0 && errno == EINTR && timeout_ms < 0);
  if (r < 0) {
    if (errno == EINTR) return 0;
    error = std::string("poll: ") + std::strerror(errno);
    return -1;
  }
  return r == 0 ? 0 : 1;
}

int wait_readable(Native fd, int timeout_ms) {
  pollfd p{};
  p.fd = fd;
  p.events = POLLIN;
  int r = ::poll(&p, 1, timeout_ms);
  // A signal ends the wait early and counts as time run out.
  if (r < 0) return errno == EINTR ? 0 : -1;
  if (r == 0) return 0;
  if (p.revents & POLLNVAL) return -1;
  // An error or a hang-up is reported as readable: the next receive tells which it is.
  return 1;
}

long recv_native(Native fd, char* buf, std::size_t cap) { return static_cast<long>(::recv(fd, buf, cap, 0)); }

long send_native(Native fd, const char* data, std::size_t n, bool nowait) {
  // MSG_NOSIGNAL: a peer that went away is an error to absorb, not a SIGPIPE.
  return static_cast<long>(::send(fd, data, n, MSG_NOSIGNAL | (nowait ? MSG_DONTWAIT : 0)));
}

}  // namespace sys

}  // namespace netsock

}  // namespace korvel
