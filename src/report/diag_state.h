// The log's own state that a fresh run starts without; app/all_state.cpp resets it with the rest.
#pragma once

#include <filesystem>

namespace korvel {

// Keeps the log's state (whether it is on, its folder, and the working folder its bare names are written
// in) and puts it back, the log closed, when it goes: a test that turns the log on or moves it restores
// nothing by hand, however it ends. As os::ScopedOs does for the operating system.
class ScopedDiagState {
 public:
  ScopedDiagState();
  ~ScopedDiagState();
  ScopedDiagState(const ScopedDiagState&) = delete;
  ScopedDiagState& operator=(const ScopedDiagState&) = delete;

 private:
  bool enabled_;
  std::filesystem::path folder_;
  std::filesystem::path working_folder_;
};

// Forgets how often each place has absorbed a failure (diag_absorbed): the next failure at any place is
// its first again, and is written.
void forget_absorbed_places();

}  // namespace korvel
