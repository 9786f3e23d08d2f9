#include "game/rules.h"

#include <algorithm>

#include "game/numbers.h"

int _sanitize_match_mode(long long value) { return static_cast<int>(std::clamp<long long>(value, 1, 3)); }

int _sanitize_match_mode(std::optional<std::string_view> value) {
  if (!value) return 2;
  auto n = parse_whole_number(*value);
  return n ? _sanitize_match_mode(*n) : 2;
}
