#include <unistd.h>

#include <climits>
#include <string>

#include "platform/os.h"

namespace os {

// On X11 the window manager raises a newly mapped window by itself and SDL asks for the focus;
// there is no portable stronger request, so nothing more is done here.
void bring_to_front(void*) {}

std::string executable_path() {
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
  if (n <= 0) return {};
  return std::string(buf, static_cast<std::size_t>(n));
}

bool is_windows() { return false; }

}  // namespace os
