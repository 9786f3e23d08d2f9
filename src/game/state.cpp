/*
 * Holds the g_match and g_run that the game core shares, and puts them, or chosen parts of them,
 * back to set values.
 */
#include "game/state.h"

#include <algorithm>

#include "net/transport.h"

namespace korvel {

MatchState g_match;
RunState g_run;

void reset_match_state() { g_match = MatchState{}; }

void wipe_match_for_start() {
  // Copies just the TableState part, so a fresh MatchState can replace everything and the table be
  // laid back over it.
  const TableState table = g_match;
  const bool exit_to_menu = g_match.ExitToMenu;
  const uint32_t start_timer = g_match.GameStartTimer;
  std::optional<std::string> voice = std::move(g_match.VoiceHNDL);
  g_match = MatchState{};
  static_cast<TableState&>(g_match) = table;
  g_match.ExitToMenu = exit_to_menu;
  g_match.GameStartTimer = start_timer;
  g_match.VoiceHNDL = std::move(voice);
}
void reset_run_state() { g_run = RunState{}; }

void apply_ball_preset(int level) {
  level = std::clamp(level, 1, 5);
  const BallPreset& p = kBallPresets[static_cast<std::size_t>(level - 1)];
  BallTuning& t = g_run.T;
  t.BallBaseSpeed = p.BallBaseSpeed;
  t.BallBaseSpeed2 = p.BallBaseSpeed2;
  t.BallIncMin = p.BallIncMin;
  t.BallIncMax = p.BallIncMax;
  t.BallLateralIncMin = p.BallLateralIncMin;
  t.BallLateralIncMax = p.BallLateralIncMax;
  t.BallLateralFactor = p.BallLateralFactor;
  t.BallLateralDamping = p.BallLateralDamping;
  t.LateralScaleMax = p.LateralScaleMax;
  // Derived from the base speed, never below 1.4: level 2 gives 0.115 / 0.05 = 2.3, level 4 gives
  // about 0.77 and so takes 1.4.
  t.LateralScaleStart = std::max(1.4, t.LateralScaleAbsThreshold / t.BallBaseSpeed);
}

// Paddles and ball go to the middle, 15. GameActive and ServeActive are left to the caller.
void _reset_game_positions(bool reset_scores) {
  const double mid = static_cast<double>(Config_BoardWidth / 2);
  g_match.Me.x = mid;
  g_match.Oponent.x = mid;
  if (reset_scores) {
    g_match.Me.score = 0;
    g_match.Oponent.score = 0;
  }
  g_match.ball.x = mid;
  g_match.ball.y = 1;
  g_match.ball.speed = 0.1;
  g_match.ball.direction = 1;
  g_match.ball.going = 0;
  g_match.ReadyToStart = 0;
  g_match.ServeTurnUsed = 0;
}

// Both bounds are strict: with X2 at 15, 11.5 gives 1 and 11 gives 0.
int Distance(double X1, double X2) { return (X2 - 4 < X1 && X1 < X2 + 4) ? 1 : 0; }

}  // namespace korvel
