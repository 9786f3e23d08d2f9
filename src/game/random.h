// The game's one source of chance: the ball's gains, the goal sounds, the announcer's remarks and the
// computer opponent's aim, hesitation and serve delay all draw from the same engine, so a test that
// seeds it plays the same match every time.
#pragma once

#include <cstdint>
#include <random>

std::mt19937& game_rng();
void seed_game_rng(uint32_t seed);

// Uniform draws. Built on the engine's raw output rather than the library's distributions, whose
// results differ between standard libraries: a seed means the same rally on every build.
double rand_real(double lo, double hi);  // [lo, hi]
double rand_unit();                      // [0, 1)
int rand_int(int lo, int hi);            // lo..hi, both included
