/*
 * Keeps a port forwarded on the home router for as long as a PortForward object lives. The
 * constructor takes a ticket from a process-wide registry and starts a detached helper thread,
 * which waits for its turn, opens the forwarding, publishes the outcome, renews the lease and
 * finally removes it. The object and its thread share only a small locked state: a stop request
 * goes one way and the outcome comes back the other. At exit, every forwarding still alive is told
 * to stop and is waited for, up to a time limit.
 */
#include "net/port_forward.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>
#include <vector>

#include "net/socket.h"
#include "report/diag.h"

#ifdef KORVEL_HAVE_MINIUPNPC
#include <miniupnpc/miniupnpc.h>
#include <miniupnpc/upnpcommands.h>
#endif

namespace korvel {

// Owned jointly by the PortForward and its helper thread, so the object can go away while the
// thread is still removing the forwarding. `lock` guards both `stop` and `outcome`.
struct PortForward::Shared {
  std::mutex lock;
  std::condition_variable wake;
  bool stop = false;  // the forwarding is no longer wanted
  std::optional<PortForwardOutcome> outcome;
};

namespace {

// Every forwarding of the run, so that the game's end can stop and wait for them. Never destroyed:
// a helper thread still at work when the process ends must not find it gone.
// Forwardings talk to the router one after another, in the order they began: hosting again on the
// same port at once must never have its new forwarding removed by the old one's late removal.
struct Registry {
  std::mutex lock;
  std::condition_variable changed;
  int pending = 0;
  // Weak pointers, so the registry does not prolong the life of a finished forwarding's state.
  std::vector<std::weak_ptr<PortForward::Shared>> live;
  uint64_t tickets = 0;       // handed out so far
  uint64_t done_through = 0;  // every forwarding up to this one has ended
  std::set<uint64_t> done;    // ended out of turn (a helper thread that could not start)
};
Registry& registry() {
  static Registry* r = new Registry;
  return *r;
}

// The flag is set under the lock so that a helper between testing it and going to sleep cannot
// miss the wake-up.
void ask_to_stop(const std::shared_ptr<PortForward::Shared>& s) {
  {
    std::lock_guard<std::mutex> hold(s->lock);
    s->stop = true;
  }
  s->wake.notify_all();
}

// Moves done_through over an unbroken run of ended tickets. With done_through at 1, ticket 3
// ending first just waits in `done`; when ticket 2 ends, the loop takes both and done_through
// becomes 3.
void forwarding_ended(uint64_t ticket) {
  Registry& r = registry();
  {
    std::lock_guard<std::mutex> hold(r.lock);
    --r.pending;
    r.done.insert(ticket);
    while (r.done.count(r.done_through + 1)) r.done.erase(++r.done_through);
  }
  // Helpers waiting for their turn and the wait at exit share this condition, so all of them must
  // be woken.
  r.changed.notify_all();
}

// Waits until every forwarding that began earlier has ended.
void wait_for_turn(uint64_t ticket) {
  Registry& r = registry();
  std::unique_lock<std::mutex> hold(r.lock);
  r.changed.wait(hold, [&] { return r.done_through + 1 >= ticket; });
}

bool stop_asked(PortForward::Shared& s) {
  std::lock_guard<std::mutex> hold(s.lock);
  return s.stop;
}

void run_forward(std::shared_ptr<PortForward::Shared> s, uint64_t ticket, uint16_t port, std::string root_url,
                 std::unique_ptr<RouterClient> client, uint32_t renew_every_ms) {
  // Even a forwarding already told to stop waits here; it then skips the router and ends its
  // ticket in order.
  wait_for_turn(ticket);
  netsock::startup();
  PortForwardOutcome out;
  std::string error;
  std::string address;
  // Hosting that ended while the router was still being found asks for no forwarding.
  if (!stop_asked(*s) && client->find(root_url, error) && client->external_address(address, error) && !stop_asked(*s) &&
      client->add_mapping(port, kPortLeaseSeconds, error)) {
    out.opened = true;
    out.external_address = address;
  } else {
    // The error is still empty when a stop request, not a failed call, broke off the chain above.
    out.error = error.empty() ? "no answer" : error;
  }
  {
    // Published before the renewal loop, because that loop lasts as long as the hosting and the
    // game polls for the outcome meanwhile.
    std::lock_guard<std::mutex> hold(s->lock);
    s->outcome = out;
  }
  if (out.opened) {
    // The lease is renewed while the game hosts; a renewal the router refuses is tried again next time.
    std::unique_lock<std::mutex> hold(s->lock);
    // wait_for returns the value of `stop`: false after a full interval, which leads to a renewal,
    // and true once a stop is asked. It tests the flag before sleeping, so a stop that came
    // earlier goes straight to the removal.
    while (!s->wake.wait_for(hold, std::chrono::milliseconds(renew_every_ms), [&] { return s->stop; })) {
      // The router call runs unlocked; otherwise outcome() and the destructor would block the game
      // for as long as the router takes.
      hold.unlock();
      client->add_mapping(port, kPortLeaseSeconds, error);
      hold.lock();
    }
    hold.unlock();
    client->remove_mapping(port, error);
  }
  // The client is destroyed before the ticket ends, so neither the next forwarding nor the wait at
  // exit proceeds while it still exists.
  client.reset();
  forwarding_ended(ticket);
}

#ifdef KORVEL_HAVE_MINIUPNPC

// find() fills urls_, data_ and lan_, which the other calls rely on, so it must succeed before any
// of them is used.
class Miniupnpc final : public RouterClient {
 public:
  ~Miniupnpc() override {
    if (found_) FreeUPNPUrls(&urls_);
  }

