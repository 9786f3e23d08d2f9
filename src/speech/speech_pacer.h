// The speech pacer: every message goes out through it, so that none is replaced before it can be heard.
// A message goes out at once unless the one before it is still within its hold time; then it waits in a
// short queue. A key or mouse-button press drops what is waiting, as every screen reader does, so the
// message that answers the press goes out at once.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace korvel {

// How long a message keeps the title before the next one may replace it.
//
// A screen reader needs a moment to notice a title change and fetch the new name (about 100-200 ms),
// then speaks it. 45 ms a character is about 22 characters a second, some 220 words a minute counting
// the spaces: a brisk rate, but one most players who use a screen reader every day keep or exceed. The
// floor of 300 ms covers the reaction and a short word ("Back", "3"); the ceiling of 2000 ms keeps a
// long line (a chat message, the host's settings) from holding back the next message for long: by then
// its point has been heard, and a key press cuts it short anyway.
inline constexpr uint32_t kSpeechMsPerCharacter = 45;
inline constexpr uint32_t kSpeechMinHoldMs = 300;
inline constexpr uint32_t kSpeechMaxHoldMs = 2000;
// Messages waiting at most. The longest burst the game makes (a guest joins and the match starts) is
// five; a peer flooding chat must not grow memory or the delay without end, so the oldest waiting
// message gives way to the newest.
inline constexpr std::size_t kSpeechQueueSlots = 16;
// The longest the game keeps its window open after its last words before it ends itself.
inline constexpr uint32_t kSpeechLastWordsMaxMs = 2000;

// The hold time of one text: its characters (not bytes) at the rate above, within the floor and ceiling.
uint32_t speech_hold_ms(std::string_view utf8);

// Lives for the run; reset_pacer_state() puts it back to start-up (pacing on, nothing held).
struct PacerState {
  bool enabled = true;                 // KORVEL_SPEECH_PACING=0 turns it off: every message goes out at once
  bool held = false;                   // a message is within its hold time until hold_until
  uint32_t hold_until = 0;             // tick
  std::array<std::string, kSpeechQueueSlots> queue;  // the slots keep their capacity: no allocation once warm
  std::size_t head = 0;
  std::size_t count = 0;
  bool direct_said = false;  // the direct speech has been given something since it was last cancelled
  uint64_t dropped = 0;      // messages dropped by an interrupt or a full queue (for the log and tests)
};
extern PacerState PACE;

void reset_pacer_state();

// The rule on one value of KORVEL_SPEECH_PACING (null when unset): "0", "false", "no" or "off" turn it off.
bool speech_pacing_from(const char* env_value);
// Reads KORVEL_SPEECH_PACING once at start-up.
void init_speech_pacing();

// Speak's way out: the message goes out now or waits its turn.
void pace_speech(const std::string& text);
// Lets the next waiting message out when the one before it has had its hold time. Cheap when nothing
// waits; the event pump calls it on every drain.
void speech_pacer_pump();
// A key or mouse-button press: what waits is dropped, the next message goes out at once, and the direct
// speech stops what it is saying.
void speech_interrupt();
// Something is still within its hold time or waiting.
bool speech_pacer_busy();
// Every waiting message goes out now, in order (the window is about to stop pumping for a long time).
void speech_flush();

// Before the game ends itself after speaking: keeps the window and pumps events until what it said has
// had its hold time, at most kSpeechLastWordsMaxMs. A key press or the window closing ends the wait.
void speech_last_words();

// Before a native dialog opens: what waits goes out, then the dialog's prompt is said by the direct
// speech (the dialog itself is not read by it). Does nothing without direct speech.
void speak_before_dialog(const std::string& prompt);

}  // namespace korvel
