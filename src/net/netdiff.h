// The network match's difficulty: the ball preset alone.
#pragma once

void set_net_difficulty(long long level);
