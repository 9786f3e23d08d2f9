// Speech that does not depend on a screen reader reading window titles. On Linux the game's window
// exposes nothing to the accessibility bus, so the game also hands every message to speech-dispatcher,
// through which Orca and other screen readers already speak.
#pragma once

#include <memory>
#include <string>

#include "speech/speech_output.h"

namespace korvel {

class DirectSpeech {
 public:
  virtual ~DirectSpeech() = default;
  virtual bool cancel() = 0;  // stop whatever the game said before
  virtual bool say(const std::string& utf8) = 0;
  virtual bool set_language(const std::string& code) = 0;  // "pl" or "en"
  // The voice rate of Options, Speech, -10 (slowest) to 10 (fastest); a channel without one ignores it.
  virtual bool set_rate(int rate) {
    (void)rate;
    return false;
  }
};

enum class DirectSpeechMode { Off, On };

// KORVEL_SPEECH: "title" turns direct speech off, "speechd" forces it on, for the run. Otherwise the
// player's choice in Options, Speech decides: "Window title" alone is off, "speech-dispatcher" on; and
// Automatic is on except on Windows, where the screen reader reads the title.
DirectSpeechMode direct_speech_mode(const char* env_value, bool windows, SpeechOutput output = SpeechOutput::Automatic);

// A client of speech-dispatcher loaded at run time; null when the library or the daemon is missing.
std::unique_ptr<DirectSpeech> open_speechd(const char* library = "libspeechd.so.2");

// Decides the mode from the environment and the player's choice (speech_channel_prefs()) and, when on,
// connects. Failures leave the title alone.
void init_direct_speech();
// After the player changed the speech output: speech-dispatcher is let go or connected to match. The
// Windows channels follow the choice themselves; this leaves them alone.
void refresh_direct_speech();

// The client Speak hands messages to (null: none). Tests install their own.
DirectSpeech* direct_speech();
void set_direct_speech(std::unique_ptr<DirectSpeech> client);

// Called as a message goes out: the same text in the game's language. With `cancel_first` the previous
// message is cut off first; paced messages do not cut each other off, they follow one another.
void speak_direct(const std::string& text, bool cancel_first) noexcept;
// A key press: stop whatever the game is saying.
void cancel_direct_speech() noexcept;

}  // namespace korvel
