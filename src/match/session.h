// Hosting and joining: from the main menu into a network match and back. Both flows return to
// their caller, the main menu's loop, when the session ends.
#pragma once

#include <cstdint>
#include <string>

namespace korvel {

// How long the guest waits for the host's settings in an automatic run before playing on.
inline constexpr uint32_t kAutoSettingsWaitMs = 2000;

// Where the host listens: empty for every local interface, IPv6 and IPv4 (the game), a literal
// address for tests.
extern std::string HOST_BIND_ADDRESS;

// Lives for the run.
struct HostingState {
  bool FirewallTold = false;   // the Windows firewall's question has been explained in this run
  bool NoPortForward = false;  // --no-upnp: hosting asks no router and says nothing of one
};
extern HostingState HOSTING;
void reset_hosting_state();

// The longest the host waits, before its first listen on Windows, for the firewall advice to be heard.
inline constexpr uint32_t kFirewallAdviceMaxWaitMs = 8000;

void CreateServer();

// What hosting says: the Windows firewall's question, the address friends on the internet join at (and
// whether it is on the clipboard), this computer's IPv6 address, and a router that did not forward.
std::string windows_firewall_text();
std::string internet_address_text(const std::string& address, uint16_t port, bool on_clipboard);
std::string ipv6_address_text(const std::string& address, uint16_t port);
std::string port_not_opened_text();

// What the guest's wait makes of the receive buffer: once the line "_P_VARIFIED" is whole, the match
// mode right after the tag (a missing or non-digit character gives 2) and the level of a whole "_P_ND"
// line beside it, applied without a word; both lines leave the buffer and what follows them stays for
// the match. False while the settings line is not whole.
bool take_host_settings();

// How a join ended: the session was played, the player left with Escape while waiting for the host's
// settings (the host was reached, so the flow goes back to the main menu as after a session), the
// connection could not be made, or the player cancelled the attempt with Escape.
enum class JoinResult { Played, LeftWhileWaiting, Failed, Cancelled };

// What the game says while it tries to reach `address`.
std::string connecting_text(const std::string& address);

JoinResult ConnectToServer();

}  // namespace korvel
