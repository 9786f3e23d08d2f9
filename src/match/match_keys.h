// H in a match or in practice: the match's keys, read one at a time.
#pragma once

#include <string>
#include <vector>

namespace korvel {

// The keys of the match being played (against the computer, in practice, as host or as guest).
std::vector<std::string> match_key_lines();
// The list's title, which says whether the match stands still meanwhile.
std::string match_keys_title();

// Up and Down read one key at a time, Escape (or H again) goes back. Against the computer the match stands
// still meanwhile; in a network match it goes on, and the list reads its keys while the frame's other
// steps keep running.
void MatchKeysList();

}  // namespace korvel
