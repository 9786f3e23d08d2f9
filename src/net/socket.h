// A thin layer over the system's sockets (BSD sockets on POSIX, Winsock on Windows): the few
// operations a network match needs, TCP over IPv4 and IPv6. Every call absorbs its own failures and
// answers with a plain result; nothing here throws, blocks without being asked to, or raises a signal.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace korvel {

namespace netsock {

// A socket of the system, or none. The value is the platform's own handle.
struct Socket {
  std::intptr_t h = -1;
  bool valid() const { return h != -1; }
  bool operator==(const Socket&) const = default;
};

// Prepares the socket library once per run (Winsock needs it); harmless to call again.
bool startup();

// A listening socket on all local interfaces, IPv6 and IPv4 alike (one dual-stack socket; IPv4 alone
// where the system has no IPv6), or on the one literal address given (dotted IPv4 or IPv6): address
// reuse on, backlog 1, non-blocking. On failure returns no socket and a description of what went wrong.
Socket listen_tcp(uint16_t port, std::string& error, const char* bind_address = nullptr);

// Takes one waiting connection off a listener; no socket when none is waiting or on error.
Socket accept_one(Socket listener);

// One address of a peer, in the system's own form (an IPv4 or IPv6 socket address with its port).
struct Address {
  std::array<unsigned char, 128> bytes{};
  int length = 0;
  int family = 0;
};

// The addresses of a host name, a dotted IPv4 address or an IPv6 literal (brackets around it are
// allowed), with the port, in the order the system prefers. With `literal_only` a name is not looked
// up and the answer is empty at once; otherwise a name asks the system's resolver, which can take as
// long as the resolver likes, so the game asks from a helper thread (net/resolver.h).
std::vector<Address> resolve(const std::string& host, uint16_t port, bool literal_only, std::string& error);

// The address as text, for log lines ("192.0.2.7:3214", "[2001:db8::5]:3214").
std::string address_text(const Address& a);

// "[2001:db8::5]" as typed by a player who knows addresses with ports: the brackets go.
std::string without_brackets(const std::string& host);

// Starts a non-blocking connection to one address. No socket when the system refused at once.
Socket connect_start(const Address& a, std::string& error);
// How a started connection stands: 1 established, 0 still under way, -1 failed (with a description).
// Never waits.
int connect_check(Socket s, std::string& error);

// A blocking connection to a host name or literal address, trying each address in turn. The attempt
// holds the caller until the system decides: for tests and tools; the game joins through net/joining.h.
Socket connect_tcp(const std::string& host, uint16_t port, std::string& error);

// 1 when the socket is readable (data, a waiting connection, or the end of the peer's stream),
// 0 when the time ran out, -1 on error.
int wait_readable(Socket s, int timeout_ms);

bool set_blocking(Socket s, bool blocking);
// Time limits for each receive and each send on a blocking socket; 0 removes them.
bool set_recv_timeout(Socket s, int timeout_ms);
bool set_send_timeout(Socket s, int timeout_ms);

// Outcome of one receive.
enum class Recv { Data, Closed, WouldBlock, Error };
// Reads at most `cap` bytes. `got` holds the count when the result is Data. A reset connection counts as
// Closed.
Recv recv_some(Socket s, char* buf, std::size_t cap, std::size_t& got);

// Sends every byte, waiting as the socket's mode allows. False when the system refused part of it.
bool send_all(Socket s, const char* data, std::size_t n);
// One send attempt; the number of bytes the system took, or -1.
long send_once(Socket s, const char* data, std::size_t n);
// One send attempt that never waits, whatever the socket's mode: the number of bytes the system took
// at once (0 when it has no room now), or -1 on error. On Windows, which has no such flag for a single
// send, it leaves the socket non-blocking (every read of ours asks for readiness first anyway).
long send_nowait(Socket s, const char* data, std::size_t n);

// The local port a socket is bound to (tests listen on port 0 and ask), 0 on error.
uint16_t local_port(Socket s);

// This computer's global IPv6 address (the one it would reach the internet from), or empty when it has
// none. Sends nothing.
std::string global_ipv6_address();

// Shuts both directions down; errors are ignored.
void shutdown_both(Socket s);
// Closes the socket and forgets it; errors are ignored. Safe on no socket.
void close(Socket& s);

}  // namespace netsock

}  // namespace korvel
