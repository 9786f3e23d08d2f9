#include "game/bot.h"

#include <algorithm>
#include <cmath>

#include "audio/catalogue.h"
#include "audio/music.h"
#include "audio/sound_mgr.h"
#include "game/ball.h"
#include "game/crowd.h"
#include "game/random.h"
#include "game/state.h"
#include "io/input.h"
#include "platform/media.h"

namespace korvel {

namespace {

struct BotLevel {
  uint32_t react_delay, react_min_cap;
  double max_step, error_chance, offset_range;
  uint32_t serve_min, serve_max;
  double hit_threshold;
};

constexpr BotLevel kBotLevels[5] = {
    {550, 230, 0.5, 0.35, 3.0, 900, 1400, 2.0},   {480, 230, 0.6, 0.28, 2.6, 800, 1200, 4.0},
    {340, 230, 0.95, 0.2, 1.8, 750, 1150, 4.0},   {330, 220, 0.95, 0.2, 1.8, 750, 1150, 4.5},
    {320, 210, 1.0, 0.15, 1.8, 750, 1150, 4.5},
};

double speed_ratio() { return std::clamp(M.ball.speed / R.T.BallBaseSpeed, 1.0, 3.0); }

}  // namespace

void set_bot_difficulty(long long level) {
  R.BotDifficulty = static_cast<int>(std::clamp<long long>(level, 1, 5));
  const BotLevel& l = kBotLevels[R.BotDifficulty - 1];
  R.BotReactDelayMs = l.react_delay;
  R.BotReactMinCapMs = l.react_min_cap;
  R.BotMaxStep = l.max_step;
  R.BotErrorChance = l.error_chance;
  R.BotOffsetRange = l.offset_range;
  R.BotServeDelay = {l.serve_min, l.serve_max};
  R.BotHitThreshold = l.hit_threshold;
  apply_ball_preset(R.BotDifficulty);
}

int bot_react_ms() {
  const double q = R.BotReactDelayMs / std::min(speed_ratio(), 1.3);
  return std::max(static_cast<int>(R.BotReactMinCapMs), static_cast<int>(q));
}

double bot_step_length() { return R.BotMaxStep * std::min(1.0 + 0.5 * (speed_ratio() - 1.0), 1.4); }

void bot_move() {
  const uint32_t now = media::get().ticks();
  const int react = bot_react_ms();
  const double step = bot_step_length();

  // It aims at where the ball is now, not where it will arrive.
  if (static_cast<int64_t>(now) - static_cast<int64_t>(M.BotLastReactTick) >= react) {
    const double err = rand_real(-R.BotOffsetRange, R.BotOffsetRange);
    M.BotTargetX = std::clamp(M.ball.x + err, 1.0, 29.0);
    M.BotLastReactTick = now;
  }

  int wanted = 0;
  if (M.BotTargetX < M.Oponent.x - 0.05) wanted = -1;
  else if (M.BotTargetX > M.Oponent.x + 0.05) wanted = +1;

  if (rand_unit() < R.BotErrorChance) return;  // hesitation

  const double before = M.Oponent.x;
  if (wanted == 1 && M.Oponent.x < 29) M.Oponent.x = std::min(29.0, M.Oponent.x + step);
  else if (wanted == -1 && M.Oponent.x > 1) M.Oponent.x = std::max(1.0, M.Oponent.x - step);

  // Its target never lies beyond a border and it stops within 0.05 of it, so it never pushes against
  // one: its paddle has no border sound.
  M._bot_step_accum += std::fabs(M.Oponent.x - before);
  if (M._bot_step_accum >= 1.0 && now - M._bot_last_step_ms >= R.BotStepMinIntervalMs) {
    try {
      PlaySound(SFX_OpMove);  // the positional step places it every frame
    } catch (const std::exception&) {
    }
    M._bot_last_step_ms = now;
    M._bot_step_accum -= 1.0;
  }
}

void bot_serve() {
  const uint32_t now = media::get().ticks();
  if (M.BotServeCooldown == 0) {
    M.BotServeCooldown = now;
    M._botServeRand = static_cast<uint32_t>(
        rand_int(static_cast<int>(R.BotServeDelay[0]), static_cast<int>(R.BotServeDelay[1])));
  }
  if (now - M.BotServeCooldown <= M._botServeRand) return;

  play_at_opponent(SFX_Hit_Op);
  start_rolling_sound();
  Ball& b = M.ball;
  b.direction = (now / 200) % 2 == 0 ? 1 : 2;  // never straight
  b.speed = R.T.BallBaseSpeed + R.T.BallBaseSpeed * R.T.ServeSpeedBoostFactor;
  b.speed2 = R.T.BallBaseSpeed2;
  b.x = M.Oponent.x;
  b.y = Config_BoardDepth;
  b.going = 1;
  CrowdControl("chant");
  M.BotServeCooldown = 0;
}

}  // namespace korvel
