// The state of the game core, grouped by how long it lives.
//
//   g_match (MatchState): the table and the match in progress. ClearGame wipes the table part when a
//                         match is left; the rest is rewritten as matches start and points are played.
//   g_run (RunState):     lives for the whole run: levels, the ball presets in force, the computer's
//                         tuning, the command line's automatic-start record, the version.
//
// Each subsystem keeps its own structs beside its code (settings in files/, the session in net/ ...).
// reset_all_state() (app/all_state.h) puts every one of them back to its start-up values: tests start
// clean with one call.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "files/settings.h"

namespace korvel {

struct Ball {
  double x = 0.0;
  double y = 0.0;
  double speed = 0.0;   // along the table, units per frame; `going` gives the sense
  double speed2 = 0.0;  // across the table; `direction` gives the sense
  int direction = 0;    // 1 left (smaller x), 2 right, 3 straight, 0 none
  int going = 0;        // 0 waiting for a serve, 1 toward the local player, 2 away
};

struct Player {
  double x = 0.0;
  int score = 0;
};

inline constexpr int Config_BoardWidth = 30;
inline constexpr int Config_BoardDepth = 20;

// The ball's tuning. Those a difficulty preset replaces are marked; the rest never change.
struct BallTuning {
  double BallBaseSpeed = 0.05;        // preset
  double BallBaseSpeed2 = 0.01;       // preset
  double BallIncMin = 0.004;          // preset
  double BallIncMax = 0.04;           // preset
  double BallLateralIncMin = 0.0008;  // preset
  double BallLateralIncMax = 0.002;   // preset
  double BallIncMinFactor = 0.08;
  double BallLateralIncMinFactor = 0.08;
  double ServeSpeedBoostFactor = 0.2;
  double BallLateralFactor = 0.03;  // preset
  double BallMinLateral = 0.03;
  double BallMaxLateral = 0.25;
  double BallLateralDamping = 0.99;  // preset
  double BallLateralWallAttenuation = 0.85;
  int LateralScaleWithSpeed = 1;
  double LateralScaleStart = 2.3;  // preset
  double LateralScaleMax = 2.8;    // preset
  double LateralScaleAbsThreshold = 0.115;
  int Config_GoalSounds = 8;
  int KeyRepeatInitialDelayTicks = 4;
  int KeyRepeatIntervalTicks = 3;
};

// One row of the difficulty presets; LateralScaleStart is derived from BallBaseSpeed.
struct BallPreset {
  double BallBaseSpeed, BallBaseSpeed2, BallIncMin, BallIncMax, BallLateralIncMin, BallLateralIncMax, BallLateralFactor,
      BallLateralDamping, LateralScaleMax;
};
inline constexpr std::array<BallPreset, 5> kBallPresets{{
    {0.03, 0.006, 0.0024, 0.006, 0.00048, 0.0012, 0.03, 0.99, 2.8},
    {0.05, 0.008, 0.004, 0.01, 0.0008, 0.002, 0.03, 0.99, 2.8},
    {0.1, 0.02, 0.008, 0.015, 0.0016, 0.003, 0.024, 0.985, 2.8},
    {0.15, 0.03, 0.006, 0.012, 0.003, 0.005, 0.03, 0.985, 2.8},
    {0.2, 0.04, 0.004, 0.01, 0.0035, 0.005, 0.035, 0.985, 2.8},
}};

// Sets every preset value of level 1..5 (clamped) together.
void apply_ball_preset(int level);

// The automatic-start record filled from the command line.
struct AutoStart {
  std::optional<std::string> mode;  // "host" or "client"
  std::optional<std::string> port;
  std::optional<std::string> ip;
  int gamemode = 2;
  std::optional<int> char_;  // `char`, read by nothing
  std::optional<int> end_ms;
};

// The table: wiped whole by ClearGame when a match is left (the ball, the paddles, the scores, the
// match's flags, the crowd's chant), so the next match starts from nothing of this one.
struct TableState {
  Ball ball;
  Player Me;
  Player Oponent;

  int GameActive = 0;
  int paused = 0;
  int ServeActive = 0;
  int ServeTurnUsed = 0;
  int VsBot = 0;
  int ReadyToStart = 0;
  uint32_t BotServeCooldown = 0;  // the computer's serve turn: when its delay is over
  uint32_t EndWaitTick = 0;       // the guest's request for the verdict: when it went out (0: none)
  int ResetScoresHeld = 0;        // the host chose "Reset scores" while a point could be on its way to it

  // The crowd's chant: back to its start, so the next match's first serve starts it.
  int Crowd_ChantVol = 10;
  int crowd_going = 0;

  // The match's figures for the records (game/match_records.h), begun afresh by the first serve at 0 : 0:
  // returns in the rally being played, the longest rally, the fastest ball (units per frame).
  int rally_returns = 0;
  int longest_rally = 0;
  double fastest_ball = 0.0;
};

// The table and what the match carries from frame to frame beside it. Put back whole only by
// reset_match_state (tests); the rest is rewritten as matches start and points are played.
struct MatchState : TableState {
  bool ExitToMenu = false;
  uint32_t GameStartTimer = 0;

  // The computer opponent while it plays.
  uint32_t BotLastReactTick = 0;
  double BotTargetX = 10.0;
  double _bot_step_accum = 0.0;
  int _bot_border_latch = 0;
  uint32_t _bot_last_step_ms = 0;
  uint32_t _bot_last_border_ms = 0;
  uint32_t _botServeRand = 0;

  // Input carried from frame to frame.
  int _key_repeat_dir = 0;
  int _key_repeat_tick = 0;
  int _s_latch = 0;
  int MouseDelta = 0;
  int MouseTick = 0;
  std::map<std::string, int> MouseButtonsPressed;

  // The announcer's voice in play.
  std::optional<std::string> VoiceHNDL;
};

struct RunState {
  int Config_PointsToWin = 11;
  int GameMode = 0;
  int BotDifficulty = 2;
  int NetDifficulty = 2;

  BallTuning T;

  // The computer opponent's tuning; a level is always applied before a match against it.
  uint32_t BotReactDelayMs = 250;
  uint32_t BotReactMinCapMs = 230;
  double BotMaxStep = 1.0;
  double BotErrorChance = 0.05;
  double BotOffsetRange = 1.0;
  std::array<uint32_t, 2> BotServeDelay{600, 1000};
  double BotHitThreshold = 4.0;
  uint32_t BotStepMinIntervalMs = 50;
  uint32_t BotBorderMinIntervalMs = 160;

  AutoStart AUTO;
  std::string Version = game_version();
};

extern MatchState g_match;
extern RunState g_run;

void reset_match_state();
// A match starts from nothing of the last one: what the match carries from frame to frame beside the
// table (the computer's timers and accumulators, key repeat, the mouse, the score key's latch) goes back
// to its start values. The table is the start's own to set (ClearGame wiped it when the last match was
// left); whether the game is leaving the loop, the start countdown and the announcer's voice stay.
void wipe_match_for_start();
void reset_run_state();

void _reset_game_positions(bool reset_scores = false);
int Distance(double X1, double X2);

}  // namespace korvel
