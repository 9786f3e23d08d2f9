// The language lines a match speaks, set by what they are for rather than by their number in the
// language file, so that a test can give them words it will recognise in the titles.
#pragma once

#include <string>

#include "files/lang.h"

namespace korvel {

struct MatchLines {
  std::string opponent_serves;  // line 14
  std::string you_serve;        // line 15
  std::string you_lost;         // line 16: the match, not a point
  std::string you_won;          // line 17
  std::string you;              // line 18: the player's name in the score line
  std::string opponent;         // line 19: the other side's name in the score line
};

inline void set_match_lines(const MatchLines& lines) {
  L_Text[14] = lines.opponent_serves;
  L_Text[15] = lines.you_serve;
  L_Text[16] = lines.you_lost;
  L_Text[17] = lines.you_won;
  L_Text[18] = lines.you;
  L_Text[19] = lines.opponent;
}

}  // namespace korvel
