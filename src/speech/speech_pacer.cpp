#include "speech/speech_pacer.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <utility>

#include "files/settings.h"
#include "platform/media.h"
#include "platform/strings.h"
#include "report/diag.h"
#include "speech/direct_speech.h"
#include "speech/speech.h"

namespace korvel {

PacerState PACE;

namespace {

bool due(uint32_t now, uint32_t when) { return static_cast<int32_t>(now - when) >= 0; }

bool stale_by(const SpeechTag& newer, SpeechTopic topic) { return (newer.supersedes & topic_bit(topic)) != 0; }

// One message out: the title and the direct speech, and the hold starts. `cuts_in` when it replaces a
// message the direct speech may still be saying.
void emit(const std::string& text, const SpeechTag& tag, bool cuts_in) {
  const bool paced = PACE.enabled;
  speak_now(text, !paced || (cuts_in && PACE.direct_said), tag.keep);
  if (direct_speech()) PACE.direct_said = true;
  if (!paced) return;
  PACE.hold_until = media::get().ticks() + speech_hold_ms(text, PACE.hold_scale_percent);
  PACE.held = true;
  PACE.held_topic = tag.topic;
}

// Removes the waiting message at `i`; the ones behind it move up and its slot goes to the back.
void remove_at(std::size_t i) {
  for (std::size_t j = i; j + 1 < PACE.count; ++j) std::swap(PACE.queue[j], PACE.queue[j + 1]);
  --PACE.count;
}

void emit_front() {
  std::swap(PACE.out, PACE.queue[0]);
  remove_at(0);
  emit(PACE.out.text, PACE.out.tag, false);
}

// Drops every waiting message that `drop` chooses.
template <typename Pred>
void drop_waiting_if(Pred drop) {
  std::size_t i = 0;
  while (i < PACE.count) {
    if (drop(PACE.queue[i])) {
      remove_at(i);
      ++PACE.dropped;
    } else {
      ++i;
    }
  }
}

void drop_droppable() {
  drop_waiting_if([](const WaitingMessage& m) { return !m.tag.keep; });
}

// Who serves first (the one serve notice no key can bring back) is what a player needs before anything
// else that waits at a match start.
bool goes_first(const SpeechTag& tag) { return tag.topic == SpeechTopic::Serve && tag.keep; }

// The first key press within its window is answered by this message.
bool answers_a_key(uint32_t now) {
  if (!PACE.answer_due) return false;
  PACE.answer_due = false;
  return !due(now, PACE.pressed_at + kSpeechAnswerMaxMs + 1);
}

void enqueue(const std::string& text, const SpeechTag& tag, std::size_t at) {
  if (PACE.count == kSpeechQueueSlots) {
    // The oldest waiting message gives way: the newest says how things stand now. News no key can bring
    // back gives way last.
    std::size_t victim = 0;
    while (victim < PACE.count && PACE.queue[victim].tag.keep) ++victim;
    if (victim == PACE.count) victim = 0;
    remove_at(victim);
    if (at > victim) --at;
    ++PACE.dropped;
    _diag("speech: queue full, the oldest waiting message was dropped");
  }
  if (at > PACE.count) at = PACE.count;
  WaitingMessage& slot = PACE.queue[PACE.count];
  slot.text.assign(text);
  slot.tag = tag;
  for (std::size_t j = PACE.count; j > at; --j) std::swap(PACE.queue[j], PACE.queue[j - 1]);
  ++PACE.count;
}

}  // namespace

uint32_t speech_hold_ms(std::string_view utf8, uint32_t scale_percent) {
  uint64_t chars = 0;
  for (char c : utf8)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++chars;  // continuation bytes do not count
  const uint64_t ms = chars * kSpeechMsPerCharacter * scale_percent / 100;
  return static_cast<uint32_t>(std::clamp<uint64_t>(ms, uint64_t{kSpeechMinHoldMs} * scale_percent / 100,
                                                    uint64_t{kSpeechMaxHoldMs} * scale_percent / 100));
}

void reset_pacer_state() {
  PACE.count = 0;
  PACE.enabled = true;
  PACE.held = false;
  PACE.hold_until = 0;
  PACE.held_topic = SpeechTopic::None;
  PACE.answer_due = false;
  PACE.answer_passes = 0;
  PACE.pressed_at = 0;
  PACE.direct_said = false;
  PACE.dropped = 0;
  PACE.hold_scale_percent = 100;
  PACE.keys_cut = true;
}

bool speech_pacing_from(const char* env_value) {
  if (!env_value) return true;
  std::string v = trim_chars(env_value, " \t\r\n");
  std::transform(v.begin(), v.end(), v.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return !(v == "0" || v == "false" || v == "no" || v == "off");
}

void init_speech_pacing() {
  apply_pacing_options();
  if (!PACE.enabled) _diag("speech: pacing off");
}

void apply_pacing_options() {
  const char* env = std::getenv("KORVEL_SPEECH_PACING");
  const SpeechPacing pacing = CFG.speech_pacing;
  PACE.enabled = env ? speech_pacing_from(env) : pacing != SpeechPacing::Off;
  PACE.hold_scale_percent = pacing == SpeechPacing::Faster ? 70 : pacing == SpeechPacing::Slower ? 140 : 100;
  PACE.keys_cut = CFG.keys_cut_speech;
  if (!PACE.enabled) {
    speech_flush();
    PACE.held = false;
    PACE.held_topic = SpeechTopic::None;
    PACE.answer_due = false;
  }
}

void pace_speech(const std::string& text, const SpeechTag& tag) {
  if (!PACE.enabled) {
    emit(text, tag, true);
    return;
  }
  speech_pacer_pump();
  const uint32_t now = media::get().ticks();
  if (answers_a_key(now)) {
    // The answer to a key: what waits gives way to it (news no key can bring back still follows), and the
    // title is its at once.
    drop_droppable();
    drop_waiting_if([&](const WaitingMessage& m) { return stale_by(tag, m.tag.topic); });
    emit(text, tag, true);
    return;
  }
  // Where the first stale message waited, the newer news takes its turn.
  std::size_t turn = PACE.count;
  for (std::size_t i = 0; i < PACE.count; ++i)
    if (stale_by(tag, PACE.queue[i].tag.topic)) {
      turn = i;
      break;
    }
  drop_waiting_if([&](const WaitingMessage& m) { return stale_by(tag, m.tag.topic); });
  if (goes_first(tag)) {
    // Ahead of everything that waits but the news of the match it belongs to ("New match started").
    turn = 0;
    for (std::size_t i = 0; i < PACE.count; ++i)
      if (PACE.queue[i].tag.supersedes & topic_bit(SpeechTopic::Serve)) turn = i + 1;
  }
  // News no key can bring back ("Disconnected", a verdict) follows the other player's words that came
  // before it, wherever the stale news it replaces waited: the lines are heard in the order they came.
  if (tag.keep)
    for (std::size_t i = 0; i < PACE.count; ++i)
      if (PACE.queue[i].tag.in_order) turn = std::max(turn, i + 1);
  const bool holding = PACE.held && !due(now, PACE.hold_until);
  if (holding && stale_by(tag, PACE.held_topic)) {
    // The title says what is no longer true: replaced at once, by the other player's words when they
    // wait ahead of this news ("Disconnected" after their last words), so that the lines are heard in
    // the order they came.
    if (turn > 0 && PACE.count > 0 && PACE.queue[0].tag.in_order) {
      std::swap(PACE.out, PACE.queue[0]);
      remove_at(0);
      emit(PACE.out.text, PACE.out.tag, true);
      enqueue(text, tag, turn - 1);
      return;
    }
    emit(text, tag, true);
    return;
  }
  if (PACE.count == 0 && !holding) {
    emit(text, tag, false);
    return;
  }
  enqueue(text, tag, turn);
}

void speech_pacer_pump() {
  if (!PACE.held) return;
  const uint32_t now = media::get().ticks();
  if (!due(now, PACE.hold_until)) return;
  if (PACE.count == 0) {
    PACE.held = false;
    PACE.held_topic = SpeechTopic::None;
    return;
  }
  emit_front();
}

void speech_key_pressed() {
  if (!PACE.enabled || !PACE.keys_cut) return;
  PACE.answer_due = true;
  PACE.answer_passes = 0;
  PACE.pressed_at = media::get().ticks();
}

void speech_screen_reads_keys() {
  if (!PACE.answer_due) return;
  // The first read after the press is the pass that answers it; by the second, it has been answered or
  // never will be.
  if (++PACE.answer_passes >= 2) PACE.answer_due = false;
}

void speech_interrupt() noexcept {
  if (!PACE.enabled) return;
  drop_droppable();
  PACE.answer_due = false;
  PACE.held = false;
  PACE.held_topic = SpeechTopic::None;
  if (PACE.direct_said) {
    PACE.direct_said = false;
    cancel_direct_speech();
  }
}

void speech_forget(SpeechTopics topics) {
  drop_waiting_if([&](const WaitingMessage& m) { return !m.tag.keep && (topics & topic_bit(m.tag.topic)) != 0; });
}

bool speech_pacer_busy() {
  if (PACE.count > 0) return true;
  return PACE.held && !due(media::get().ticks(), PACE.hold_until);
}

void speech_flush() {
  while (PACE.count > 0) emit_front();
}

void speech_last_words() noexcept {
  try {
    media::Media& m = media::get();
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

void speak_before_dialog(const std::string& prompt) noexcept {
  if (!direct_speech()) return;
  try {
    speak_direct(prompt, !PACE.enabled);
    PACE.direct_said = true;
  } catch (const std::exception& e) {
    diag_absorbed("speech: prompt before a dialog", e.what());
  }
}

void speech_after_dialog() noexcept {
  try {
    if (!PACE.enabled) return;
    drop_droppable();
    // The dialog held the screen far longer than any hold: the title is free.
    PACE.held = false;
    PACE.held_topic = SpeechTopic::None;
    PACE.answer_due = false;
    speech_pacer_pump();
    if (PACE.count > 0) emit_front();
  } catch (const std::exception& e) {
    diag_absorbed("speech: after a dialog", e.what());
  }
}

}  // namespace korvel
