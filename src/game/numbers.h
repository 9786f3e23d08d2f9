// Reading whole numbers from text typed by a person or sent by a peer.
#pragma once

#include <optional>
#include <string_view>

namespace korvel {

// The whole number the text holds (blanks around it and a sign allowed), or nothing. Values beyond
// the range of long long count as no number.
std::optional<long long> parse_whole_number(std::string_view text);

}  // namespace korvel