  bool find(const std::string& root_url, std::string& error) override {
    if (!root_url.empty()) {
      if (UPNP_GetIGDFromUrl(root_url.c_str(), &urls_, &data_, lan_, sizeof lan_) <= 0) {
        error = "no router description at " + root_url;
        return false;
      }
      found_ = true;
      return true;
    }
    int e = 0;
    UPNPDev* devices = upnpDiscover(kRouterDiscoveryMs, nullptr, nullptr, UPNP_LOCAL_PORT_ANY, 0, 2, &e);
    if (!devices) {
      error = "no router answered the discovery";
      return false;
    }
    const int r = UPNP_GetValidIGD(devices, &urls_, &data_, lan_, sizeof lan_);
    freeUPNPDevlist(devices);
    if (r == 0) {
      error = "no internet gateway among the devices that answered";
      return false;
    }
    // Set before the result is judged: a device that is then refused has still filled urls_, which
    // the destructor must free.
    found_ = true;
    if (r != 1) {
      error = r == 2 ? "the router is not connected to the internet" : "the device that answered is no router";
      return false;
    }
    return true;
  }

  bool external_address(std::string& out, std::string& error) override {
    char ip[64] = {};
    const int r = UPNP_GetExternalIPAddress(urls_.controlURL, data_.first.servicetype, ip);
    // A reported success with an empty address counts as a failure too.
    if (r != UPNPCOMMAND_SUCCESS || !ip[0]) {
      error = "the router gave no external address (" + std::to_string(r) + ")";
      return false;
    }
    out = ip;
    return true;
  }

  bool add_mapping(uint16_t port, uint32_t lease_s, std::string& error) override {
    const std::string p = std::to_string(port);
    std::string lease = std::to_string(lease_s);
    // The same port number is used outside and inside, and lan_, this computer's address as found
    // by find(), is the target.
    int r = UPNP_AddPortMapping(urls_.controlURL, data_.first.servicetype, p.c_str(), p.c_str(), lan_, kPortMappingName,
                                "TCP", nullptr, lease.c_str());
    // A router that keeps only permanent forwardings (error 725) gets one; it is removed all the same.
    if (r == 725)
      r = UPNP_AddPortMapping(urls_.controlURL, data_.first.servicetype, p.c_str(), p.c_str(), lan_, kPortMappingName,
                              "TCP", nullptr, "0");
    if (r != UPNPCOMMAND_SUCCESS) {
      error = "the router refused the forwarding (" + std::to_string(r) + ")";
      return false;
    }
    return true;
  }

  bool remove_mapping(uint16_t port, std::string& error) override {
    const std::string p = std::to_string(port);
    const int r = UPNP_DeletePortMapping(urls_.controlURL, data_.first.servicetype, p.c_str(), "TCP", nullptr);
    if (r != UPNPCOMMAND_SUCCESS) {
      error = "the router did not remove the forwarding (" + std::to_string(r) + ")";
      return false;
    }
    return true;
  }

