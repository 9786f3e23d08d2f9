/*
 * Gives the benchmarks a running game, scripted keys, a clock, a scratch folder, an allocation
 * count and percentiles. The game is brought up once per process and shared by the benchmarks that
 * follow, so each later call puts only the match state and the frame steps back. Keys enter
 * through SDL's event queue, so the game's own input code reads them. Allocations are counted by
 * replacing the global operator new, and callers subtract two readings to get the cost of a
 * stretch of code.
 */
#include "bench_support.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <random>

#include "app/zentaro.h"
#include "audio/catalogue.h"
#include "audio/mixer.h"
#include "files/assets.h"
#include "files/lang.h"
#include "game/state.h"
#include "match/runner.h"
#include "platform/media.h"
#include "speech/speech.h"

namespace {

// One total for all threads. Relaxed order is enough because no other data is published through
// it. Memory that C code takes straight from malloc is not counted.
std::atomic<uint64_t> g_allocations{0};

}  // namespace

// Counting every allocation of this binary lets a benchmark prove that a path allocates nothing.
void* operator new(std::size_t n) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  // malloc(0) may return null, which would be mistaken for running out of memory, so an empty
  // request takes one byte.
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
// Forwards to the single form, so an array counts once.
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace korvel {

namespace fs = std::filesystem;

namespace bench {

const std::string& assets_dir() {
  static const std::string dir = [] {
    const char* env = std::getenv("KORVEL_BENCH_ASSETS");
    return std::string(env && *env ? env : KORVEL_BENCH_DEFAULT_ASSETS);
  }();
  return dir;
}

bool have_assets() {
  std::error_code ec;
  return fs::exists(fs::path(assets_dir()) / "Sounds" / "Pong" / "Hit.wav", ec) &&
         fs::exists(fs::path(assets_dir()) / "lang" / "en.lng", ec);
}

void bring_up_game() {
  static bool up = false;
  if (up) {
    reset_match_state();
    FRAME = default_frame_steps();
    return;
  }
  if (have_assets()) {
    ROOT = assets_dir();
  } else {
    std::fprintf(stderr, "bench: no game data in %s; every sound is a silent placeholder\n", assets_dir().c_str());
    ROOT = fs::temp_directory_path().string();
  }
  std::string err;
  if (!media::get().init(err)) {
    std::fprintf(stderr, "bench: SDL did not start: %s\n", err.c_str());
    std::exit(1);
  }
  audio_startup();
  _open_window();
  if (have_assets()) {
    ReadLang("en");
  } else {
    L_Text[18] = "You";
    L_Text[19] = "Computer";
  }
  LoadSounds();
  up = true;
}

double now_ms() {
  using namespace std::chrono;
  // A steady clock, so a change of the system time cannot bend a measured span. Only differences
  // mean anything.
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

namespace {

// The game's key codes are SDL's own numbers (the driver proves it), so they go into SDL's queue as they are.
void push(Uint32 type, media::Keycode key) {
  SDL_Event ev{};
  ev.type = type;
  ev.key.type = type;
  ev.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  ev.key.keysym.sym = key;
  ev.key.keysym.scancode = SDL_GetScancodeFromKey(key);
  ev.key.timestamp = SDL_GetTicks();
  SDL_PushEvent(&ev);
}

}  // namespace

void push_key(media::Keycode key) { push(SDL_KEYDOWN, key); }
void push_key_up(media::Keycode key) { push(SDL_KEYUP, key); }

// Pushing an event leaves SDL's keyboard state as it was, so a held key needs both: the array
// entry for code that polls, the event for code that reads the queue.
void hold_key(media::Keycode key, bool down) {
  int n = 0;
  // The array SDL keeps and the game reads through SDL_GetKeyboardState; writable memory behind a
  // read-only view.
  auto* state = const_cast<Uint8*>(SDL_GetKeyboardState(&n));
  const SDL_Scancode sc = SDL_GetScancodeFromKey(key);
  if (state && sc > 0 && sc < n) state[sc] = down ? 1 : 0;
  push(down ? SDL_KEYDOWN : SDL_KEYUP, key);
}

ScratchFolder::ScratchFolder() {
  std::error_code ec;
  fs::path dir = fs::temp_directory_path() / ("korvel-bench-" + std::to_string(std::random_device{}()));
  fs::create_directories(dir, ec);
  old_ = fs::current_path(ec).string();
  fs::current_path(dir, ec);
  dir_ = dir.string();
}

ScratchFolder::~ScratchFolder() {
  std::error_code ec;
  // Leaves the folder before deleting it, since some systems refuse to remove the current
  // directory.
  fs::current_path(old_, ec);
  fs::remove_all(dir_, ec);
}

uint64_t allocations() { return g_allocations.load(std::memory_order_relaxed); }

// Nearest rank: the result is a value from the sample, never an interpolation. Sorting works on a
// copy, so the caller's order stays.
double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const double rank = std::clamp(p / 100.0 * static_cast<double>(v.size()), 1.0, static_cast<double>(v.size()));
  // Rounds the rank up, then makes it an index: 150 values at p 99 give 148.5, rank 149, index
  // 148.
  return v[static_cast<std::size_t>(rank + 0.999999) - 1];
}

}  // namespace bench

}  // namespace korvel
