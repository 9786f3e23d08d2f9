// What the player would have heard, written down for the speech tests: each title with the moment it
// appeared, and a direct speech client that notes every call instead of speaking.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/media_sim.h"
#include "speech/direct_speech.h"

namespace korvel {

// What a title watcher with a clock would write down: each title and when it appeared.
using Timed = std::vector<std::pair<std::string, uint32_t>>;

inline Timed timed(const media::SimMedia& sim) {
  Timed out;
  const auto s = sim.spoken();
  for (std::size_t i = 0; i < s.size(); ++i) out.emplace_back(s[i], sim.title_times[i]);
  return out;
}

// A direct speech client that writes each call into `log`: "cancel", "say:<text>" or "lang:<code>".
// The game owns the client, so the log lives with the test.
class SpeechRecorder : public DirectSpeech {
 public:
  explicit SpeechRecorder(std::vector<std::string>* log) : log_(log) {}
  bool cancel() override {
    log_->push_back("cancel");
    return true;
  }
  bool say(const std::string& t) override {
    log_->push_back("say:" + t);
    return true;
  }
  bool set_language(const std::string& code) override {
    log_->push_back("lang:" + code);
    return true;
  }

 private:
  std::vector<std::string>* log_;
};

}  // namespace korvel
