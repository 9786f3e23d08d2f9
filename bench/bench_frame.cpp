// The frame loop as a player lives it, on the real SDL media: how regular the frames of a whole match
// against the computer are, and how long a key press takes to become the stroke's sound in the mixer.
#include <SDL.h>
#include <SDL_mixer.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "app/zentaro.h"
#include "audio/catalogue.h"
#include "audio/sound_mgr.h"
#include "bench_support.h"
#include "files/config_saver.h"
#include "files/settings.h"
#include "game/bot.h"
#include "game/crowd.h"
#include "game/history.h"
#include "game/rules.h"
#include "game/state.h"
#include "game/table_sounds.h"
#include "io/input.h"
#include "match/protocol.h"
#include "match/runner.h"
#include "net/transport.h"

using namespace korvel;

namespace {

constexpr double kFrameMs = 18.0;

int env_int(const char* name, int fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::atoi(v) : fallback;
}

// ---------------------------------------------------------------------------------------------------
// A whole match. A scripted player listens to nothing but reads the table: it walks toward the ball,
// strikes it when it is near (missing now and then) and serves when it is its turn; its keys go into
// SDL's queue between frames, where the pump finds them. Frames that carry a point's announcements or
// the verdict hold the loop on purpose for seconds; they are counted apart.

struct FrameRecord {
  double start = 0;            // HandleReceived begins
  double handlers = 0;         // the handlers' own time, in ms
  bool held = false;           // a point or the end of the match was played out in this frame
  bool key_down = false;       // the volume key was held in this frame
  bool after_release = false;  // within a second after it was let go, while its save is written
  uint64_t allocations = 0;
};

// A volume key held for a while in the middle of the match, as a player turns the music down. It is
// held for a count of frames, about 3 s of play: a point's announcements hold one frame for seconds, and
// a hold measured by the clock would mostly fall inside them, leaving few frames to measure.
struct KeyHold {
  media::Keycode key = 0;  // 0: none
  double from_ms = 5000;   // from the match's start
  int for_frames = 167;    // 3 s of 18 ms frames
  int frames_down = 0;
  double began = 0, released = 0;
  bool done = false;
};

struct MatchRun {
  std::mt19937 rng{12345};
  double miss_chance = 0.15;
  bool will_miss = false;
  double aim = 0;
  int last_going = -1;
  int last_points = 0;
  int last_active = 1;
  bool finished = false;
  bool left = false;
  int returns = 0;  // balls the player sent back (serves not counted)
  int me = 0, op = 0;
  double started = 0;
  KeyHold hold;
  std::vector<FrameRecord> frames;
};

MatchRun* g_run = nullptr;

void frame_begins() {
  FrameRecord f;
  f.start = bench::now_ms();
  f.allocations = bench::allocations();
  g_run->frames.push_back(f);
  HandleReceived();
}

void frame_handlers_end() {
  UpdateSounds();
  FrameRecord& f = g_run->frames.back();
  f.handlers = bench::now_ms() - f.start;
  f.allocations = bench::allocations() - f.allocations;
}

// The score as it stands before the match's end is decided (which puts it back to 0 : 0).
void server_step() {
  if (g_match.GameActive) {
    g_run->me = g_match.Me.score;
    g_run->op = g_match.Oponent.score;
  }
  HandleServer();
}

void tap(media::Keycode key) {
  bench::push_key(key);
  bench::push_key_up(key);
}

// Runs as the frame's special step, after the player's keys were read: what it presses arrives during
// this frame's waits, as a real key would.
// Presses, holds and lets go of the volume key at its times; marks the frames it touches.
void volume_key_script(MatchRun& p) {
  KeyHold& h = p.hold;
  if (!h.key) return;
  const double now = bench::now_ms();
  FrameRecord& f = p.frames.back();
  if (h.began == 0 && !h.done && now - p.started >= h.from_ms) {
    bench::hold_key(h.key, true);
    h.began = now;
  } else if (h.began != 0 && !h.done && ++h.frames_down >= h.for_frames) {
    bench::hold_key(h.key, false);
    h.done = true;
    h.released = now;
  }
  f.key_down = h.began != 0 && !h.done;
  f.after_release = h.done && now - h.released < 1000;
}

void scripted_player() {
  HandleSpecials();
  MatchRun& p = *g_run;
  volume_key_script(p);
  const int points = g_match.Me.score + g_match.Oponent.score;
  if (points != p.last_points || g_match.GameActive != p.last_active) p.frames.back().held = true;
  p.last_points = points;
  p.last_active = g_match.GameActive;

  if (!p.finished && g_match.GameActive == 0) p.finished = true;

  if (p.finished) {
    if (!p.left) tap(media::key::Escape);
    p.left = true;
    return;
  }
  const Ball& b = g_match.ball;
  if (b.going == 1 && p.last_going != 1) {
    p.will_miss = std::bernoulli_distribution(p.miss_chance)(p.rng);
    p.aim = std::uniform_real_distribution<double>(-2.5, 2.5)(p.rng);
  }
  if (p.last_going == 1 && b.going == 2) ++p.returns;
  p.last_going = b.going;
  if (b.going == 0 && g_match.ServeActive == 1) {
    tap(media::key::Up);
  } else if (b.going == 1) {
    const double dx = b.x - g_match.Me.x;
    const double to_go = dx - p.aim;
    if (std::fabs(to_go) >= 1) tap(to_go < 0 ? media::key::Left : media::key::Right);
    if (!p.will_miss && b.y < 6 && std::fabs(dx) < 4) tap(media::key::Up);
  }
}

// A whole match against the computer; with `hold_key`, that key is held for 3 s of it, 5 s in.
void frame_pacing(benchmark::State& state, media::Keycode hold_key) {
  bench::bring_up_game();
  // Saves go to a scratch folder while the match runs.
  bench::ScratchFolder scratch;
  const int level = env_int("KORVEL_BENCH_LEVEL", 5);
  const int points = env_int("KORVEL_BENCH_POINTS", 7);
  std::vector<double> periods, handlers, key_periods, after_periods;
  std::size_t frames = 0, held = 0;
  int returns = 0;
  std::string score;
  uint64_t allocs = 0;
  double seconds = 0;
  const ConfigSaveCounts saves_before = config_save_counts();
  for (auto _ : state) {
    MatchRun run;
    g_run = &run;
    run.frames.reserve(200000);
    run.hold.key = hold_key;
    // Room to step: the music from the top, the master volume from full.
    CFG.Config_MusicVolume = 10.0;
    CFG.Config_MasterVolume = 100;
    FRAME.HandleReceived = &frame_begins;
    FRAME.HandleServer = &server_step;
    FRAME.HandleSpecials = &scripted_player;
    FRAME.UpdateSounds = &frame_handlers_end;
    set_bot_difficulty(level);
    _apply_match_length(points, false);
    const double t0 = bench::now_ms();
    run.started = t0;
    StartVsBotGame();
    seconds += (bench::now_ms() - t0) / 1000.0;
    FRAME = default_frame_steps();
    g_run = nullptr;
    if (!run.finished) state.SkipWithError("the match did not reach its verdict");
    if (hold_key && !run.hold.done) state.SkipWithError("the match ended before the key was let go");

    frames += run.frames.size();
    returns += run.returns;
    score = std::to_string(run.me) + ":" + std::to_string(run.op);
    // The five longest frames that no announcement held, for a look at what they were.
    if (std::getenv("KORVEL_BENCH_VERBOSE")) {
      std::vector<std::size_t> idx;
      for (std::size_t i = 0; i + 1 < run.frames.size(); ++i)
        if (!run.frames[i].held) idx.push_back(i);
      std::sort(idx.begin(), idx.end(), [&](std::size_t a, std::size_t b) {
        return run.frames[a + 1].start - run.frames[a].start > run.frames[b + 1].start - run.frames[b].start;
      });
      for (std::size_t k = 0; k < std::min<std::size_t>(5, idx.size()); ++k) {
        const std::size_t i = idx[k];
        std::fprintf(stderr, "frame %zu of %zu: %.1f ms, handlers %.3f ms, held before: %d\n", i, run.frames.size(),
                     run.frames[i + 1].start - run.frames[i].start, run.frames[i].handlers,
                     i > 0 && run.frames[i - 1].held ? 1 : 0);
      }
    }
    for (std::size_t i = 0; i + 1 < run.frames.size(); ++i) {
      const FrameRecord& f = run.frames[i];
      if (f.held) {
        ++held;
        continue;
      }
      const double period = run.frames[i + 1].start - f.start;
      periods.push_back(period);
      if (f.key_down) key_periods.push_back(period);
      if (f.after_release) after_periods.push_back(period);
      handlers.push_back(f.handlers * 1000.0);
      allocs += f.allocations;
    }
  }
  finish_config_saves(std::chrono::seconds(10));
  const ConfigSaveCounts saves = config_save_counts();
  const double n = static_cast<double>(periods.size());
  state.counters["frames"] = static_cast<double>(frames);
  state.counters["held"] = static_cast<double>(held);
  state.counters["period_median_ms"] = bench::percentile(periods, 50);
  state.counters["period_p99_ms"] = bench::percentile(periods, 99);
  state.counters["period_max_ms"] = bench::percentile(periods, 100);
  state.counters["over_25ms"] =
      static_cast<double>(std::count_if(periods.begin(), periods.end(), [](double d) { return d > 25; }));
  state.counters["handlers_p99_us"] = bench::percentile(handlers, 99);
  state.counters["allocs_per_frame"] = n > 0 ? static_cast<double>(allocs) / n : 0;
  state.counters["match_s"] = seconds;
  state.counters["returns"] = returns;
  if (hold_key) {
    state.counters["key_frames"] = static_cast<double>(key_periods.size());
    state.counters["key_median_ms"] = bench::percentile(key_periods, 50);
    state.counters["key_p99_ms"] = bench::percentile(key_periods, 99);
    state.counters["key_max_ms"] = bench::percentile(key_periods, 100);
    state.counters["after_release_max_ms"] = bench::percentile(after_periods, 100);
    state.counters["saves_written"] = static_cast<double>(saves.written - saves_before.written);
  }
  state.SetLabel("level " + std::to_string(level) + ", " + std::to_string(points) + " points, won " + score +
                 (hold_key ? std::string(", ") + SDL_GetKeyName(hold_key) + " held 3 s" : std::string()) +
                 ", target 18..20 ms");
}

void BM_FramePacing_WholeMatch(benchmark::State& state) { frame_pacing(state, 0); }
void BM_FramePacing_WholeMatch_PageDownHeld(benchmark::State& state) { frame_pacing(state, media::key::PageDown); }
void BM_FramePacing_WholeMatch_EndHeld(benchmark::State& state) { frame_pacing(state, media::key::End); }

// ---------------------------------------------------------------------------------------------------
// Key to sound. The player serves again and again; each press goes into SDL's queue from SDL's timer
// thread at a random moment of the frame, the way the window system delivers keys. The time runs until
// the mixer has mixed the first buffer in which the stroke sounds (its post-mix callback sees the
// stroke's channel playing). Target: one frame plus one mixer buffer.

std::atomic<bool> g_armed{false};
std::atomic<double> g_pushed_at{0};
std::atomic<double> g_heard_at{0};
int g_hit_channel = -1;

void after_mix(void*, Uint8*, int) {
  if (g_armed.load() && Mix_Playing(g_hit_channel)) {
    g_heard_at.store(bench::now_ms());
    g_armed.store(false);
  }
}

Uint32 press_up(Uint32, void*) {
  g_pushed_at.store(bench::now_ms());
  g_heard_at.store(0);
  g_armed.store(true);
  bench::push_key(media::key::Up);
  bench::push_key_up(media::key::Up);
  return 0;
}

struct LatencyRun {
  int wanted = 0;
  std::vector<double> samples;
  std::mt19937 rng{777};
  bool pending = false;
  int lost = 0;
};
LatencyRun* g_lat = nullptr;

void serve_again() {
  StopSound(SFX_Ballsound);
  g_match.ball = Ball{};
  g_match.GameActive = 1;
  g_match.ServeActive = 1;
}

void latency_script() {
  HandleSpecials();
  LatencyRun& r = *g_lat;
  if (r.pending) {
    const double heard = g_heard_at.load();
    if (heard == 0) {
      if (bench::now_ms() - g_pushed_at.load() > 1000) {  // never heard: count it and go on
        ++r.lost;
        g_armed.store(false);
        r.pending = false;
      }
      return;
    }
    r.samples.push_back(heard - g_pushed_at.load());
    r.pending = false;
  }
  if (Mix_Playing(g_hit_channel)) return;  // the last stroke still sounds: wait for silence
  if (static_cast<int>(r.samples.size()) >= r.wanted) {
    g_match.ExitToMenu = true;
    return;
  }
  serve_again();
  r.pending = true;
  // Anywhere within the next two frames.
  SDL_AddTimer(std::uniform_int_distribution<Uint32>(1, 36)(r.rng), press_up, nullptr);
}

void BM_KeyToSound(benchmark::State& state) {
  bench::bring_up_game();
  const SoundMgr::Entry* hit = SND.entry(SFX_Hit_Me);
  if (!hit || !hit->reserved) {
    state.SkipWithError("the stroke sound has no channel (mixer closed?)");
    return;
  }
  g_hit_channel = *hit->reserved;
  int freq = 0, channels = 0;
  Uint16 format = 0;
  Mix_QuerySpec(&freq, &format, &channels);
  const double buffer_ms = 512.0 * 1000.0 / freq;

  LatencyRun run;
  run.wanted = env_int("KORVEL_BENCH_STROKES", 150);
  for (auto _ : state) {
    g_lat = &run;
    Mix_SetPostMix(after_mix, nullptr);
    set_bot_difficulty(3);
    g_match.VsBot = 1;
    _reset_game_positions(true);
    FRAME.HandleSpecials = &latency_script;
    GameLoop();
    FRAME = default_frame_steps();
    Mix_SetPostMix(nullptr, nullptr);
    StopSound(-1);
    g_lat = nullptr;
  }
  state.counters["strokes"] = static_cast<double>(run.samples.size());
  state.counters["unheard"] = run.lost;
  state.counters["median_ms"] = bench::percentile(run.samples, 50);
  state.counters["p99_ms"] = bench::percentile(run.samples, 99);
  state.counters["max_ms"] = bench::percentile(run.samples, 100);
  state.counters["target_ms"] = kFrameMs + buffer_ms;
  state.SetLabel("target: one frame + one " + std::to_string(static_cast<int>(buffer_ms * 10) / 10.0).substr(0, 4) +
                 " ms buffer");
}

}  // namespace

BENCHMARK(BM_FramePacing_WholeMatch)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_FramePacing_WholeMatch_PageDownHeld)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_FramePacing_WholeMatch_EndHeld)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_KeyToSound)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
