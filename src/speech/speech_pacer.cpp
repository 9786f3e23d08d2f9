#include "speech/speech_pacer.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "speech/direct_speech.h"
#include "speech/speech.h"
#include "platform/media.h"
#include "report/diag.h"

namespace korvel {

PacerState PACE;

namespace {

media::Media& md() { return media::get(); }

bool due(uint32_t now, uint32_t when) { return static_cast<int32_t>(now - when) >= 0; }

// One message out: the title and the direct speech, and the hold starts.
void emit(const std::string& text) {
  const bool paced = PACE.enabled;
  speak_now(text, !paced);
  if (direct_speech()) PACE.direct_said = true;
  if (!paced) return;
  PACE.hold_until = md().ticks() + speech_hold_ms(text);
  PACE.held = true;
}

void emit_front() {
  std::string& slot = PACE.queue[PACE.head];
  PACE.head = (PACE.head + 1) % kSpeechQueueSlots;
  --PACE.count;
  emit(slot);
}

void drop_waiting() {
  PACE.dropped += PACE.count;
  PACE.head = 0;
  PACE.count = 0;
}

}  // namespace

uint32_t speech_hold_ms(std::string_view utf8) {
  uint64_t chars = 0;
  for (char c : utf8)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++chars;  // continuation bytes do not count
  const uint64_t ms = chars * kSpeechMsPerCharacter;
  return static_cast<uint32_t>(std::clamp<uint64_t>(ms, kSpeechMinHoldMs, kSpeechMaxHoldMs));
}

void reset_pacer_state() {
  drop_waiting();
  PACE.enabled = true;
  PACE.held = false;
  PACE.hold_until = 0;
  PACE.direct_said = false;
  PACE.dropped = 0;
}

bool speech_pacing_from(const char* env_value) {
  if (!env_value) return true;
  std::string v = env_value;
  v.erase(0, v.find_first_not_of(" \t\r\n"));
  v.erase(v.find_last_not_of(" \t\r\n") + 1);
  std::transform(v.begin(), v.end(), v.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return !(v == "0" || v == "false" || v == "no" || v == "off");
}

void init_speech_pacing() {
  PACE.enabled = speech_pacing_from(std::getenv("KORVEL_SPEECH_PACING"));
  if (!PACE.enabled) _diag("speech: pacing off");
}

void pace_speech(const std::string& text) {
  if (!PACE.enabled) {
    emit(text);
    return;
  }
  speech_pacer_pump();
  if (PACE.count == 0 && (!PACE.held || due(md().ticks(), PACE.hold_until))) {
    emit(text);
    return;
  }
  if (PACE.count == kSpeechQueueSlots) {
    // The oldest waiting message gives way: the newest says how things stand now.
    PACE.head = (PACE.head + 1) % kSpeechQueueSlots;
    --PACE.count;
    ++PACE.dropped;
    _diag("speech: queue full, the oldest waiting message was dropped");
  }
  PACE.queue[(PACE.head + PACE.count) % kSpeechQueueSlots].assign(text);
  ++PACE.count;
}

void speech_pacer_pump() {
  if (!PACE.held) return;
  const uint32_t now = md().ticks();
  if (!due(now, PACE.hold_until)) return;
  if (PACE.count == 0) {
    PACE.held = false;
    return;
  }
  emit_front();
}

void speech_interrupt() {
  if (!PACE.enabled) return;
  drop_waiting();
  PACE.held = false;
  if (PACE.direct_said) {
    PACE.direct_said = false;
    cancel_direct_speech();
  }
}

bool speech_pacer_busy() {
  if (PACE.count > 0) return true;
  return PACE.held && !due(md().ticks(), PACE.hold_until);
}

void speech_flush() {
  while (PACE.count > 0) emit_front();
}

void speech_last_words() {
  try {
    media::Media& m = md();
    const uint32_t start = m.ticks();
    while (speech_pacer_busy()) {
      if (m.ticks() - start >= kSpeechLastWordsMaxMs) {
        speech_flush();  // whatever still waits is at least the last title the window had
        return;
      }
      media::Event ev;
      while (m.poll_event(ev)) {
        using media::EventType;
        if (ev.type == EventType::Quit) return;
        if (ev.type == EventType::KeyDown || ev.type == EventType::MouseButtonDown) {
          speech_interrupt();
          return;
        }
      }
      speech_pacer_pump();
      m.delay(1);
    }
  } catch (const std::exception& e) {
    diag_absorbed("speech: last words", e.what());
  }
}

void speak_before_dialog(const std::string& prompt) {
  if (!direct_speech()) return;
  try {
    speech_flush();
    speak_direct(prompt, !PACE.enabled);
    PACE.direct_said = true;
  } catch (const std::exception& e) {
    diag_absorbed("speech: prompt before a dialog", e.what());
  }
}

}  // namespace korvel
