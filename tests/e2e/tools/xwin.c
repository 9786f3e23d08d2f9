/* A small X11 companion for whole-process tests.
 *   xwin find NAME TIMEOUT_MS        print the id of the first window whose _NET_WM_NAME/WM_NAME is NAME
 *   xwin findpid PID TIMEOUT_MS      print the id of the first mapped window whose _NET_WM_PID is PID
 *   xwin close ID                    ask the window to close, as a window manager does (WM_DELETE_WINDOW)
 *   xwin watch ID                    print every new title of the window, one per line, until it goes away
 *                                    (and, with XWIN_TIMES set, each with its time into that file)
 * Titles are printed with a trailing "|" so that the speech toggle's trailing blank stays visible. */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static char *window_title(Display *d, Window w) {
  Atom net_wm_name = XInternAtom(d, "_NET_WM_NAME", False);
  Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
  Atom type;
  int format;
  unsigned long n, after;
  unsigned char *data = NULL;
  if (XGetWindowProperty(d, w, net_wm_name, 0, 1 << 16, False, utf8, &type, &format, &n, &after, &data) == Success &&
      data) {
    return (char *)data;
  }
  char *name = NULL;
  if (XFetchName(d, w, &name) && name) return name;
  return NULL;
}

/* With XWIN_TIMES naming a file, watch also appends each title there after the milliseconds of the
 * monotonic clock and a tab (the form of titlelog's KORVEL_TITLE_TIMES), so a test can tell how long each
 * title stood in a game it cannot preload, such as one run by Wine. */
static void stamp_title(const char *t) {
  const char *path = getenv("XWIN_TIMES");
  if (!path) return;
  FILE *f = fopen(path, "a");
  if (!f) return;
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  fprintf(f, "%lld\t", (long long)ts.tv_sec * 1000 + ts.tv_nsec / 1000000);
  for (const char *p = t; *p; ++p) {
    if (*p == '\n') fputs("\\n", f);
    else fputc(*p, f);
  }
  fputs("|\n", f);
  fclose(f);
}

static Window search(Display *d, Window root, const char *name) {
  Window r, p, *kids = NULL;
  unsigned int n = 0;
  char *t = window_title(d, root);
  if (t) {
    int hit = strcmp(t, name) == 0;
    XFree(t);
    if (hit) return root;
  }
  if (!XQueryTree(d, root, &r, &p, &kids, &n)) return 0;
  Window found = 0;
  for (unsigned int i = 0; i < n && !found; i++) found = search(d, kids[i], name);
  if (kids) XFree(kids);
  return found;
}

static long window_pid(Display *d, Window w) {
  Atom net_wm_pid = XInternAtom(d, "_NET_WM_PID", False);
  Atom type;
  int format;
  unsigned long n, after;
  unsigned char *data = NULL;
  long pid = -1;
  if (XGetWindowProperty(d, w, net_wm_pid, 0, 1, False, XA_CARDINAL, &type, &format, &n, &after, &data) == Success &&
      data) {
    if (n == 1 && format == 32) pid = (long)*(unsigned long *)data;
    XFree(data);
  }
  return pid;
}

static Window search_pid(Display *d, Window root, long pid) {
  Window r, p, *kids = NULL;
  unsigned int n = 0;
  XWindowAttributes attrs;
  if (window_pid(d, root) == pid && XGetWindowAttributes(d, root, &attrs) && attrs.map_state == IsViewable) return root;
  if (!XQueryTree(d, root, &r, &p, &kids, &n)) return 0;
  Window found = 0;
  for (unsigned int i = 0; i < n && !found; i++) found = search_pid(d, kids[i], pid);
  if (kids) XFree(kids);
  return found;
}

static int ignore_errors(Display *d, XErrorEvent *e) {
  (void)d;
  (void)e;
  return 0;
}

int main(int argc, char **argv) {
  if (argc < 3) return 2;
  Display *d = XOpenDisplay(NULL);
  if (!d) {
    fprintf(stderr, "xwin: no display\n");
    return 2;
  }
  XSetErrorHandler(ignore_errors);
  if (strcmp(argv[1], "find") == 0) {
    long timeout = argc > 3 ? atol(argv[3]) : 10000;
    for (long waited = 0; waited <= timeout; waited += 50) {
      Window w = search(d, DefaultRootWindow(d), argv[2]);
      if (w) {
        printf("%lu\n", (unsigned long)w);
        return 0;
      }
      usleep(50000);
    }
    return 1;
  }
  if (strcmp(argv[1], "findpid") == 0) {
    long timeout = argc > 3 ? atol(argv[3]) : 10000;
    long pid = atol(argv[2]);
    for (long waited = 0; waited <= timeout; waited += 50) {
      Window w = search_pid(d, DefaultRootWindow(d), pid);
      if (w) {
        /* SDL may replace its first window when the surface is first used: wait until it has settled. */
        usleep(200000);
        Window again = search_pid(d, DefaultRootWindow(d), pid);
        if (again == w) {
          printf("%lu\n", (unsigned long)w);
          return 0;
        }
        continue;
      }
      usleep(50000);
    }
    return 1;
  }
  Window w = (Window)strtoul(argv[2], NULL, 0);
  if (strcmp(argv[1], "close") == 0) {
    XEvent ev;
    memset(&ev, 0, sizeof ev);
    ev.xclient.type = ClientMessage;
    ev.xclient.window = w;
    ev.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = (long)XInternAtom(d, "WM_DELETE_WINDOW", False);
    ev.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, w, False, NoEventMask, &ev);
    XFlush(d);
    return 0;
  }
  if (strcmp(argv[1], "watch") == 0) {
    XSelectInput(d, w, PropertyChangeMask | StructureNotifyMask);
    Atom net_wm_name = XInternAtom(d, "_NET_WM_NAME", False);
    char *t = window_title(d, w);
    if (t) {
      printf("%s|\n", t);
      fflush(stdout);
      stamp_title(t);
      XFree(t);
    }
    for (;;) {
      XEvent ev;
      XNextEvent(d, &ev);
      if (ev.type == DestroyNotify || ev.type == UnmapNotify) return 0;
      if (ev.type == PropertyNotify && ev.xproperty.atom == net_wm_name && ev.xproperty.state == PropertyNewValue) {
        t = window_title(d, w);
        if (t) {
          printf("%s|\n", t);
          fflush(stdout);
          stamp_title(t);
          XFree(t);
        }
      }
    }
  }
  return 2;
}
