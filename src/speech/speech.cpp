#include "speech/speech.h"

#include "platform/media.h"
#include "platform/os.h"
#include "report/diag.h"
#include "speech/direct_speech.h"
#include "speech/speech_pacer.h"

namespace korvel {

SpeechState SPK;

void reset_speech_state() {
  SPK = SpeechState{};
  reset_pacer_state();
  set_direct_speech(nullptr);
}

void _open_window() {
  media::Media& m = media::get();
  int w = 800, h = 600;
  m.desktop_size(w, h);
  m.create_window("Korvel", w, h);
  m.set_title("Korvel");
  m.present_black();
  try {
    os::bring_to_front(m.native_window_handle());
  } catch (const std::exception& e) {
    diag_absorbed("window: to the front", e.what());
  }
}

namespace {

// The log and the language file reader sit below speech: what they must say as the program ends on its
// own is said through here, registered as soon as this file's code is part of the program (the program
// entry registers it again, explicitly, before its crash guard).
const bool g_final_notice_registered = [] {
  set_final_notice(say_final_words);
  return true;
}();

}  // namespace

void Speak(const std::string& text, const SpeechTag& tag) {
  if (SPK.SRMode != 1) return;
  pace_speech(text, tag);
}

void say_final_words(const std::string& text) {
  Speak(text);
  speech_last_words();
}

void speak_quietly(const std::string& text, const SpeechTag& tag) {
  try {
    Speak(text, tag);
  } catch (const std::exception& e) {
    _diag(std::string("speech: not said: ") + e.what());
  }
}

void speak_now(const std::string& text, bool cancel_direct) {
  // A screen reader announces changes only: alternating a trailing blank makes a repeated message a change.
  SPK.title.assign(text);
  if (SPK._speak_toggle == 0) SPK.title.push_back(' ');
  SPK._speak_toggle ^= 1;
  media::get().set_title(SPK.title);
  speak_direct(text, cancel_direct);
}

}  // namespace korvel
