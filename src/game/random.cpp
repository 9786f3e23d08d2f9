#include "game/random.h"

namespace {

constexpr uint32_t kDefaultSeed = 5489u;  // the engine's own default, so a fresh run is reproducible too
std::mt19937 g_rng{kDefaultSeed};

// 53 random bits in [0, 1).
double unit53() {
  const uint64_t hi = g_rng() >> 5;  // 27 bits
  const uint64_t lo = g_rng() >> 6;  // 26 bits
  return static_cast<double>((hi << 26) | lo) * (1.0 / 9007199254740992.0);
}

}  // namespace

std::mt19937& game_rng() { return g_rng; }

void seed_game_rng(uint32_t seed) { g_rng.seed(seed); }

double rand_unit() { return unit53(); }

double rand_real(double lo, double hi) {
  if (!(hi > lo)) return lo;
  const double v = lo + (hi - lo) * unit53();
  return v > hi ? hi : v;
}

int rand_int(int lo, int hi) {
  if (hi <= lo) return lo;
  const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(hi) - lo) + 1;
  // Rejection keeps every value equally likely.
  const uint64_t limit = (uint64_t{1} << 32) - ((uint64_t{1} << 32) % span);
  uint64_t r;
  do {
    r = g_rng();
  } while (r >= limit);
  return static_cast<int>(static_cast<int64_t>(lo) + static_cast<int64_t>(r % span));
}
