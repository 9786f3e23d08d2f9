// What every fuzz target that drives the game does first: simulated media with an open mixer, and an
// orderly exit turned into an exception so that one input cannot end the fuzzing run.
#pragma once

#include <string>

#include "app/hooks.h"
#include "platform/media_sim.h"
#include "report/diag.h"

namespace korvel {

inline void fuzz_bring_up(media::SimMedia& sim) {
  install_hooks();
  media::set(&sim);
  set_exit_handler([](int status) { throw ProgramExit{status}; });
  std::string err;
  sim.init(err);
  sim.mix_open({44100, media::kAudioS16Sys, 2}, 512, nullptr, err);
}

}  // namespace korvel
