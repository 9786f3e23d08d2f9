// The network match's difficulty: the ball preset alone.
#pragma once

namespace korvel {

// NetDifficulty clamped to 1..5, then that level's ball preset.
void set_net_difficulty(long long level);

// The menu shown while hosting, after the match length.
void NetDifficultyMenu();

}  // namespace korvel
