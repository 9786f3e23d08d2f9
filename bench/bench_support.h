// What the in-process benchmarks share: the game brought up on the real SDL media, a steady clock,
// keys pushed into SDL's own event queue, counted allocations, and the statistics they report.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/keys.h"

namespace korvel {

namespace bench {

// The start-up sequence of the game on the real SDL media (dummy video and audio drivers unless the
// environment names others): mixer, window, language file and every sound, from the benchmark data
// folder (KORVEL_BENCH_ASSETS, else the source tree's assets). Once per process; later calls only put the
// match state back to its start-up values.
void bring_up_game();

// Whether the sounds came from real files; without them every sound is a silent placeholder.
bool have_assets();
const std::string& assets_dir();

// Milliseconds on the steady clock, with a fraction.
double now_ms();

// A key-down or a key-up into SDL's own queue, as the window system would deliver it; safe from any
// thread. SDL's keyboard state does not follow these: only presses (the pump's tap latch) reach the game.
void push_key(media::Keycode key);
void push_key_up(media::Keycode key);

// Holds a key down, or lets it go, in the keyboard state the game reads, and queues the key's event.
// SDL's dummy video driver has no keyboard of its own, so nothing else would ever hold a key.
void hold_key(media::Keycode key, bool down);

// The benchmarks save into a scratch folder (their working folder while it lives), never into the
// developer's own settings.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

 private:
  std::string dir_, old_;
};

// Allocations made through operator new since the process started (this binary only).
uint64_t allocations();

// The guest's side of the network benchmark, run by `korvel_bench --net-guest PORT FILE`.
int run_net_guest(const char* port, const char* file);

// The p-th percentile (0..100) by nearest rank; 0 for an empty sample.
double percentile(std::vector<double> v, double p);

}  // namespace bench

}  // namespace korvel
