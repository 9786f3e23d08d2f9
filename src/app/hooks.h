// The program's wiring: the lower floors call up into the game through a few hooks (the transport asks
// whether a match is offline, the event pump hands keys to the chat editor ...). They are filled here,
// in one call, by every program entry and by the tests' set-up; nothing fills them by itself.
#pragma once

namespace korvel {

// Fills every hook and reads the start-up switch of the dialogs (KORVEL_USE_WX). Calling it again
// fills them again: it never adds, only sets.
void install_hooks();

}  // namespace korvel
