// What each system's socket driver supplies to the shared flow of net/socket_common.cpp: the system's
// headers, its handle type, and a small table of shims (closing, the last error and its text, the
// blocking mode, the waits, one receive and one send). socket_posix.cpp fills it on BSD sockets,
// socket_win32.cpp on Winsock. Only the socket files include this.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#endif

#include "net/socket.h"

namespace korvel {
namespace netsock {
namespace sys {

#if defined(_WIN32)
using Native = SOCKET;
using SockLen = int;
inline constexpr Native kInvalid = INVALID_SOCKET;
inline constexpr int kShutBoth = SD_BOTH;
#else
using Native = int;
using SockLen = socklen_t;
inline constexpr Native kInvalid = -1;
inline constexpr int kShutBoth = SHUT_RDWR;
#endif

inline Native native(Socket s) { return static_cast<Native>(s.h); }
inline Socket wrap(Native fd) { return Socket{fd == kInvalid ? -1 : static_cast<std::intptr_t>(fd)}; }

// The last error of a socket call, and the text of an error code ("Connection refused", "WSA error 10061").
int last_error_code();
std::string error_text(int code);
// A call the system broke off (POSIX's EINTR), to be made again.
bool interrupted(int code);
// A non-blocking call that could not go on now, and a connection still under way.
bool would_block(int code);
bool connect_in_progress(int code);
// A receive error that means the connection has ended (reset, aborted, not connected).
bool connection_ended(int code);

// A TCP socket of `family`, non-blocking when asked, not inherited by child processes; kInvalid with
// `error` set when the system refuses.
Native open_stream(int family, bool nonblocking, std::string& error);
// The listener's hold on its port (address reuse on POSIX, exclusive use on Windows).
void own_port(Native fd);
Native accept_native(Native listener);
void close_native(Native fd);
bool set_mode(Native fd, bool blocking);
// The call that sets the mode, for error texts ("fcntl", "ioctlsocket").
extern const char* const kModeCall;
bool set_timeout(Native fd, int option, int timeout_ms);

// Waits at most `timeout_ms` (-1: as long as it takes) for a started connection to settle: 1 settled
// (`failed` when the system already knows it failed), 0 not yet, -1 with `error` on a failure to wait.
int wait_connected(Native fd, int timeout_ms, bool& failed, std::string& error);
// 1 readable (or ended, or in error: the next receive tells), 0 the time ran out, -1 on error.
int wait_readable(Native fd, int timeout_ms);

// One receive and one send; -1 on error (last_error_code() tells which). A send never raises a signal;
// `nowait` never waits, whatever the socket's mode.
long recv_native(Native fd, char* buf, std::size_t cap);
long send_native(Native fd, const char* data, std::size_t n, bool nowait);

}  // namespace sys
}  // namespace netsock
}  // namespace korvel
