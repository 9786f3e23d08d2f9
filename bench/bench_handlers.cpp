// What the frame's handlers cost by themselves, on the real SDL media with every sound loaded, in the
// middle of a rally against the computer: the ball flying, the computer's paddle following it, the
// positional sounds placed. The frame lasts 18 ms; the handlers should take well under 1 % of it.
#include <benchmark/benchmark.h>

#include "app/zentaro.h"
#include "audio/catalogue.h"
#include "audio/sound_mgr.h"
#include "bench_support.h"
#include "game/ball.h"
#include "game/bot.h"
#include "game/crowd.h"
#include "game/paddle.h"
#include "game/state.h"
#include "game/table_sounds.h"
#include "io/input.h"
#include "match/protocol.h"
#include "match/runner.h"
#include "net/transport.h"

using namespace korvel;

namespace {

constexpr double kFrameUs = 18000.0;

// A rally in full flow: the ball on its way to the computer, sounding, the crowd chanting.
void start_rally() {
  bench::bring_up_game();
  set_bot_difficulty(3);
  g_match.VsBot = 1;
  _reset_game_positions(true);
  g_match.GameActive = 1;
  g_match.ServeActive = 0;
  CrowdControl("start");
  CrowdControl("chant");
  g_match.ball = Ball{12.0, 4.0, 0.12, 0.08, 2, 2};
  start_rolling_sound();
}

// Keeps the ball between the ends, so no point (and its seconds of announcements) ever starts.
void keep_in_play() {
  Ball& b = g_match.ball;
  if (b.y > 16 || b.y < 4) {
    b.y = 4;
    b.going = 2;
  }
}

void finish(benchmark::State& state, double t0, uint64_t allocs0) {
  const double us = (bench::now_ms() - t0) * 1000.0 / static_cast<double>(state.iterations());
  state.counters["us_per_frame"] = us;
  state.counters["budget_pct"] = us / kFrameUs * 100.0;
  state.counters["allocs_per_frame"] =
      static_cast<double>(bench::allocations() - allocs0) / static_cast<double>(state.iterations());
  StopSound(-1);
}

void BM_HandleBall(benchmark::State& state) {
  start_rally();
  const uint64_t a0 = bench::allocations();
  const double t0 = bench::now_ms();
  for (auto _ : state) {
    HandleBall();
    keep_in_play();
  }
  finish(state, t0, a0);
}

void BM_HandleInput_Computer(benchmark::State& state) {
  start_rally();
  const uint64_t a0 = bench::allocations();
  const double t0 = bench::now_ms();
  for (auto _ : state) {
    HandleInput();  // drains SDL's queue, reads the keys, and moves the computer's paddle
    g_match.ball.x = g_match.ball.x > 25 ? 5 : g_match.ball.x + 0.1;  // a moving target keeps the paddle stepping
  }
  finish(state, t0, a0);
}

void BM_UpdateSounds(benchmark::State& state) {
  start_rally();
  const uint64_t a0 = bench::allocations();
  const double t0 = bench::now_ms();
  for (auto _ : state) {
    UpdateSounds();
    g_match.ball.x = g_match.ball.x > 25 ? 5 : g_match.ball.x + 0.1;
  }
  finish(state, t0, a0);
}

// Every step of a frame but its waits, as the loop runs them.
void BM_FrameHandlers(benchmark::State& state) {
  start_rally();
  FRAME = default_frame_steps();
  const uint64_t a0 = bench::allocations();
  const double t0 = bench::now_ms();
  for (auto _ : state) {
    RunFrameSteps();
    keep_in_play();
  }
  finish(state, t0, a0);
}

}  // namespace

BENCHMARK(BM_HandleBall)->Unit(benchmark::kMicrosecond)->MinTime(0.5);
BENCHMARK(BM_HandleInput_Computer)->Unit(benchmark::kMicrosecond)->MinTime(0.5);
BENCHMARK(BM_UpdateSounds)->Unit(benchmark::kMicrosecond)->MinTime(0.5);
BENCHMARK(BM_FrameHandlers)->Unit(benchmark::kMicrosecond)->MinTime(0.5);
