/* Preloaded into the game by bench/far_end_pans.sh: logs every stereo placement of the rolling ball's
 * channel (the first reserved channel, 32) as "MILLISECONDS LEFT RIGHT", on CLOCK_MONOTONIC, to $PANLOG. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

int Mix_SetPanning(int channel, uint8_t left, uint8_t right) {
  static int (*real)(int, uint8_t, uint8_t);
  static FILE* out;
  if (!real) real = (int (*)(int, uint8_t, uint8_t))dlsym(RTLD_NEXT, "Mix_SetPanning");
  if (!out && getenv("PANLOG")) out = fopen(getenv("PANLOG"), "w");
  if (out && channel == 32) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    fprintf(out, "%.3f %d %d\n", ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6, left, right);
    fflush(out);
  }
  return real ? real(channel, left, right) : 0;
}
