// Any datagram that reaches the search for games on this network, from either side: as an answer to
// the asker and as a question to the host. Nothing may crash; what reads as an answer builds back to an
// answer that reads the same; a host's answer never outgrows the question it answers.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "match/lan_host.h"
#include "match/lan_join.h"
#include "net/discovery.h"

using namespace korvel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view d(reinterpret_cast<const char*>(data), size);

  if (std::optional<GameOffer> offer = parse_answer(d)) {
    const std::optional<std::string> again = build_answer(*offer, kDatagramMax);
    if (!again || parse_answer(*again) != offer) std::abort();
    std::vector<FoundGame> found;
    if (!note_answer(found, d, 0x7f000001) || found.size() != 1) std::abort();
    if (found_game_text(found[0], "1.25").empty()) std::abort();
  }

  // The datagram as a question; the offer's name from the input too, of any length.
  AnswerLimiter limiter;
  GameOffer offer{"1.25", std::string(d.substr(0, size / 2)), 3214, 2, 2};
  if (std::optional<std::string> a = discovery_answer(d, 1, 0, offer, limiter)) {
    if (a->size() > size || !parse_answer(*a)) std::abort();
  }
  return 0;
}
