// The speech pacer: every message goes out through it, so that none is replaced before it can be heard.
// A message goes out at once unless the one before it is still within its hold time; then it waits in a
// short queue.
//
// A message may say what it is about (its topic). News about a thing makes older news about it stale: a
// waiting message it supersedes is dropped (the newer one takes its turn), and a superseded message that
// holds the title is replaced at once, because what it says is no longer true. A message whose moment has
// passed (a serve notice after the match ended, a countdown after the connection closed) is forgotten.
//
// Only a key whose answer is spoken cuts speech short: the first message spoken just after a press is
// taken as its answer, goes out at once and drops what waits. A press that says nothing (a paddle step, a
// stroke) drops nothing, and news that no key can bring back (a verdict, a chat line) is never dropped by
// any key.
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
// A key is answered by the pass of the screen that reads it, sometimes after a short pause of its own (a
// menu's choice sound, up to a second): what the game says before the screen reads its keys a second time
// after the press answers it. A screen that answers at once needs none of this; the cap keeps a press
// that nobody read from passing for the answer to news much later.
inline constexpr uint32_t kSpeechAnswerMaxMs = 1500;

// What a message is about.
enum class SpeechTopic : uint8_t {
  None = 0,       // about nothing that newer news makes stale
  Serve,          // who serves next
  Score,          // the score line
  Verdict,        // the match's winner
  MatchSettings,  // the long settings line at a match start
  Connection,     // a connection's progress: connecting, a player joined, connected
  Countdown,      // the countdown to a network match start
  Hosting,        // where friends join a host that waits for a player
  FinalScore,     // the score a match ended with
};
using SpeechTopics = uint32_t;
constexpr SpeechTopics topic_bit(SpeechTopic t) { return t == SpeechTopic::None ? 0u : 1u << static_cast<unsigned>(t); }

struct SpeechTag {
  SpeechTopic topic = SpeechTopic::None;
  SpeechTopics supersedes = 0;  // what this news makes stale
  bool keep = false;            // no key can bring it back: never dropped by a key
  bool in_order = false;        // what the other player wrote: news that makes the title stale waits behind it
};

// The hold time of one text: its characters (not bytes) at the rate above, within the floor and ceiling,
// all three scaled by `scale_percent` (Options, Speech: 70 for Faster, 140 for Slower).
uint32_t speech_hold_ms(std::string_view utf8, uint32_t scale_percent = 100);

struct WaitingMessage {
  std::string text;  // keeps its capacity: no allocation once warm
  SpeechTag tag;
};

// Lives for the run; reset_pacer_state() puts it back to start-up (pacing on, nothing held).
struct PacerState {
  bool enabled = true;                         // KORVEL_SPEECH_PACING=0 turns it off: every message goes out at once
  bool held = false;                           // a message is within its hold time until hold_until
  uint32_t hold_until = 0;                     // tick
  SpeechTopic held_topic = SpeechTopic::None;  // what the message on the title is about
  std::array<WaitingMessage, kSpeechQueueSlots> queue;  // oldest first
  std::size_t count = 0;
  WaitingMessage out;       // the message going out from the front of the queue
  bool answer_due = false;  // a key that may be answered was pressed and not yet answered
  int answer_passes = 0;    // the screen's reads of its keys since the press
  uint32_t pressed_at = 0;
  bool direct_said = false;  // the direct speech has been given something since it was last cancelled
  uint64_t dropped = 0;      // messages dropped by a key, superseded, forgotten or by a full queue
  // Options, Speech: the pacing's scale of every hold, and whether a key's answer drops what waits (off:
  // the answer takes its turn behind it).
  uint32_t hold_scale_percent = 100;
  bool keys_cut = true;
};
extern PacerState PACE;

void reset_pacer_state();

// The rule on one value of KORVEL_SPEECH_PACING (null when unset): "0", "false", "no" or "off" turn it off.
bool speech_pacing_from(const char* env_value);
// Reads KORVEL_SPEECH_PACING once at start-up; where it is not set, the player's pacing decides.
void init_speech_pacing();
// The player's pacing and "Keys cut speech" (the settings) into the pacer; KORVEL_SPEECH_PACING, when
// set, still turns pacing on or off for the run. Messages that wait when pacing goes off go out now.
void apply_pacing_options();

// Speak's way out: the message goes out now or waits its turn.
void pace_speech(const std::string& text, const SpeechTag& tag = {});
// Lets the next waiting message out when the one before it has had its hold time. Cheap when nothing
// waits; the event pump calls it on every drain.
void speech_pacer_pump();
// A key press that the screen may answer in words: the next message spoken before the screen reads its
// keys twice more (and within kSpeechAnswerMaxMs) is its answer and cuts speech short. Keys that never say
// anything are not reported.
void speech_key_pressed();
// The running screen reads its keys (ExamineKeyboard): a press it has read once already and not answered
// will not be answered.
void speech_screen_reads_keys();
// Cuts speech short now: what waits is dropped (news no key can bring back excepted), the title is free
// for the next message, and the direct speech stops what it is saying.
void speech_interrupt() noexcept;
// The moment of these topics has passed: what waits about them is never spoken, news no key can bring
// back excepted.
void speech_forget(SpeechTopics topics);
// Something is still within its hold time or waiting.
bool speech_pacer_busy();
// Every waiting message goes out now, in order (the window is about to stop pumping for a long time).
void speech_flush();

// Before the game ends itself after speaking: keeps the window and pumps events until what it said has
// had its hold time, at most kSpeechLastWordsMaxMs. A key press or the window closing ends the wait.
void speech_last_words() noexcept;

// Before a native dialog opens: the dialog's prompt is said by the direct speech (the dialog itself is
// not read by it). What waits stays waiting until the dialog closes.
void speak_before_dialog(const std::string& prompt) noexcept;
// A native dialog has closed: the player spent that time in it, so what waited from before it opened
// is stale and dropped, news no key can bring back excepted, which follows at once.
void speech_after_dialog() noexcept;

}  // namespace korvel
