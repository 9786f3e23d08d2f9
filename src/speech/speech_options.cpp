/*
 * Carries the stored output name and voice rate into the shared speech_channel_prefs(), then has
 * the pacer and direct speech take up the change.
 */
#include "speech/speech_options.h"

#include <algorithm>
#include <array>
#include <utility>

#include "files/settings.h"
#include "speech/direct_speech.h"
#include "speech/speech_pacer.h"

namespace korvel {

namespace {

// Automatic stays first: speech_output_name falls back to entry 0.
constexpr std::array<std::pair<SpeechOutput, const char*>, 5> kOutputNames{
    {{SpeechOutput::Automatic, "automatic"},
     {SpeechOutput::ScreenReader, "screen_reader"},
     {SpeechOutput::SapiVoice, "sapi"},
     {SpeechOutput::SpeechDispatcher, "speechd"},
     {SpeechOutput::WindowTitle, "title"}}};

}  // namespace

SpeechOutput speech_output_from_name(std::string_view name) {
  // The match is exact, case included: "SAPI" ends up as Automatic.
  for (const auto& [output, n] : kOutputNames)
    if (name == n) return output;
  return SpeechOutput::Automatic;
}

const char* speech_output_name(SpeechOutput output) {
  for (const auto& [o, n] : kOutputNames)
    if (o == output) return n;
  return kOutputNames[0].second;
}

void load_speech_channel_prefs() {
  SpeechChannelPrefs& prefs = speech_channel_prefs();
  prefs.output = speech_output_from_name(CFG.speech_output);
  // A stored 25 becomes 10.
  prefs.voice_rate = std::clamp(CFG.voice_rate, -10, 10);
}

void apply_speech_options() {
  load_speech_channel_prefs();
  // If this turns pacing off, waiting messages go out here, before direct speech is refreshed.
  apply_pacing_options();
  refresh_direct_speech();
}

}  // namespace korvel
