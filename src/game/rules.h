// Match rules: lengths, scoring and serve rotation.
#pragma once

#include <optional>
#include <string_view>

// Any value to a match mode: what is not a whole number gives 2, the rest is clamped to 1..3.
int _sanitize_match_mode(std::optional<std::string_view> value);
int _sanitize_match_mode(long long value);
