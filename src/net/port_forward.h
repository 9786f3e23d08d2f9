// Hosting from home: the host asks the home router (UPnP Internet Gateway Device) to forward its port
// to this computer, so that a friend on the internet can join without anyone visiting the router's web
// page. Everything that talks to the router runs on a helper thread; the game only polls, so the
// waiting screen never stands still, and a router that never answers costs nothing but the one line
// that says so.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace korvel {

// The forwarding's lease, renewed at half of it while the game hosts: a game that crashes leaves the
// port open for at most an hour.
inline constexpr uint32_t kPortLeaseSeconds = 3600;
// Discovery waits at most this long for a router to answer.
inline constexpr int kRouterDiscoveryMs = 2000;
// Under this name the forwarding appears in the router's list.
inline constexpr const char* kPortMappingName = "Korvel";

// What the game asks of a router; miniupnpc in the game, a stand-in in tests. Runs on the helper
// thread only. Each call returns false with a description on failure.
class RouterClient {
 public:
  virtual ~RouterClient() = default;
  // Finds the router: at `root_url` when given (no discovery), else by discovery on the local network.
  virtual bool find(const std::string& root_url, std::string& error) = 0;
  // The router's address on the internet.
  virtual bool external_address(std::string& out, std::string& error) = 0;
  // Forwards TCP `port` on the router to the same port of this computer for `lease_s` seconds.
  virtual bool add_mapping(uint16_t port, uint32_t lease_s, std::string& error) = 0;
  // Removes that forwarding.
  virtual bool remove_mapping(uint16_t port, std::string& error) = 0;
};

// The client the game uses (miniupnpc; one that always fails in a build without it), or what tests put
// in its place.
std::unique_ptr<RouterClient> make_router_client();
using RouterClientFactory = std::unique_ptr<RouterClient> (*)();
void set_router_client_factory(RouterClientFactory factory);  // null: the game's own

// How the request ended.
struct PortForwardOutcome {
  bool opened = false;
  std::string external_address;  // when opened
  std::string error;             // when not, for the log
};

// Where the settings of the environment lead: KORVEL_UPNP=0 (or no, false, off) turns hosting from home
// off; KORVEL_UPNP_ROOT_URL names the router's description and skips discovery.
bool port_forward_enabled_from(const char* env_value);

// One forwarding, from the request to its removal. Starting it returns at once; the helper thread
// finds the router, forwards the port, renews the lease every `renew_every_ms` and, once the forwarding
// is no longer wanted, removes it. Destroying the object ends the forwarding in the background.
class PortForward {
 public:
  PortForward(uint16_t port, std::string root_url, std::unique_ptr<RouterClient> client,
              uint32_t renew_every_ms = kPortLeaseSeconds * 1000 / 2);
  ~PortForward();
  PortForward(const PortForward&) = delete;
  PortForward& operator=(const PortForward&) = delete;

  // The outcome, once it is known; asked again it answers the same.
  std::optional<PortForwardOutcome> outcome() const;

  struct Shared;

 private:
  std::shared_ptr<Shared> shared_;
};

// How many forwardings are still being removed (or still held). Used at the game's end.
int port_forwards_pending();
// Waits at most `ms` for every forwarding of this run to be removed: the game's end calls it, so that
// quitting never leaves a port open when the router answers.
void wait_for_port_forwards(uint32_t ms);
// At the game's end the forwardings go with it, as far as the router answers in time (1.5 s at most);
// install_hooks() registers it with set_before_exit.
void remove_port_forwards_before_exit();

}  // namespace korvel
