// Games on this network: a copy that wants to join asks over UDP who hosts, and a host that waits for a
// player answers with what it offers. The datagrams are our own small text format (README, "Games on
// this network"); the match itself still goes over TCP, unchanged.
//
// Question: the line "KORVEL-FIND 1\n", then any filler up to the size of the datagram. That size is
//   the asker's allowance: an answer is never larger, so a forged question can never make a host send
//   more than it received.
// Answer: the line "KORVEL-GAME 1\n", then "key=value\n" lines: version, name, port, mode (1..3) and
//   level (1..5), each once; keys we do not know are passed over, so that a later game may add some.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvel {

inline constexpr uint16_t kDiscoveryPort = 3214;
// What the asker sends, and so the room an answer has.
inline constexpr std::size_t kQuestionSize = 512;
// The most any datagram of ours may hold; larger ones are not ours.
inline constexpr std::size_t kDatagramMax = 1024;
// A host answers one asker at most this often.
inline constexpr uint32_t kAnswerIntervalMs = 200;
// How long the list waits for answers.
inline constexpr uint32_t kListenForGamesMs = 2000;

inline constexpr std::string_view kQuestionHead = "KORVEL-FIND 1\n";
inline constexpr std::string_view kAnswerHead = "KORVEL-GAME 1\n";

// What a host offers.
struct GameOffer {
  std::string version;  // the game's version, "1.25"
  std::string name;     // the host computer's name
  int port = 0;         // the TCP port it listens on
  int mode = 2;         // match length 1..3
  int level = 2;        // network difficulty 1..5
  bool operator==(const GameOffer&) const = default;
};

// The question, exactly `size` bytes (at least its head).
std::string build_question(std::size_t size = kQuestionSize);
// The allowance of a question: its size; nothing for anything that is not one.
std::optional<std::size_t> parse_question(std::string_view datagram);

// The answer to a question with the given allowance; nothing when it cannot fit (a name too long for
// the room is shortened, never cut inside a character).
std::optional<std::string> build_answer(const GameOffer& offer, std::size_t allowance);
// An answer, or nothing for anything malformed or foreign.
std::optional<GameOffer> parse_answer(std::string_view datagram);

// At most one answer per asker every kAnswerIntervalMs. Keeps a bounded list: when a flood of askers
// fills it, the newest go unanswered until the oldest have aged.
class AnswerLimiter {
 public:
  bool allow(uint32_t asker, uint32_t now_ms);
  std::size_t tracked() const { return recent_.size(); }
  static constexpr std::size_t kMaxTracked = 256;

 private:
  struct Seen {
    uint32_t asker;
    uint32_t at;
  };
  std::vector<Seen> recent_;
};

// The UDP port of discovery: KORVEL_DISCOVERY_PORT when it holds one (tests running side by side), else
// kDiscoveryPort.
uint16_t discovery_port();

// Where a host listens for questions: KORVEL_DISCOVERY_BIND (a dotted IPv4 address; tests keep to
// 127.0.0.1) when set, else `fallback` when it is one (the address the host listens on), else every
// interface (0).
uint32_t discovery_bind_address(const std::string& fallback);

// Where the question goes: KORVEL_DISCOVERY_TARGETS (dotted addresses, comma-separated) when set,
// else the broadcast address of each of the system's interfaces and the loopback address, so that two
// copies on one computer find each other too.
std::vector<uint32_t> discovery_targets();

}  // namespace korvel