 private:
  UPNPUrls urls_{};
  IGDdatas data_{};
  char lan_[64] = {};
  bool found_ = false;
};

#else

// Only find() gives an error text: run_forward stops at its failure and never reaches the other
// calls.
class NoRouterClient final : public RouterClient {
 public:
  bool find(const std::string&, std::string& error) override {
    error = "built without UPnP";
    return false;
  }
  bool external_address(std::string&, std::string&) override { return false; }
  bool add_mapping(uint16_t, uint32_t, std::string&) override { return false; }
  bool remove_mapping(uint16_t, std::string&) override { return false; }
};

#endif

RouterClientFactory g_factory = nullptr;

}  // namespace

void remove_port_forwards_before_exit() { wait_for_port_forwards(1500); }

std::unique_ptr<RouterClient> make_router_client() {
  if (g_factory) return g_factory();
#ifdef KORVEL_HAVE_MINIUPNPC
  return std::make_unique<Miniupnpc>();
#else
  return std::make_unique<NoRouterClient>();
#endif
}

void set_router_client_factory(RouterClientFactory factory) { g_factory = factory; }

// Blanks are dropped and case is ignored, so " Off " turns the feature off. An unset variable or
// any other text leaves it on.
bool port_forward_enabled_from(const char* env_value) {
  if (!env_value) return true;
  std::string v;
  for (const char* c = env_value; *c; ++c)
    if (!std::isspace(static_cast<unsigned char>(*c)))
      v += static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
  return !(v == "0" || v == "no" || v == "false" || v == "off");
}

PortForward::PortForward(uint16_t port, std::string root_url, std::unique_ptr<RouterClient> client,
                         uint32_t renew_every_ms)
    : shared_(std::make_shared<Shared>()) {
  Registry& r = registry();
  uint64_t ticket = 0;
  {
    std::lock_guard<std::mutex> hold(r.lock);
    // Counted before the thread starts, so a wait for all forwardings that begins right afterwards
    // already includes this one.
    ++r.pending;
    // Taken under the registry lock, so tickets are unique and without gaps, which
    // forwarding_ended needs to advance.
    ticket = ++r.tickets;
    r.live.erase(std::remove_if(r.live.begin(), r.live.end(), [](const auto& w) { return w.expired(); }), r.live.end());
    r.live.push_back(shared_);
  }
  try {
    // The thread gets its own shared_ptr to the state and can therefore be detached and outlive
    // this object.
    std::thread(run_forward, shared_, ticket, port, std::move(root_url), std::move(client), renew_every_ms).detach();
  } catch (const std::system_error& e) {
    std::lock_guard<std::mutex> hold(shared_->lock);
    shared_->outcome = PortForwardOutcome{false, "", std::string("no thread for the router: ") + e.what()};
    // The ticket must end here as well; otherwise every later forwarding would wait for it forever
    // and the pending count would never reach zero.
    forwarding_ended(ticket);
  }
}

// Only leaves the request and returns; the helper does the removal on its own time.
PortForward::~PortForward() { ask_to_stop(shared_); }

std::optional<PortForwardOutcome> PortForward::outcome() const {
  std::lock_guard<std::mutex> hold(shared_->lock);
  return shared_->outcome;
}

int port_forwards_pending() {
  Registry& r = registry();
  std::lock_guard<std::mutex> hold(r.lock);
  return r.pending;
}

void wait_for_port_forwards(uint32_t ms) {
  Registry& r = registry();
  // Strong references are collected first so that the stop requests go out without the registry
  // lock. The constructor's failure path takes a state's lock and then the registry's, so nesting
  // them the other way round here could deadlock.
  std::vector<std::shared_ptr<PortForward::Shared>> live;
  {
    std::lock_guard<std::mutex> hold(r.lock);
    for (const auto& w : r.live)
      if (auto s = w.lock()) live.push_back(s);
  }
  for (const auto& s : live) ask_to_stop(s);
  std::unique_lock<std::mutex> hold(r.lock);
  // Returns at once when nothing is pending. When the time runs out, the remaining helpers are
  // simply left running.
  r.changed.wait_for(hold, std::chrono::milliseconds(ms), [&] { return r.pending == 0; });
}

}  // namespace korvel
