// The event and chat histories: every notable message of a match is recorded so that a player who
// cannot glance back can step through it again by ear.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "speech/speech_pacer.h"

namespace korvel {

// Lives for the run: never cleared between matches or sessions.
struct HistoryState {
  std::vector<std::string> EventBuffer;  // oldest first
  std::vector<std::string> ChatBuffer;
  int EventPtr = -1;  // the entry last spoken or recorded; -1 while there is none
  int ChatPtr = -1;
  int BufferIndex = 0;  // which history the browse keys address: 0 events, 1 chat
};
extern HistoryState HIST;

void reset_history_state();

// The most entries a history keeps; the oldest go first. A peer that floods the chat must not be able
// to grow memory without end.
inline constexpr std::size_t kHistoryLimit = 5000;
// The most text a history keeps, all its entries together: the other player's messages may each be long.
inline constexpr std::size_t kHistoryMaxBytes = 8 * 1024 * 1024;

void _push_event(const std::string& msg, bool speak = true, const SpeechTag& tag = {});
void _push_chat(const std::string& msg, bool speak = true, bool play_incoming = false, bool play_sent = false);

// The browse keys: [ or ] switches history, comma steps back, full stop forward; Shift jumps to the end.
void history_switch();
void history_back(bool shift);
void history_forward(bool shift);

}  // namespace korvel
