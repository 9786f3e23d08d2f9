/*
 * Stores the difficulty and applies its ball preset.
 */
#include "net/netdiff.h"

#include <algorithm>

#include "game/state.h"

void set_net_difficulty(long long level) {
  // Clamped before narrowing: 4294967298 gives 5, not 2.
  R.NetDifficulty = static_cast<int>(std::clamp<long long>(level, 1, 5));
  apply_ball_preset(R.NetDifficulty);
}
