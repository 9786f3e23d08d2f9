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
  reset_speech_channels();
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

void Speak(const std::string& text, const SpeechTag& tag) noexcept {
  if (SPK.SRMode != 1) return;
  try {
    // Copying the text into the pacer's queue and the title can fail for want of memory.
    pace_speech(text, tag);
  } catch (const std::exception& e) {
    diag_absorbed("speech: not said", e.what());
  }
}

void say_final_words(const std::string& text) noexcept {
  Speak(text);
  speech_last_words();
}

void speak_now(const std::string& text, bool cancel_direct, bool keep) {
  // A screen reader announces changes only: alternating a trailing blank makes a repeated message a change.
  SPK.title.assign(text);
  if (SPK._speak_toggle == 0) SPK.title.push_back(' ');
  SPK._speak_toggle ^= 1;
  media::get().set_title(SPK.title);
  speak_direct(text, cancel_direct, keep);
}

}  // namespace korvel
