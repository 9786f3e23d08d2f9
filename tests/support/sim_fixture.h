// A fresh game on simulated media: every state at its start-up values, the clock at 0, and an exit
// that the test can observe instead of ending the test run.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/all_state.h"
#include "game/state.h"
#include "platform/media_sim.h"
#include "report/diag.h"

namespace korvel {

class SimTest : public ::testing::Test {
 protected:
  media::SimMedia sim;

  void SetUp() override {
    reset_all_state();
    media::set(&sim);
    set_exit_handler([](int status) { throw ProgramExit{status}; });
  }
  void TearDown() override {
    set_exit_handler(nullptr);
    media::set(nullptr);
    reset_all_state();
  }

  // The texts spoken so far, without the alternating trailing blank.
  std::vector<std::string> spoken() const { return sim.spoken(); }
};

}  // namespace korvel
