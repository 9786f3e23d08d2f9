// The operating-system seam: what the game takes from Windows, with a win32 and a posix implementation.
#pragma once

#include <string>

namespace os {

// Lifts the game window above all others and gives it the keyboard focus. Failures are swallowed:
// the window then stays where the system put it.
void bring_to_front(void* native_window_handle);

// Full path of the running executable; empty when the system cannot tell.
std::string executable_path();

// Whether this build runs on Windows (several defaults and start-up steps differ there).
bool is_windows();

}  // namespace os
