// The in-process benchmarks run the game on SDL's dummy video and audio drivers, so they need neither a
// display nor a sound card; the environment may name other drivers.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>

#include "app/hooks.h"
#include "bench_support.h"

using namespace korvel;

int main(int argc, char** argv) {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  setenv("KORVEL_SPEECH", "title", 0);  // speech goes to the window title only, never to a speech daemon
  install_hooks();
#ifndef _WIN32
  if (argc == 4 && std::strcmp(argv[1], "--net-guest") == 0) return bench::run_net_guest(argv[2], argv[3]);
#endif
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
