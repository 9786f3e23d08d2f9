#include "match/joining.h"

#include <atomic>
#include <mutex>
#include <system_error>
#include <thread>

namespace korvel {

struct NameLookup::Shared {
  std::mutex lock;
  bool done = false;
  std::vector<netsock::Address> addresses;
  std::string error;
};

namespace {

std::atomic<uint64_t> g_lookups{0};

// Each address gets an equal share of the time that is left, so a first address that swallows every
// packet cannot use up the whole attempt while a later one would answer. One address at a time: two
// connections racing to the same host could leave it holding the one the guest dropped.
uint32_t share_of_time_left(const JoinAttempt& a, uint32_t now) {
  const uint32_t used = now - a.started;
  const uint32_t left = used >= kJoinTimeLimitMs ? 0 : kJoinTimeLimitMs - used;
  const std::size_t remaining = a.addresses.size() - a.next;  // the next one and those after it
  return static_cast<uint32_t>(left / remaining);
}

}  // namespace

uint64_t name_lookups_started() { return g_lookups.load(); }

NameLookup start_name_lookup(const std::string& host, uint16_t port) {
  NameLookup lookup{std::make_shared<NameLookup::Shared>()};
  try {
    std::thread([shared = lookup.shared, host, port] {
      std::string error;
      std::vector<netsock::Address> found = netsock::resolve(host, port, false, error);
      std::lock_guard<std::mutex> hold(shared->lock);
      shared->addresses = std::move(found);
      shared->error = std::move(error);
      shared->done = true;
    }).detach();
    ++g_lookups;
  } catch (const std::system_error& e) {
    std::lock_guard<std::mutex> hold(lookup.shared->lock);
    lookup.shared->error = std::string("no thread for the lookup: ") + e.what();
    lookup.shared->done = true;
  }
  return lookup;
}

bool name_lookup_done(const NameLookup& lookup, std::vector<netsock::Address>& addresses, std::string& error) {
  if (!lookup.shared) return false;
  std::lock_guard<std::mutex> hold(lookup.shared->lock);
  if (!lookup.shared->done) return false;
  addresses = lookup.shared->addresses;
  error = lookup.shared->error;
  return true;
}

void join_begin(JoinAttempt& a, const std::string& host, uint16_t port, uint32_t now) {
  join_cancel(a);
  a = JoinAttempt{};
  a.host = host;
  a.port = port;
  a.started = now;
  // A literal address is read at once; only a name goes to the resolver.
  std::string literal_error;
  a.addresses = netsock::resolve(host, port, true, literal_error);
  if (a.addresses.empty()) a.lookup = start_name_lookup(host, port);
}

JoinStep join_poll(JoinAttempt& a, uint32_t now, netsock::Socket& out) {
  out = netsock::Socket{};
  if (now - a.started >= kJoinTimeLimitMs) {
    join_cancel(a);
    a.error = "no connection within " + std::to_string(kJoinTimeLimitMs / 1000) + " s" +
              (a.error.empty() ? "" : " (" + a.error + ")");
    return JoinStep::Failed;
  }
  if (a.lookup.shared) {
    std::vector<netsock::Address> found;
    if (!name_lookup_done(a.lookup, found, a.error)) return JoinStep::Pending;
    a.lookup.shared.reset();
    a.addresses = std::move(found);
    a.next = 0;
    if (a.addresses.empty()) return JoinStep::Failed;
  }
  for (;;) {
    if (a.trying.valid()) {
      std::string why;
      const int r = netsock::connect_check(a.trying, why);
      if (r == 1) {
        netsock::set_blocking(a.trying, true);
        out = a.trying;
        a.trying = netsock::Socket{};
        return JoinStep::Connected;
      }
      if (r == 0 && now - a.trying_since < a.trying_for) return JoinStep::Pending;
      a.error = r == 0 ? "no answer from " + netsock::address_text(a.addresses[a.next - 1])
                       : why + " (" + netsock::address_text(a.addresses[a.next - 1]) + ")";
      netsock::close(a.trying);
    }
    if (a.next >= a.addresses.size()) {
      if (a.error.empty()) a.error = "no address";
      return JoinStep::Failed;
    }
    const netsock::Address& target = a.addresses[a.next];
    a.trying_for = share_of_time_left(a, now);
    ++a.next;
    a.trying_since = now;
    std::string why;
    a.trying = netsock::connect_start(target, why);
    if (!a.trying.valid()) a.error = why + " (" + netsock::address_text(target) + ")";
  }
}

void join_cancel(JoinAttempt& a) {
  netsock::close(a.trying);
  a.lookup.shared.reset();
}

}  // namespace korvel
