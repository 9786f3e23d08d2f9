/*
 * Keeps two bounded lists of messages, events and chat, and speaks their entries on request. Both
 * push functions store through record, which makes room by dropping the oldest entries and moves
 * that list's pointer to the new one. The browse keys work on whichever list BufferIndex selects.
 */
#include "game/history.h"

#include <algorithm>

#include "audio/catalogue.h"
#include "audio/sound_mgr.h"
#include "files/settings.h"
#include "speech/speech.h"

namespace korvel {

HistoryState HIST;

void reset_history_state() { HIST = HistoryState{}; }

namespace {

void record(std::vector<std::string>& buf, int& ptr, const std::string& msg) {
  // Leaves room for the new entry: with 5000 kept, 5000 - 5000 + 1 = 1 goes.
  std::size_t drop = buf.size() >= kHistoryLimit ? buf.size() - kHistoryLimit + 1 : 0;
  // The total includes the new message. One that is longer than the limit by itself empties the
  // list and is still stored.
  std::size_t bytes = msg.size();
  for (const std::string& kept : buf) bytes += kept.size();
  for (std::size_t i = 0; i < drop; ++i) bytes -= buf[i].size();
  while (drop < buf.size() && bytes > kHistoryMaxBytes) bytes -= buf[drop++].size();
  if (drop > 0) buf.erase(buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(drop));
  buf.push_back(msg);
  ptr = static_cast<int>(buf.size()) - 1;
}

// Holds references into HIST, so moving ptr here moves the stored pointer.
struct Addressed {
  std::vector<std::string>& buf;
  int& ptr;
  const char* empty_pl;
  const char* empty_en;
};

Addressed addressed() {
  if (HIST.BufferIndex == 1) return {HIST.ChatBuffer, HIST.ChatPtr, "Brak wiadomości", "No messages"};
  return {HIST.EventBuffer, HIST.EventPtr, "Brak pozycji", "No items"};
}

// One step through the addressed history; `dir` is -1 back, +1 forward.
void browse(int dir, bool shift) {
  PlaySound(SFX_Buffer_ItemNext);
  Addressed a = addressed();
  if (a.buf.empty()) {
    Speak(tr(a.empty_pl, a.empty_en));
    return;
  }
  const int last = static_cast<int>(a.buf.size()) - 1;
  if (shift) {
    a.ptr = dir < 0 ? 0 : last;
  } else if (a.ptr < 0 || a.ptr > last) {
    a.ptr = dir < 0 ? last : 0;
  } else {
    // At either end the clamp keeps the pointer in place and the same entry is spoken again.
    a.ptr = std::clamp(a.ptr + dir, 0, last);
  }
  Speak(a.buf[static_cast<std::size_t>(a.ptr)]);
}

}  // namespace

void _push_event(const std::string& msg, bool speak, const SpeechTag& tag) {
  // Recorded even when speak is false, so silent messages can still be browsed.
  record(HIST.EventBuffer, HIST.EventPtr, msg);
  if (speak) Speak(msg, tag);
}

void _push_chat(const std::string& msg, bool speak, bool play_incoming, bool play_sent) {
  record(HIST.ChatBuffer, HIST.ChatPtr, msg);
  if (play_incoming) PlaySound(SFX_Chat_Incoming);
  if (play_sent) PlaySound(SFX_Chat_Sent);
  // A line the other player wrote is said once: no key brings it back to the title.
  if (speak) Speak(msg, play_incoming ? say::kChatLine : SpeechTag{});
}

void history_switch() {
  PlaySound(SFX_Buffer_Next);
  HIST.BufferIndex = HIST.BufferIndex == 0 ? 1 : 0;
  Speak(HIST.BufferIndex == 0 ? tr("Zdarzenia", "Events") : tr("Czat", "Chat"));
}

void history_back(bool shift) { browse(-1, shift); }
void history_forward(bool shift) { browse(+1, shift); }

}  // namespace korvel
