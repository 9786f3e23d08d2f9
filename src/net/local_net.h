// This computer's own place on the network: the IPv4 addresses of its interfaces (what a friend in the
// same house types to join) and its name (what a game on this network is listed as).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace korvel {

// One IPv4 address of an interface, with its netmask, both in host byte order.
struct LocalInterface {
  uint32_t address = 0;
  uint32_t netmask = 0;
  bool operator==(const LocalInterface&) const = default;
};

// The interfaces as the system lists them (getifaddrs, GetAdaptersAddresses); empty when it cannot say.
std::vector<LocalInterface> system_ipv4_interfaces();

// "192.168.1.20/24,10.0.0.5/8": an interface list given in place of the system's, so that a test need not
// depend on the machine it runs on. Entries that do not read are left out; a missing prefix means /32.
std::vector<LocalInterface> parse_interface_list(const std::string& text);

// What the game uses: the list in KORVEL_LOCAL_INTERFACES when it is set, else the system's.
std::vector<LocalInterface> local_ipv4_interfaces();

// The addresses a friend can join at: all but loopback (127/8), link-local (169.254/16) and 0.0.0.0,
// in the order given, each once.
std::vector<uint32_t> lan_addresses(const std::vector<LocalInterface>& interfaces);

// The broadcast address of each of those interfaces (a /31 or /32 has none), each once.
std::vector<uint32_t> lan_broadcast_addresses(const std::vector<LocalInterface>& interfaces);

// "192.168.1.20"; and back, nothing for anything but four dotted decimals 0..255.
std::string ipv4_text(uint32_t address);
std::optional<uint32_t> parse_ipv4(const std::string& text);

// The host's line while it waits: "On this network, friends can join at A or B, port P."; empty when
// the computer has no such address.
std::string lan_address_text(const std::vector<uint32_t>& addresses, uint16_t port);

// This computer's name (gethostname); "" when the system does not say.
std::string computer_name();

}  // namespace korvel
