// Speech that does not depend on a screen reader reading window titles. On Linux the game's window
// exposes nothing to the accessibility bus, so the game also hands every message to speech-dispatcher,
// through which Orca and other screen readers already speak. On Windows the message goes to the running
// screen reader's own interface (JAWS's object, UI Automation notifications) or, with none running, to a
// SAPI voice (speech/speech_channel.h chooses; speech/speech_channels_win32.cpp carries them).
#pragma once

#include <memory>
#include <string>

#include "speech/speech_channel.h"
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
  // One message: `replacing` when it cuts off what is being said, `keep` for news no key can bring back.
  // False when the channel failed; a channel that has its own way of replacing overrides this.
  virtual bool speak(const std::string& utf8, bool replacing, bool keep) {
    (void)keep;
    if (replacing) cancel();
    return say(utf8);
  }
};

enum class DirectSpeechMode { Off, On };

// KORVEL_SPEECH: "title" turns direct speech off, "speechd" forces it on, for the run. Otherwise the
// player's choice in Options, Speech decides: "Window title" alone is off, "speech-dispatcher" on; and
// Automatic is on except on Windows, where the screen reader reads the title.
DirectSpeechMode direct_speech_mode(const char* env_value, bool windows, SpeechOutput output = SpeechOutput::Automatic);

// A client of speech-dispatcher loaded at run time; null when the library or the daemon is missing.
std::unique_ptr<DirectSpeech> open_speechd(const char* library = "libspeechd.so.2");

// Finds what runs, chooses the channel from it, the player's choice and KORVEL_SPEECH, and opens it. A
// channel that fails to open is dropped for the run with one log line and the next one takes over; the
// title is always left.
void init_direct_speech();
// After the player changed the speech output: the channel follows the choice at once (speech-dispatcher is
// let go or connected, a Windows channel changes).
void refresh_direct_speech();
// The game window has the focus again: a screen reader may have started or stopped meanwhile.
void speech_window_focused() noexcept;
// The channel messages go out through now (the title when none was chosen).
SpeechChannel speech_channel_in_use();
// Puts the channels back to start-up (nothing chosen, nothing failed); with reset_speech_state.
void reset_speech_channels();

// What the system has, and a channel opened on it: per system (speech/speech_channels_win32.cpp on
// Windows). Null when the channel cannot be opened.
RunningSpeech detect_running_speech();
std::unique_ptr<DirectSpeech> open_speech_channel(SpeechChannel c);

// The system the channels are chosen on, which tests replace (reset_speech_channels puts back this one).
struct SpeechSystem {
  RunningSpeech (*detect)() = detect_running_speech;
  std::unique_ptr<DirectSpeech> (*open)(SpeechChannel) = open_speech_channel;
  bool (*windows)() = nullptr;  // null: the system the game runs on
};
void set_speech_system(const SpeechSystem& system);

// The client Speak hands messages to (null: none). Tests install their own.
DirectSpeech* direct_speech();
void set_direct_speech(std::unique_ptr<DirectSpeech> client);

// Called as a message goes out: the same text in the game's language. With `cancel_first` the previous
// message is cut off first; paced messages do not cut each other off, they follow one another.
// `keep` marks news no key can bring back. A channel that fails is dropped and the message goes out
// through the next one.
void speak_direct(const std::string& text, bool cancel_first, bool keep = false) noexcept;
// A key press: stop whatever the game is saying.
void cancel_direct_speech() noexcept;

}  // namespace korvel
