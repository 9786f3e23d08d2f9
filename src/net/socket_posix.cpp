// The socket layer on BSD sockets.
#include "net/socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace netsock {

namespace {

int fd_of(Socket s) { return static_cast<int>(s.h); }
Socket wrap(int fd) { return Socket{fd < 0 ? -1 : static_cast<std::intptr_t>(fd)}; }

std::string last_error(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

}  // namespace

bool startup() { return true; }

Socket listen_tcp(uint16_t port, std::string& error, const char* bind_ipv4) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    error = last_error("socket");
    return {};
  }
  int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_ANY);
  if (bind_ipv4 && ::inet_pton(AF_INET, bind_ipv4, &addr.sin_addr) != 1) {
    error = std::string("not an IPv4 address: ") + bind_ipv4;
    ::close(fd);
    return {};
  }
  addr.sin_port = htons(port);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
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
  if (!set_blocking(s, false)) {
    error = last_error("fcntl");
    ::close(fd);
    return {};
  }
  return s;
}

Socket accept_one(Socket listener) {
  if (!listener.valid()) return {};
  int fd;
  do {
    fd = ::accept4(fd_of(listener), nullptr, nullptr, SOCK_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd >= 0) {
    // Lines are tiny and each one matters at once.
    int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  }
  return wrap(fd);
}

Socket connect_tcp(const std::string& host, uint16_t port, std::string& error) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  int rc = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
  if (rc != 0 || !found) {
    error = std::string("getaddrinfo: ") + ::gai_strerror(rc);
    return {};
  }
  error = "no address";
  int fd = -1;
  for (addrinfo* a = found; a; a = a->ai_next) {
    fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) {
      error = last_error("socket");
      continue;
    }
    int r;
    do {
      r = ::connect(fd, a->ai_addr, a->ai_addrlen);
    } while (r != 0 && errno == EINTR);
    if (r == 0) break;
    error = last_error("connect");
    ::close(fd);
    fd = -1;
  }
  ::freeaddrinfo(found);
  if (fd >= 0) {
    // Lines are tiny and each one matters at once.
    int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  }
  return wrap(fd);
}

int wait_readable(Socket s, int timeout_ms) {
  if (!s.valid()) return -1;
  pollfd p{};
  p.fd = fd_of(s);
  p.events = POLLIN;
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
  flags = blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK);
  return ::fcntl(fd_of(s), F_SETFL, flags) == 0;
}

namespace {
bool set_timeout(Socket s, int option, int timeout_ms) {
  if (!s.valid()) return false;
  timeval tv{};
  if (timeout_ms > 0) {
    tv.tv_sec = timeout_ms / 1000;
    tv.tv_usec = (timeout_ms % 1000) * 1000;
  }
  return ::setsockopt(fd_of(s), SOL_SOCKET, option, &tv, sizeof tv) == 0;
}
}  // namespace

bool set_recv_timeout(Socket s, int timeout_ms) { return set_timeout(s, SO_RCVTIMEO, timeout_ms); }
bool set_send_timeout(Socket s, int timeout_ms) { return set_timeout(s, SO_SNDTIMEO, timeout_ms); }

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
  return Recv::Error;
}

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

long send_once(Socket s, const char* data, std::size_t n) {
  if (!s.valid()) return -1;
  ssize_t r;
  do {
    r = ::send(fd_of(s), data, n, MSG_NOSIGNAL);
  } while (r < 0 && errno == EINTR);
  return static_cast<long>(r);
}

long send_nowait(Socket s, const char* data, std::size_t n) {
  if (!s.valid()) return -1;
  ssize_t r;
  do {
    r = ::send(fd_of(s), data, n, MSG_NOSIGNAL | MSG_DONTWAIT);
  } while (r < 0 && errno == EINTR);
  if (r < 0) return (errno == EAGAIN || errno == EWOULDBLOCK) ? 0 : -1;
  return static_cast<long>(r);
}

uint16_t local_port(Socket s) {
  if (!s.valid()) return 0;
  sockaddr_in addr{};
  socklen_t len = sizeof addr;
  if (::getsockname(fd_of(s), reinterpret_cast<sockaddr*>(&addr), &len) != 0) return 0;
  return ntohs(addr.sin_port);
}

void shutdown_both(Socket s) {
  if (s.valid()) ::shutdown(fd_of(s), SHUT_RDWR);
}

void close(Socket& s) {
  if (s.valid()) ::close(fd_of(s));
  s = Socket{};
}

}  // namespace netsock
