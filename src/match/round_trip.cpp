/*
 * Gives the round trip of a network match to F3 and the history, both through
 * session_round_trip_ms(), so a replaced source changes both. begin_round_trip_notes() has to run
 * before the per-frame note_round_trip(), or the first note may come at once.
 */
#include "match/round_trip.h"

#include "files/settings.h"
#include "game/history.h"
#include "game/paddle.h"
#include "game/rules.h"
#include "net/session_state.h"
#include "net/tcp_rtt.h"
#include "speech/speech.h"

namespace korvel {

namespace {

constexpr uint32_t kNoteEveryMs = 60 * 1000;

std::optional<uint32_t> system_round_trip_ms() {
  const std::optional<netsock::Socket> conn = role_connection();
  if (!conn) return std::nullopt;
  return round_trip_ms(netsock::min_round_trip_us(*conn));
}

RoundTripSource g_source = nullptr;

}  // namespace

RoundTripState ROUND_TRIP;

void reset_round_trip_state() {
  ROUND_TRIP = RoundTripState{};
  g_source = nullptr;
}

void set_round_trip_source(RoundTripSource source) { g_source = source; }

std::optional<uint32_t> session_round_trip_ms() { return g_source ? g_source() : system_round_trip_ms(); }

std::string round_trip_suffix(std::optional<uint32_t> ms) {
  if (!ms) return {};
  return std::string(tr(", opóźnienie w obie strony ", ", round trip ")) + std::to_string(*ms) + " ms";
}

std::string round_trip_note(uint32_t ms) {
  return std::string(tr("Opóźnienie w obie strony ", "Round trip ")) + std::to_string(ms) + " ms";
}

void announce_settings_on_f3() {
  if (!_net_active()) {
    _announce_local_match_settings();
    return;
  }
  const std::string text = network_match_settings_text() + round_trip_suffix(session_round_trip_ms());
  Speak(text, say::kMatchSettings);
  // False keeps the history from speaking what Speak has just said.
  _push_event(text, false);
}

void begin_round_trip_notes(uint32_t now) { ROUND_TRIP.NextNoteAt = now + kNoteEveryMs; }

void note_round_trip(uint32_t now) {
  // The signed difference survives the tick counter's wrap: with NextNoteAt 16 and now 4294967280
  // it is -32, so the note still waits.
  if (static_cast<int32_t>(now - ROUND_TRIP.NextNoteAt) < 0) return;
  // Moved on before the checks below, so a minute without a match or a figure is skipped, not
  // retried each frame.
  ROUND_TRIP.NextNoteAt = now + kNoteEveryMs;
  if (!_net_active()) return;
  if (std::optional<uint32_t> ms = session_round_trip_ms()) _push_event(round_trip_note(*ms), false);
}

}  // namespace korvel
