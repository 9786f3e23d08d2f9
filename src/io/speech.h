// The game's one window and its speech: every message is written into the window title, which the
// player's screen reader announces.
#pragma once

#include <string>

struct SpeechState {
  int SRMode = 1;         // 1: speech through the window title; fixed for the run
  int _speak_toggle = 0;  // the next title gets a trailing blank while 0
};
extern SpeechState SPK;

void reset_speech_state();

void _open_window();
void Speak(const std::string& text);
