/* Preloaded into a game under test: every window title the game sets (everything it speaks), starting with
 * the one the window is created with, is appended to the file named by KORVEL_TITLE_LOG, one title a line,
 * ending in "|" like xwin's watch. Unlike a watcher that reads the title after each change, it never loses
 * a title that is replaced at once.
 * Line breaks inside a title are written as "\n". With KORVEL_TITLE_TIMES naming a second file, each
 * title is also written there after the milliseconds of the monotonic clock and a tab, so a test can
 * tell how long each title stood. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

typedef struct SDL_Window SDL_Window;
typedef void (*set_title_fn)(SDL_Window *, const char *);
typedef SDL_Window *(*create_window_fn)(const char *, int, int, int, int, unsigned int);

static void append_title(const char *path, const char *stamp, const char *title) {
  FILE *f = fopen(path, "a");
  if (!f) return;
  if (stamp) fputs(stamp, f);
  for (const char *p = title; *p; ++p) {
    if (*p == '\n') fputs("\\n", f);
    else fputc(*p, f);
  }
  fputs("|\n", f);
  fclose(f);
}

static void log_title(const char *title) {
  if (!title) return;
  const char *path = getenv("KORVEL_TITLE_LOG");
  if (path) append_title(path, NULL, title);
  const char *times = getenv("KORVEL_TITLE_TIMES");
  if (times) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    char stamp[32];
    snprintf(stamp, sizeof stamp, "%lld\t", (long long)ts.tv_sec * 1000 + ts.tv_nsec / 1000000);
    append_title(times, stamp, title);
  }
}

/* The title a window is created with is the first thing a screen reader hears of it. */
SDL_Window *SDL_CreateWindow(const char *title, int x, int y, int w, int h, unsigned int flags) {
  static create_window_fn real = NULL;
  if (!real) real = (create_window_fn)dlsym(RTLD_NEXT, "SDL_CreateWindow");
  log_title(title);
  return real ? real(title, x, y, w, h, flags) : NULL;
}

void SDL_SetWindowTitle(SDL_Window *window, const char *title) {
  static set_title_fn real = NULL;
  if (!real) real = (set_title_fn)dlsym(RTLD_NEXT, "SDL_SetWindowTitle");
  log_title(title);
  if (real) real(window, title);
}
