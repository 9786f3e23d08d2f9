#include "game/state.h"

#include <algorithm>

#include "net/transport.h"

namespace korvel {

MatchState M;
RunState R;

namespace {

// A match against the computer keeps the transport quiet whatever the game core asks of it.
const bool g_transport_hook_registered = [] {
  transport_hooks().offline = [] { return M.VsBot != 0; };
  return true;
}();

}  // namespace

void reset_match_state() { M = MatchState{}; }
void reset_run_state() { R = RunState{}; }

void apply_ball_preset(int level) {
  level = std::clamp(level, 1, 5);
  const BallPreset& p = kBallPresets[static_cast<std::size_t>(level - 1)];
  BallTuning& t = R.T;
  t.BallBaseSpeed = p.BallBaseSpeed;
  t.BallBaseSpeed2 = p.BallBaseSpeed2;
  t.BallIncMin = p.BallIncMin;
  t.BallIncMax = p.BallIncMax;
  t.BallLateralIncMin = p.BallLateralIncMin;
  t.BallLateralIncMax = p.BallLateralIncMax;
  t.BallLateralFactor = p.BallLateralFactor;
  t.BallLateralDamping = p.BallLateralDamping;
  t.LateralScaleMax = p.LateralScaleMax;
  t.LateralScaleStart = std::max(1.4, t.LateralScaleAbsThreshold / t.BallBaseSpeed);
}

void _reset_game_positions(bool reset_scores) {
  const double mid = static_cast<double>(Config_BoardWidth / 2);
  M.Me.x = mid;
  M.Oponent.x = mid;
  if (reset_scores) {
    M.Me.score = 0;
    M.Oponent.score = 0;
  }
  M.ball.x = mid;
  M.ball.y = 1;
  M.ball.speed = 0.1;
  M.ball.direction = 1;
  M.ball.going = 0;
  M.ReadyToStart = 0;
  M.ServeTurnUsed = 0;
}

int Distance(double X1, double X2) { return (X2 - 4 < X1 && X1 < X2 + 4) ? 1 : 0; }

}  // namespace korvel
