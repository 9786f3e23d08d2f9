/*
 * Holds one random engine and turns its raw 32-bit outputs into uniform reals and integers. At
 * start-up seed_game_rng_for_run chooses a seed and loads it. Every draw advances the shared
 * engine, so adding, removing or reordering draws changes what a given seed replays.
 */
#include "game/random.h"

#include <chrono>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string_view>

#include "report/diag.h"

namespace korvel {

namespace {

constexpr uint32_t kDefaultSeed = 5489u;  // the engine's own default, until start-up seeds it
std::mt19937 g_rng{kDefaultSeed};

// 53 random bits in [0, 1).
double unit53() {
  // Separate statements fix which output becomes the high part; within one expression the order
  // would be unspecified.
  const uint64_t hi = g_rng() >> 5;  // 27 bits
  const uint64_t lo = g_rng() >> 6;  // 26 bits
  // The divisor is 2^53 and the largest numerator is 2^53 - 1, so the result stays below 1.
  return static_cast<double>((hi << 26) | lo) * (1.0 / 9007199254740992.0);
}

}  // namespace

std::mt19937& game_rng() { return g_rng; }

void seed_game_rng(uint32_t seed) { g_rng.seed(seed); }

namespace {

std::optional<uint32_t> parse_seed(std::string_view v) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!v.empty() && blank(v.front())) v.remove_prefix(1);
  while (!v.empty() && blank(v.back())) v.remove_suffix(1);
  // Ten digits hold 4294967295 and cannot overflow the 64-bit sum below.
  if (v.empty() || v.size() > 10) return std::nullopt;
  uint64_t n = 0;
  for (char c : v) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + static_cast<uint64_t>(c - '0');
  }
  if (n > UINT32_MAX) return std::nullopt;
  return static_cast<uint32_t>(n);
}

uint32_t fresh_seed() {
  // The clock alone already differs between two starts; the random device makes the seed unguessable.
  uint64_t s = static_cast<uint64_t>(std::chrono::high_resolution_clock::now().time_since_epoch().count());
  try {
    std::random_device device;
    s ^= (static_cast<uint64_t>(device()) << 32) ^ device();
  } catch (const std::exception& e) {
    diag_absorbed("random: no random device, the seed comes from the clock alone", e.what());
  }
  return static_cast<uint32_t>(s ^ (s >> 32));
}

}  // namespace

uint32_t run_seed(const char* korvel_seed) {
  if (korvel_seed)
    if (auto fixed = parse_seed(korvel_seed)) return *fixed;
  return fresh_seed();
}

uint32_t seed_game_rng_for_run() {
  const uint32_t seed = run_seed(std::getenv("KORVEL_SEED"));
  seed_game_rng(seed);
  return seed;
}

double rand_unit() { return unit53(); }

double rand_real(double lo, double hi) {
  if (!(hi > lo)) return lo;
  const double v = lo + (hi - lo) * unit53();
  // Rounding can carry the sum just past hi.
  return v > hi ? hi : v;
}

int rand_int(int lo, int hi) {
  if (hi <= lo) return lo;
  // 64-bit arithmetic is needed because the full int range has a span of 2^32.
  const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(hi) - lo) + 1;
  // Rejection keeps every value equally likely.
  const uint64_t limit = (uint64_t{1} << 32) - ((uint64_t{1} << 32) % span);
  uint64_t r;
  do {
    // For 1..6 the top four of the 2^32 outputs are drawn again, so one call may use several.
    r = g_rng();
  } while (r >= limit);
  return static_cast<int>(static_cast<int64_t>(lo) + static_cast<int64_t>(r % span));
}

}  // namespace korvel
