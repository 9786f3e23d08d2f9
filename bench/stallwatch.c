/* Preloaded into the real game by the soak: watches how long the game goes between two of its waits.
 *
 * Every loop of the game (frames, menus, dialogs, the waits inside announcements) pumps events and
 * sleeps 1 ms at a time through SDL_Delay, so the time from the end of one SDL_Delay to the start of the
 * next is the time the game spent working without pumping: a few microseconds normally. A long one is a
 * frame (or a menu pass) that stalled, whatever stalled it; the pauses the game means to make keep
 * pumping and never show here.
 *
 * Every two seconds (and at exit) the file named by KORVEL_STALL_LOG is rewritten with:
 *   delays N
 *   max_gap_ms X at T
 *   over_50ms N
 *   over_100ms N
 *   gap_ms X at T              (one line per gap over 100 ms, the first 1000)
 * where T is the end of the gap in seconds of the monotonic clock (Python's time.monotonic()).
 */
#define _GNU_SOURCE
#include <SDL.h>
#include <dlfcn.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static void (*real_delay)(Uint32);
static double last_return_s, max_gap_ms, max_gap_at, last_dump_s;
static unsigned long long delays, over50, over100;
static double gaps[1000][2];
static int ngaps;
static pthread_t game_thread;

static double now_s(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (double)ts.tv_sec + (double)ts.tv_nsec / 1e9;
}

static void dump(void) {
  const char* path = getenv("KORVEL_STALL_LOG");
  if (!path || !*path) return;
  char tmp[4096];
  snprintf(tmp, sizeof tmp, "%s.tmp", path);
  FILE* f = fopen(tmp, "w");
  if (!f) return;
  fprintf(f, "delays %llu\nmax_gap_ms %.1f at %.3f\nover_50ms %llu\nover_100ms %llu\n", delays, max_gap_ms,
          max_gap_at, over50, over100);
  for (int i = 0; i < ngaps; ++i) fprintf(f, "gap_ms %.1f at %.3f\n", gaps[i][0], gaps[i][1]);
  fclose(f);
  rename(tmp, path);
}

__attribute__((destructor)) static void at_exit(void) {
  if (delays) dump(); /* only a process that waited has anything to say */
}

void SDL_Delay(Uint32 ms) {
  if (!real_delay) {
    real_delay = (void (*)(Uint32))dlsym(RTLD_NEXT, "SDL_Delay");
    game_thread = pthread_self();
  }
  if (!pthread_equal(pthread_self(), game_thread)) {  /* only the game's own loops count */
    real_delay(ms);
    return;
  }
  const double t = now_s();
  if (last_return_s > 0) {
    const double gap = (t - last_return_s) * 1000.0;
    if (gap > max_gap_ms) {
      max_gap_ms = gap;
      max_gap_at = t;
    }
    if (gap > 50) ++over50;
    if (gap > 100) {
      ++over100;
      if (ngaps < 1000) {
        gaps[ngaps][0] = gap;
        gaps[ngaps][1] = t;
        ++ngaps;
      }
    }
  }
  ++delays;
  if (delays > 1 && t - last_dump_s > 2.0) {
    last_dump_s = t;
    dump();
  }
  real_delay(ms);
  last_return_s = now_s();
}
