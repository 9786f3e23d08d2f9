/*
 * Turns this machine's IPv4 interfaces into what the game shows and uses. The list comes from an
 * environment variable or from the system, passes through a filter that picks joinable addresses
 * or broadcast addresses, and may end as a sentence for the player. Addresses stay 32-bit numbers
 * in host byte order with the first octet in the top byte, so each range test is one shift.
 * Nothing is kept between calls.
 */
#include "net/local_net.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>

#include "files/settings.h"
#include "platform/strings.h"

namespace korvel {

namespace {

bool loopback(uint32_t a) { return (a >> 24) == 127; }
bool link_local(uint32_t a) { return (a >> 16) == ((169u << 8) | 254u); }

// The three-character limit rules out overflow but also refuses "0255". from_chars takes no sign
// or leading blank for an unsigned value, and the end check refuses "12x".
std::optional<unsigned> small_number(std::string_view s, unsigned max) {
  unsigned v = 0;
  if (s.empty() || s.size() > 3) return std::nullopt;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size() || v > max) return std::nullopt;
  return v;
}

}  // namespace

std::optional<uint32_t> parse_ipv4(const std::string& text) {
  uint32_t out = 0;
  std::string_view rest = text;
  for (int i = 0; i < 4; ++i) {
    const std::size_t dot = rest.find('.');
    const bool last = i == 3;
    // The first three parts need a dot after them and the fourth must have none: "1.2.3" fails at
    // the third part, "1.2.3.4.5" at the fourth.
    if (last != (dot == std::string_view::npos)) return std::nullopt;
    const std::optional<unsigned> part = small_number(rest.substr(0, dot), 255);
    if (!part) return std::nullopt;
    out = (out << 8) | *part;
    rest = last ? std::string_view{} : rest.substr(dot + 1);
  }
  return out;
}

std::string ipv4_text(uint32_t a) {
  return std::to_string(a >> 24) + "." + std::to_string((a >> 16) & 255u) + "." + std::to_string((a >> 8) & 255u) +
         "." + std::to_string(a & 255u);
}

std::vector<LocalInterface> parse_interface_list(const std::string& text) {
  std::vector<LocalInterface> out;
  std::size_t from = 0;
  while (from <= text.size() && out.size() < 64) {
    std::size_t comma = text.find(',', from);
    if (comma == std::string::npos) comma = text.size();
    const std::string entry(trim_chars_view(std::string_view(text).substr(from, comma - from), kAsciiBlanks));
    from = comma + 1;
    const std::size_t slash = entry.find('/');
    const std::optional<uint32_t> address = parse_ipv4(entry.substr(0, slash));
    std::optional<unsigned> prefix = 32;
    if (slash != std::string::npos) prefix = small_number(std::string_view(entry).substr(slash + 1), 32);
    if (!address || !prefix) continue;
    // Prefix 0 is handled apart because shifting a 32-bit value by 32 is undefined; /24 gives
    // 0xFFFFFF00.
    const uint32_t mask = *prefix == 0 ? 0 : ~uint32_t{0} << (32 - *prefix);
    out.push_back({*address, mask});
  }
  return out;
}

std::vector<LocalInterface> local_ipv4_interfaces() {
  // Once the variable is set, the system is not asked, even when no entry of it can be read.
  if (const char* given = std::getenv("KORVEL_LOCAL_INTERFACES")) return parse_interface_list(given);
  return system_ipv4_interfaces();
}

std::vector<uint32_t> lan_addresses(const std::vector<LocalInterface>& interfaces) {
  std::vector<uint32_t> out;
  for (const LocalInterface& i : interfaces) {
    if (i.address == 0 || loopback(i.address) || link_local(i.address)) continue;
    if (std::find(out.begin(), out.end(), i.address) == out.end()) out.push_back(i.address);
  }
  return out;
}

std::vector<uint32_t> lan_broadcast_addresses(const std::vector<LocalInterface>& interfaces) {
  std::vector<uint32_t> out;
  for (const LocalInterface& i : interfaces) {
    if (i.address == 0 || loopback(i.address) || link_local(i.address)) continue;
    // The inverted mask holds the host bits: 1 for a /31 and 0 for a /32.
    if ((~i.netmask) <= 1u) continue;  // a point-to-point link has no one else to ask
    const uint32_t b = i.address | ~i.netmask;
    if (std::find(out.begin(), out.end(), b) == out.end()) out.push_back(b);
  }
  return out;
}

std::string lan_address_text(const std::vector<uint32_t>& addresses, uint16_t port) {
  if (addresses.empty()) return {};
  std::string list;
  for (std::size_t i = 0; i < addresses.size(); ++i) {
    if (i > 0) list += tr(" lub ", " or ");
    list += ipv4_text(addresses[i]);
  }
  return std::string(tr("W tej sieci znajomi mogą dołączyć pod adresem ", "On this network, friends can join at ")) +
         list + tr(", port ", ", port ") + std::to_string(port) + ".";
}

}  // namespace korvel
