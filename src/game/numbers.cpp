/*
 * Accepts a text only when the whole of it, after trimming, is one number.
 */
#include "game/numbers.h"

#include <charconv>

#include "platform/strings.h"

namespace korvel {

std::optional<long long> parse_whole_number(std::string_view text) {
  text = trim_chars_view(text, kAsciiBlanks);
  if (text.empty()) return std::nullopt;
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty() || text.front() == '+') return std::nullopt;
  long long value = 0;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // For "12a" parsing stops at the letter, short of the end, so nothing is returned.
  if (ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace korvel
