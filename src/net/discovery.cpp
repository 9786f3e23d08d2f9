/*
 * Writes and reads the text datagrams that let games find each other, and works out which port,
 * address and targets to use for them. A question is a fixed head padded with dots; an answer is a
 * head followed by key=value lines. Both directions share the same version and name checks, and a
 * broken rule yields no value instead of a partly filled offer. The only state kept between calls
 * is the limiter's list of recent askers. The functions at the end let environment variables
 * override the defaults.
 */
#include "net/discovery.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>

#include "net/local_net.h"

namespace korvel {

namespace {

constexpr std::size_t kNameMax = 63;
constexpr std::size_t kVersionMax = 16;

std::optional<int> number_in(std::string_view s, int lo, int hi) {
  int v = 0;
  // Five characters are enough for 65535 and keep the value far from overflowing an int.
  if (s.empty() || s.size() > 5) return std::nullopt;
  // The whole text must be consumed, so "80x" is refused, not read as 80.
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size() || v < lo || v > hi) return std::nullopt;
  return v;
}

bool version_text(std::string_view s) {
  if (s.empty() || s.size() > kVersionMax) return false;
  return std::all_of(s.begin(), s.end(), [](char c) { return (c >= '0' && c <= '9') || c == '.'; });
}

// A name is said aloud: no control characters, and whole UTF-8 (checked loosely: lead and
// continuation bytes in their places).
bool name_text(std::string_view s) {
  if (s.empty() || s.size() > kNameMax) return false;
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x20 || c == 0x7f) return false;
    // The lead byte gives the length: 0xC5 starts two bytes, while a stray continuation byte such
    // as 0x85 gives 0 and is refused.
    std::size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xe ? 3 : (c >> 3) == 0x1e ? 4 : 0;
    if (len == 0 || i + len > s.size()) return false;
    for (std::size_t k = 1; k < len; ++k)
      if ((static_cast<unsigned char>(s[i + k]) >> 6) != 0x2) return false;
    i += len;
  }
  return true;
}

// The name shortened to at most `room` bytes, at a character's start.
std::string shortened(std::string name, std::size_t room) {
  if (name.size() <= room) return name;
  // name[cut] is the first byte dropped; while it is a continuation byte, the cut lies inside a
  // character. Bytes 61 C5 BC with room 2 step back to 1 and leave "a".
  std::size_t cut = room;
  while (cut > 0 && (static_cast<unsigned char>(name[cut]) >> 6) == 0x2) --cut;
  name.resize(cut);
  return name;
}

// Names from the system may hold anything; what cannot be said goes.
std::string sayable(const std::string& name) {
  std::string out;
  for (char c : name) {
    const auto u = static_cast<unsigned char>(c);
    // A newline goes too, as it would end the name's line in the answer early.
    if (u >= 0x20 && u != 0x7f) out += c;
  }
  // Broken UTF-8 survives the filter above, so it is caught here, as is a name with nothing left.
  return name_text(shortened(out, kNameMax)) ? shortened(out, kNameMax) : std::string("Korvel");
}

}  // namespace

std::string build_question(std::size_t size) {
  std::string q(kQuestionHead);
  // A size below the head's length still gives the whole head, unpadded.
  if (size > q.size()) q.append(size - q.size(), '.');
  return q;
}

std::optional<std::size_t> parse_question(std::string_view d) {
  if (d.size() > kDatagramMax || d.substr(0, kQuestionHead.size()) != kQuestionHead) return std::nullopt;
  return d.size();
}

std::optional<std::string> build_answer(const GameOffer& offer, std::size_t allowance) {
  // A bad version or port stops the answer, while mode and level are clamped: mode 7 goes out as
  // 3.
  if (!version_text(offer.version) || offer.port < 1 || offer.port > 65535) return std::nullopt;
  const std::string head = std::string(kAnswerHead) + "version=" + offer.version +
                           "\nport=" + std::to_string(offer.port) +
                           "\nmode=" + std::to_string(std::clamp(offer.mode, 1, 3)) +
                           "\nlevel=" + std::to_string(std::clamp(offer.level, 1, 5)) + "\nname=";
  // Also keeps the unsigned subtraction below from wrapping round.
  if (head.size() + 2 > allowance) return std::nullopt;  // a name of one byte and its newline at least
  const std::string name = shortened(sayable(offer.name), std::min(kNameMax, allowance - head.size() - 1));
  // With room for one byte, a name starting with a two-byte character is cut to nothing.
  if (name.empty()) return std::nullopt;
  return head + name + "\n";
}

