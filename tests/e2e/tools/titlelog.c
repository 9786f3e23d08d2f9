/* Preloaded into a game under test: every window title the game sets (everything it speaks), starting with
 * the one the window is created with, is appended to the file named by KORVEL_TITLE_LOG, one title a line,
 * ending in "|" like xwin's watch. Unlike a watcher that reads the title after each change, it never loses
 * a title that is replaced at once.
 * Line breaks inside a title are written as "\n". */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>

typedef struct SDL_Window SDL_Window;
typedef void (*set_title_fn)(SDL_Window *, const char *);

typedef SDL_Window *(*create_window_fn)(const char *, int, int, int, int, unsigned int);

static void log_title(const char *title) {
  const char *path = getenv("KORVEL_TITLE_LOG");
  if (path && title) {
    FILE *f = fopen(path, "a");
    if (f) {
      for (const char *p = title; *p; ++p) {
        if (*p == '\n') fputs("\\n", f);
        else fputc(*p, f);
      }
      fputs("|\n", f);
      fclose(f);
    }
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
