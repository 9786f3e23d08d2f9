#include <gtest/gtest.h>

#include <cstdlib>

#include "app/hooks.h"

int main(int argc, char** argv) {
  // No display and no sound card here: SDL's dummy drivers stand in wherever real SDL is used.
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  // Tests never write the developer's own diagnostic log unless they ask for it.
  setenv("KORVEL_ENABLE_LOGS", "0", 0);
  // Hosting never asks a real router for a forwarding; the tests of it bring a stand-in.
  setenv("KORVEL_UPNP", "0", 1);
  // Wired as the game's entry wires it; reset_all_state leaves the hooks alone.
  korvel::install_hooks();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
