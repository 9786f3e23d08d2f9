/*
 * Moves the computer's paddle and strikes its serve. Choosing a level copies one table row into
 * g_run, and the other functions read their settings from there. bot_move aims at the ball from
 * time to time and steps toward the stored target in the frames between. bot_serve is called again
 * and again during the serve turn: one call starts a wait, a later one serves. The timers, the
 * target and the sound counters live in g_match between calls.
 */
#include "game/bot.h"

#include <algorithm>
#include <cmath>

#include "audio/catalogue.h"
#include "audio/music.h"
#include "audio/sound_mgr.h"
#include "game/ball.h"
#include "game/crowd.h"
#include "game/match_records.h"
#include "game/random.h"
#include "game/state.h"
#include "io/input.h"
#include "platform/media.h"

namespace korvel {

namespace {

struct BotLevel {
  // Times are in milliseconds. react_min_cap is a lower bound: the delay between aims never falls
  // below it.
  uint32_t react_delay, react_min_cap;
  double max_step, error_chance, offset_range;
  uint32_t serve_min, serve_max;
  double hit_threshold;
};

constexpr BotLevel kBotLevels[5] = {
    {550, 230, 0.5, 0.35, 3.0, 900, 1400, 2.0}, {480, 230, 0.6, 0.28, 2.6, 800, 1200, 4.0},
    {340, 230, 0.95, 0.2, 1.8, 750, 1150, 4.0}, {330, 220, 0.95, 0.2, 1.8, 750, 1150, 4.5},
    {320, 210, 1.0, 0.15, 1.8, 750, 1150, 4.5},
};

// A ball slower than the base speed counts as 1, so it never makes the computer slower than its
// level.
double speed_ratio() { return std::clamp(g_match.ball.speed / g_run.T.BallBaseSpeed, 1.0, 3.0); }

}  // namespace

// The clamp comes before the index into the five rows: 0 picks the first row, 99 the last.
void set_bot_difficulty(long long level) {
  g_run.BotDifficulty = static_cast<int>(std::clamp<long long>(level, 1, 5));
  const BotLevel& l = kBotLevels[g_run.BotDifficulty - 1];
  g_run.BotReactDelayMs = l.react_delay;
  g_run.BotReactMinCapMs = l.react_min_cap;
  g_run.BotMaxStep = l.max_step;
  g_run.BotErrorChance = l.error_chance;
  g_run.BotOffsetRange = l.offset_range;
  g_run.BotServeDelay = {l.serve_min, l.serve_max};
  g_run.BotHitThreshold = l.hit_threshold;
  apply_ball_preset(g_run.BotDifficulty);
}

int bot_react_ms() {
  // Level 5 against a ball at twice the base speed: 320 / 1.3 gives 246 ms, which is above its
  // floor of 210.
  const double q = g_run.BotReactDelayMs / std::min(speed_ratio(), 1.3);
  return std::max(static_cast<int>(g_run.BotReactMinCapMs), static_cast<int>(q));
}

double bot_step_length() { return g_run.BotMaxStep * std::min(1.0 + 0.5 * (speed_ratio() - 1.0), 1.4); }

void bot_move() {
  const uint32_t now = media::get().ticks();
  const int react = bot_react_ms();
  const double step = bot_step_length();

  // It aims at where the ball is now, not where it will arrive.
  if (static_cast<int64_t>(now) - static_cast<int64_t>(g_match.BotLastReactTick) >= react) {
    const double err = rand_real(-g_run.BotOffsetRange, g_run.BotOffsetRange);
    // The error can carry the aim off the table: ball at 28.5 plus 1.8 gives 30.3, held to 29.
    g_match.BotTargetX = std::clamp(g_match.ball.x + err, 1.0, 29.0);
    g_match.BotLastReactTick = now;
  }

  int wanted = 0;
  if (g_match.BotTargetX < g_match.Oponent.x - 0.05)
    wanted = -1;
  else if (g_match.BotTargetX > g_match.Oponent.x + 0.05)
    wanted = +1;

  // Drawn anew in each frame and after the aim was refreshed, so a hesitation costs one step but
  // not the new target.
  if (rand_unit() < g_run.BotErrorChance) return;  // hesitation

  const double before = g_match.Oponent.x;
  if (wanted == 1 && g_match.Oponent.x < 29)
    g_match.Oponent.x = std::min(29.0, g_match.Oponent.x + step);
  else if (wanted == -1 && g_match.Oponent.x > 1)
    g_match.Oponent.x = std::max(1.0, g_match.Oponent.x - step);

  // Its target never lies beyond a border and it stops within 0.05 of it, so it never pushes against
  // one: its paddle has no border sound.
  g_match._bot_step_accum += std::fabs(g_match.Oponent.x - before);
  // One step sound for each whole unit travelled. Subtracting 1 instead of clearing keeps the
  // remainder: steps of 0.7 reach 1.4, sound, and leave 0.4.
  if (g_match._bot_step_accum >= 1.0 && now - g_match._bot_last_step_ms >= g_run.BotStepMinIntervalMs) {
    PlaySound(SFX_OpMove);  // the positional step places it every frame
    g_match._bot_last_step_ms = now;
    g_match._bot_step_accum -= 1.0;
  }
}

void bot_serve() {
  const uint32_t now = media::get().ticks();
  // Zero means that no wait is running; the first call of a turn notes the time and draws the
  // delay once.
  if (g_match.BotServeCooldown == 0) {
    g_match.BotServeCooldown = now;
    g_match._botServeRand = static_cast<uint32_t>(
        rand_int(static_cast<int>(g_run.BotServeDelay[0]), static_cast<int>(g_run.BotServeDelay[1])));
  }
  if (now - g_match.BotServeCooldown <= g_match._botServeRand) return;

  play_at_opponent(SFX_Hit_Op);
  start_rolling_sound();
  Ball& b = g_match.ball;
  // The side changes with every 200 ms of the clock: 0 to 199 gives 1, 200 to 399 gives 2.
  b.direction = (now / 200) % 2 == 0 ? 1 : 2;  // never straight
  b.speed = g_run.T.BallBaseSpeed + g_run.T.BallBaseSpeed * g_run.T.ServeSpeedBoostFactor;
  b.speed2 = g_run.T.BallBaseSpeed2;
  b.x = g_match.Oponent.x;
  b.y = Config_BoardDepth;
  b.going = 1;
  // Must follow the speed assignment, because it reads the speed from g_match.ball.
  records_note_serve();
  CrowdControl("chant");
  g_match.BotServeCooldown = 0;
}

}  // namespace korvel
