// The game's one source of chance: the ball's gains, the goal sounds, the announcer's remarks and the
// computer opponent's aim, hesitation and serve delay all draw from the same engine, so a test that
// seeds it plays the same match every time. The game seeds it afresh at every start, unless
// KORVEL_SEED names the seed, to play a run again.
#pragma once

#include <cstdint>
#include <random>

namespace korvel {

std::mt19937& game_rng();
void seed_game_rng(uint32_t seed);

// The seed of a run: the value of KORVEL_SEED (null when unset) when it is a whole number from 0 to
// 4294967295 (blanks around it allowed), else a fresh one from the system's random device and the clock.
uint32_t run_seed(const char* korvel_seed);
// At start-up: seeds the engine for this run from KORVEL_SEED or afresh, and returns the seed.
uint32_t seed_game_rng_for_run();

// Uniform draws. Built on the engine's raw output rather than the library's distributions, whose
// results differ between standard libraries: a seed means the same rally on every build.
double rand_real(double lo, double hi);  // [lo, hi]
double rand_unit();                      // [0, 1)
int rand_int(int lo, int hi);            // lo..hi, both included

}  // namespace korvel
