// The guest's connection attempt, made so that the window never waits on it: a host name is looked
// up on a helper thread, each address is connected to without blocking, and the caller polls between
// its event pumps. The whole attempt, lookup included, has one time limit.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "net/socket.h"

namespace korvel {

// How long a guest tries to reach the host before giving up.
inline constexpr uint32_t kJoinTimeLimitMs = 10000;

// A name lookup running on a helper thread. Abandoning it never waits: the thread ends on its own
// when the resolver answers, and its answer is dropped.
struct NameLookup {
  struct Shared;
  std::shared_ptr<Shared> shared;
};
NameLookup start_name_lookup(const std::string& host, uint16_t port);
// True once the lookup has an answer: the addresses (empty on failure, with a description).
bool name_lookup_done(const NameLookup& lookup, std::vector<netsock::Address>& addresses, std::string& error);

enum class JoinStep { Pending, Connected, Failed };

struct JoinAttempt {
  std::string host;
  uint16_t port = 0;
  uint32_t started = 0;  // ticks
  NameLookup lookup;     // while a name is being looked up
  std::vector<netsock::Address> addresses;
  std::size_t next = 0;       // the next address to try
  netsock::Socket trying;     // the connection under way, if any
  uint32_t trying_since = 0;  // ticks
  uint32_t trying_for = 0;    // its share of the time left
  std::string error;          // what went wrong last, for the log
};

// Starts joining `host` (a name, a dotted IPv4 address or an IPv6 literal) on `port` at time `now`.
void join_begin(JoinAttempt& a, const std::string& host, uint16_t port, uint32_t now);
// Moves the attempt on without waiting. Connected hands over the blocking connection in `out`; Failed
// (also when the time limit has passed) leaves nothing open.
JoinStep join_poll(JoinAttempt& a, uint32_t now, netsock::Socket& out);
// Gives the attempt up: whatever is under way is closed, a running lookup is abandoned.
void join_cancel(JoinAttempt& a);

// How many lookups have started on a helper thread in this run (a literal address needs none).
uint64_t name_lookups_started();

}  // namespace korvel
