#pragma once

namespace korvel {

// Where speech leaves the game, as the player chose it in Options, Speech. Automatic picks the best channel
// the system has; the others name one channel, the window title always being the last resort.
enum class SpeechOutput { Automatic, ScreenReader, SapiVoice, SpeechDispatcher, WindowTitle };

// The player's speech choices that the channels follow. Lives for the run; loaded with the settings.
struct SpeechChannelPrefs {
  SpeechOutput output = SpeechOutput::Automatic;
  int voice_rate = 0;  // -10 (slowest) to 10 (fastest)
};

inline SpeechChannelPrefs& speech_channel_prefs() {
  static SpeechChannelPrefs prefs;
  return prefs;
}

}  // namespace korvel
