// How long the line is, in a network match: F3 ends its settings line with the round trip, and the
// history gets the figure once a minute. Where the system gives none, nothing is said.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace korvel {

// Lives for one frame loop; reset_round_trip_state() (reset_all_state) and each GameLoop start it again.
struct RoundTripState {
  uint32_t NextNoteAt = 0;  // when the history next gets the figure
};
extern RoundTripState ROUND_TRIP;
void reset_round_trip_state();

// Where the figure comes from: the system's estimate for the session's connection. Tests put their own.
using RoundTripSource = std::optional<uint32_t> (*)();
std::optional<uint32_t> session_round_trip_ms();
void set_round_trip_source(RoundTripSource source);  // nullptr: the system's again

// ", round trip N ms"; empty for none.
std::string round_trip_suffix(std::optional<uint32_t> ms);
// "Round trip N ms", for the history.
std::string round_trip_note(uint32_t ms);

// F3: the match's settings, in a network match followed by the round trip.
void announce_settings_on_f3();

// A frame loop begins: the first note comes a minute later.
void begin_round_trip_notes(uint32_t now);
// Once a minute of a network match, the history gets the figure (not spoken).
void note_round_trip(uint32_t now);

}  // namespace korvel
