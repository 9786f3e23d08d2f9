/*
 * Turns the player's speech output choice and the speech software found running into an ordered
 * list of channels, and picks the first one not marked as failed. Nothing here keeps state or
 * opens a channel: the caller passes in the failed set and asks again after adding to it. Text
 * from KORVEL_SPEECH is mapped to the same output choices.
 */
#include "speech/speech_channel.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace korvel {

const char* speech_channel_name(SpeechChannel c) {
  switch (c) {
    case SpeechChannel::Jaws: return "JAWS";
    case SpeechChannel::Uia: return "UI Automation";
    case SpeechChannel::Sapi: return "SAPI voice";
    case SpeechChannel::Speechd: return "speech-dispatcher";
    case SpeechChannel::Title: return "window title";
  }
  return "window title";
}

namespace {

// Skipping duplicates keeps count within the array, which has one slot per channel.
void add(ChannelOrder& order, SpeechChannel c) {
  for (std::size_t i = 0; i < order.count; ++i)
    if (order.channels[i] == c) return;
  order.channels[order.count++] = c;
}

// The running screen reader's own way in. JAWS also hears notifications, so they stand in when its
// object fails; a voice never does, since it would talk over the screen reader.
void add_screen_reader(ChannelOrder& order, const RunningSpeech& running) {
  // Tested first, so NVDA decides even when JAWS runs too.
  if (running.nvda) return;  // the title
  if (running.jaws) add(order, SpeechChannel::Jaws);
  add(order, SpeechChannel::Uia);
}

bool any_screen_reader(const RunningSpeech& r) { return r.jaws || r.nvda || r.narrator || r.screen_reader_flag; }

}  // namespace

ChannelOrder speech_channel_order(SpeechOutput output, const RunningSpeech& running, bool windows) {
  ChannelOrder order;
  if (output != SpeechOutput::WindowTitle) {
    if (!windows) {
      if (running.speechd) add(order, SpeechChannel::Speechd);
    } else if (output == SpeechOutput::ScreenReader) {
      add_screen_reader(order, running);
    } else if (output == SpeechOutput::SapiVoice) {
      // An explicit choice of the voice holds even while a screen reader runs.
      if (running.sapi) add(order, SpeechChannel::Sapi);
    } else if (any_screen_reader(running)) {  // Automatic (speech-dispatcher is not Windows')
      add_screen_reader(order, running);
    } else if (running.sapi) {
      add(order, SpeechChannel::Sapi);
    }
  }
  add(order, SpeechChannel::Title);
  return order;
}

SpeechChannel choose_speech_channel(SpeechOutput output, const RunningSpeech& running, bool windows,
                                    SpeechChannels failed) {
  const ChannelOrder order = speech_channel_order(output, running, windows);
  // With Automatic on Windows and only JAWS running, the order is Jaws, Uia, Title; failed = 1
  // (Jaws) gives Uia, failed = 3 gives Title.
  for (std::size_t i = 0; i < order.count; ++i)
    if ((failed & channel_bit(order.channels[i])) == 0) return order.channels[i];
  return SpeechChannel::Title;
}

// init_direct_speech calls this with two different fallbacks; equal answers mean the value was
// recognised.
SpeechOutput speech_output_from_env(const char* env_value, SpeechOutput chosen) {
  if (!env_value) return chosen;
  std::string v = env_value;
  // Taking unsigned char matters: std::tolower is undefined for negative values other than EOF.
  std::transform(v.begin(), v.end(), v.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (v == "title") return SpeechOutput::WindowTitle;
  if (v == "speechd") return SpeechOutput::SpeechDispatcher;
  if (v == "sapi") return SpeechOutput::SapiVoice;
  if (v == "screenreader") return SpeechOutput::ScreenReader;
  if (v == "auto") return SpeechOutput::Automatic;
  return chosen;
}

}  // namespace korvel
