// The game's one window and its speech: every message is written into the window title, which the
// player's screen reader announces.
#pragma once

#include <string>

#include "speech/speech_pacer.h"

namespace korvel {

struct SpeechState {
  int SRMode = 1;         // 1: speech through the window title; fixed for the run
  int _speak_toggle = 0;  // the next title gets a trailing blank while 0
  std::string title;      // the title being built; keeps its capacity so that speaking does not allocate
};
extern SpeechState SPK;

void reset_speech_state();

void _open_window();
// Hands the text to the speech pacer (speech/speech_pacer.h), which lets it out at once or after the
// message before it has had its hold time. Never throws: a message that cannot be said is logged
// (diag_absorbed) and the game goes on without it.
void Speak(const std::string& text, const SpeechTag& tag = {}) noexcept;
// The program's last words: said, and waited for until heard (what the log speaks through
// set_final_notice when the program ends on its own).
void say_final_words(const std::string& text) noexcept;

// What the game's news is about, for the pacer (speech/speech_pacer.h).
namespace say {
inline constexpr SpeechTopics kMatchNews = topic_bit(SpeechTopic::Serve) | topic_bit(SpeechTopic::Score) |
                                           topic_bit(SpeechTopic::Countdown) | topic_bit(SpeechTopic::MatchSettings);
// Who serves next, during a match: an older notice still waiting is stale.
inline constexpr SpeechTag kServe{SpeechTopic::Serve, topic_bit(SpeechTopic::Serve), false};
// Who serves first, at a match start: nothing else tells the player, so no key drops it.
inline constexpr SpeechTag kFirstServe{SpeechTopic::Serve,
                                       topic_bit(SpeechTopic::Serve) | topic_bit(SpeechTopic::Countdown), true};
// A point's score line: a newer one, or the serve notice it makes old, gives way.
inline constexpr SpeechTag kScore{SpeechTopic::Score, topic_bit(SpeechTopic::Score) | topic_bit(SpeechTopic::Serve),
                                  false};
// The final score after the verdict: once the match is over the count is 0 : 0, so no key brings it back,
// and neither the end of the connection nor the next match makes it untrue.
inline constexpr SpeechTag kFinalScore{SpeechTopic::FinalScore,
                                       topic_bit(SpeechTopic::Score) | topic_bit(SpeechTopic::Serve), true};
// The match's winner: the serve, the score and the countdown it follows are over.
inline constexpr SpeechTag kVerdict{SpeechTopic::Verdict, kMatchNews, true};
// "New match started": what was said about the match before is over.
inline constexpr SpeechTag kMatchStart{
    SpeechTopic::None, kMatchNews | topic_bit(SpeechTopic::Verdict) | topic_bit(SpeechTopic::Connection), true};
// The long settings line at a match start; the history and F3 keep it.
inline constexpr SpeechTag kMatchSettings{SpeechTopic::MatchSettings, topic_bit(SpeechTopic::MatchSettings), false};
// A connection's progress: each step is heard in turn until the connection fails or closes. A player
// who joins makes the host's lines about where to join old news.
inline constexpr SpeechTag kConnecting{SpeechTopic::Connection, topic_bit(SpeechTopic::Hosting), false};
// Where friends join a waiting host: said again on K, old news once a player has joined.
inline constexpr SpeechTag kHosting{SpeechTopic::Hosting, topic_bit(SpeechTopic::Hosting), false};
// The countdown to a network match start.
inline constexpr SpeechTag kCountdown{SpeechTopic::Countdown, topic_bit(SpeechTopic::Countdown), false};
// A connection failed or closed: its progress, its countdown and the match it carried are over.
inline constexpr SpeechTag kConnectionEnd{SpeechTopic::None, kMatchNews | topic_bit(SpeechTopic::Connection), true};
// A line the other player wrote: said once, never dropped.
inline constexpr SpeechTag kChatLine{SpeechTopic::None, 0, true, true};
}  // namespace say

// One message out, now: the window title (with the toggle's trailing blank) and the direct speech,
// which first stops what it was saying when `cancel_direct` is set (`keep`: news no key can bring back).
// Only the pacer calls it.
void speak_now(const std::string& text, bool cancel_direct, bool keep = false);

}  // namespace korvel
