// The game's one window and its speech: every message is written into the window title, which the
// player's screen reader announces.
#pragma once

#include <string>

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
// message before it has had its hold time.
void Speak(const std::string& text);
// The program's last words: said, and waited for until heard (what the log speaks through
// set_final_notice when the program ends on its own).
void say_final_words(const std::string& text);
// Speak for a notice the game goes on without: a failure is logged and the caller carries on.
void speak_quietly(const std::string& text);

// One message out, now: the window title (with the toggle's trailing blank) and the direct speech,
// which first stops what it was saying when `cancel_direct` is set. Only the pacer calls it.
void speak_now(const std::string& text, bool cancel_direct);

}  // namespace korvel
