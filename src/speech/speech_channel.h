// Which way a message leaves the game: through the running screen reader's own interface, a voice of the
// system's, or only the window title. The choice is made from what runs on the player's machine and what
// the player chose in Options, Speech; it knows nothing of any system call, so every case is tested on
// every system.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "speech/speech_output.h"

namespace korvel {

enum class SpeechChannel : uint8_t {
  Jaws,     // JAWS's COM automation object
  Uia,      // UI Automation notifications from the game window (Narrator and other screen readers)
  Sapi,     // a SAPI 5 voice, when no screen reader runs
  Speechd,  // speech-dispatcher (Linux)
  Title,    // the window title alone: always written, always the last resort
};
inline constexpr std::size_t kSpeechChannelCount = 5;
using SpeechChannels = uint8_t;  // a set of channels, one bit each
constexpr SpeechChannels channel_bit(SpeechChannel c) {
  return static_cast<SpeechChannels>(1u << static_cast<unsigned>(c));
}

// The name a log line and a player's report use.
const char* speech_channel_name(SpeechChannel c);

// What runs on the player's machine, as found at start-up and whenever the window regains the focus.
struct RunningSpeech {
  bool jaws = false;                // JAWS's window is there
  bool nvda = false;                // NVDA's window is there
  bool narrator = false;            // Narrator's process runs
  bool screen_reader_flag = false;  // the system says a screen reader runs (one not named above, perhaps)
  bool sapi = false;                // a SAPI voice can be made
  bool speechd = false;             // speech-dispatcher's client library is there
  bool operator==(const RunningSpeech&) const = default;
};

// The channels worth trying, best first; the window title ends every list.
struct ChannelOrder {
  std::array<SpeechChannel, kSpeechChannelCount> channels{};
  std::size_t count = 0;
};

// Where a screen reader reads the window title, its own channel would say every message a second time:
// NVDA reads the title, so with NVDA the title is the channel. JAWS speaks through its object and Narrator
// through notifications; with neither, and no screen reader flagged, a voice speaks.
ChannelOrder speech_channel_order(SpeechOutput output, const RunningSpeech& running, bool windows);

// The first channel of the order that has not failed in this run.
SpeechChannel choose_speech_channel(SpeechOutput output, const RunningSpeech& running, bool windows,
                                    SpeechChannels failed);

// KORVEL_SPEECH, which wins over the player's choice for the run when set: "title", "speechd", "sapi",
// "screenreader" or "auto"; anything else (or unset) leaves `chosen`.
SpeechOutput speech_output_from_env(const char* env_value, SpeechOutput chosen);

}  // namespace korvel
