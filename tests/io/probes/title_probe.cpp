// Sets each text of a table as the game window's title through the game's real SDL media, on whatever
// display DISPLAY names, and reads the title back from the X server as a screen reader or a title watcher
// does (_NET_WM_NAME, UTF-8). Prints one line per text and ends with status 0 when every title arrived
// whole, 1 when one did not, 2 when the window could not be made.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "platform/media.h"

using namespace korvel;

namespace {

std::string read_title(Display* d, Window w) {
  Atom name = XInternAtom(d, "_NET_WM_NAME", False);
  Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
  Atom type = None;
  int format = 0;
  unsigned long n = 0, after = 0;
  unsigned char* data = nullptr;
  std::string out = "<no _NET_WM_NAME>";
  if (XGetWindowProperty(d, w, name, 0, 1 << 16, False, utf8, &type, &format, &n, &after, &data) == Success && data) {
    out.assign(reinterpret_cast<const char*>(data), n);
  }
  if (data) XFree(data);
  return out;
}

std::string long_line() {
  // 512 characters of Polish, dashes and quotes: no title is cut short or refused for its length.
  const std::string piece = "Zażółć gęślą jaźń – „cytat” — koniec… ";
  std::vector<std::string> chars;
  for (std::size_t i = 0; i < piece.size(); ++i) {
    if ((static_cast<unsigned char>(piece[i]) & 0xC0) != 0x80) chars.emplace_back();
    chars.back().push_back(piece[i]);
  }
  std::string out;
  for (std::size_t n = 0; n < 512; ++n) out += chars[n % chars.size()];
  return out;
}

const timespec kTenMs{0, 10 * 1000 * 1000};

std::string first_chars(const std::string& s, std::size_t n) {
  std::size_t i = 0;
  for (std::size_t chars = 0; i < s.size(); ++i) {
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80 && chars++ == n) break;
  }
  return s.substr(0, i);
}

}  // namespace

int main() {
  media::Media& md = media::sdl();
  std::string err;
  if (!md.init(err) || !md.create_window("Korvel", 64, 48)) {
    std::fprintf(stderr, "no window: %s\n", err.c_str());
    return 2;
  }
  const auto win = static_cast<Window>(reinterpret_cast<std::uintptr_t>(md.native_window_handle()));
  Display* d = XOpenDisplay(nullptr);
  if (!win || !d) {
    std::fprintf(stderr, "no X11 window or display\n");
    return 2;
  }
  const std::vector<std::string> texts{
      "a – b",                   // en dash
      "x — y",                   // em dash
      "Opponent: –",             // a lone dash
      "Opponent: —",             //
      "Wait…",                   // ellipsis
      "„Dobrze”, powiedział",    // Polish quotes
      "Cena: 5 €",               // euro
      "Nice shot 😀",             // an emoji, outside the Basic Multilingual Plane
      "Zażółć gęślą jaźń ŻÓŁĆ",  // Polish letters
      "plain ASCII",             //
      long_line(),
  };
  int failed = 0;
  for (const std::string& t : texts) {
    md.set_title(t);
    // The game's connection and this one reach the server separately: give the change a moment (up to a
    // second) to arrive, and judge what stands then.
    std::string back;
    for (int i = 0; i < 100; ++i) {
      md.pump_events();
      XSync(d, False);
      back = read_title(d, win);
      if (back == t) break;
      nanosleep(&kTenMs, nullptr);
    }
    const bool ok = back == t;
    failed += !ok;
    std::printf("%s %zu bytes: %s\n", ok ? "OK  " : "LOST", t.size(), (ok ? first_chars(t, 40) : back).c_str());
  }
  XCloseDisplay(d);
  md.shutdown();
  return failed ? 1 : 0;
}