std::optional<GameOffer> parse_answer(std::string_view d) {
  if (d.size() > kDatagramMax || d.substr(0, kAnswerHead.size()) != kAnswerHead) return std::nullopt;
  d.remove_prefix(kAnswerHead.size());
  GameOffer out;
  unsigned seen = 0;  // one bit per known key
  while (!d.empty()) {
    const std::size_t nl = d.find('\n');
    if (nl == std::string_view::npos) return std::nullopt;  // every line ends
    const std::string_view line = d.substr(0, nl);
    d.remove_prefix(nl + 1);
    // Splits at the first equals sign, so a name may itself contain one.
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos || eq == 0) return std::nullopt;
    const std::string_view key = line.substr(0, eq);
    const std::string_view value = line.substr(eq + 1);
    unsigned bit = 0;
    if (key == "version") {
      if (!version_text(value)) return std::nullopt;
      out.version = value;
      bit = 1;
    } else if (key == "name") {
      if (!name_text(value)) return std::nullopt;
      out.name = value;
      bit = 2;
    } else if (key == "port" || key == "mode" || key == "level") {
      const int hi = key == "port" ? 65535 : key == "mode" ? 3 : 5;
      const std::optional<int> n = number_in(value, 1, hi);
      if (!n) return std::nullopt;
      (key == "port" ? out.port : key == "mode" ? out.mode : out.level) = *n;
      bit = key == "port" ? 4 : key == "mode" ? 8 : 16;
    } else {
      continue;  // a later game's key
    }
    if (seen & bit) return std::nullopt;
    seen |= bit;
  }
  // 1 + 2 + 4 + 8 + 16: all five known keys must have appeared.
  if (seen != 31) return std::nullopt;
  return out;
}

bool AnswerLimiter::allow(uint32_t asker, uint32_t now) {
  // Unsigned subtraction stays right when the clock wraps: from 0xFFFFFFF0 to 0x10 is 32.
  std::erase_if(recent_, [&](const Seen& s) { return now - s.at >= kAnswerIntervalMs; });
  // A refused asker's time is not renewed, so asking repeatedly does not prolong the wait.
  if (std::any_of(recent_.begin(), recent_.end(), [&](const Seen& s) { return s.asker == asker; })) return false;
  // When the list is full, new askers wait until an entry expires.
  if (recent_.size() >= kMaxTracked) return false;
  recent_.push_back({asker, now});
  return true;
}

uint16_t discovery_port() {
  if (const char* given = std::getenv("KORVEL_DISCOVERY_PORT"))
    if (std::optional<int> n = number_in(given, 1, 65535)) return static_cast<uint16_t>(*n);
  return kDiscoveryPort;
}

uint32_t discovery_bind_address(const std::string& fallback) {
  if (const char* given = std::getenv("KORVEL_DISCOVERY_BIND"))
    if (std::optional<uint32_t> a = parse_ipv4(given)) return *a;
  // If neither text parses, 0 means every local address.
  return parse_ipv4(fallback).value_or(0);
}

std::vector<uint32_t> discovery_targets() {
  std::vector<uint32_t> out;
  // Once set, the variable replaces the whole list, loopback included.
  if (const char* given = std::getenv("KORVEL_DISCOVERY_TARGETS")) {
    for (const LocalInterface& i : parse_interface_list(given)) out.push_back(i.address);
    return out;
  }
  // The system's own interfaces, never a list given for the host's address line: a test that names
  // interfaces must not make the game send anywhere but here.
  out = lan_broadcast_addresses(system_ipv4_interfaces());
  out.push_back(0x7f000001u);
  return out;
}

}  // namespace korvel
