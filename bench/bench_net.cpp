// A network match between two real processes over loopback: this benchmark hosts it and starts a
// second copy of itself as the guest (korvel_bench --net-guest PORT FILE). Both run the real hosting
// and joining code and the real frame loop on SDL's dummy drivers, and a scripted player on each side
// keeps a rally going by reading its own table. The figure is the time from a return struck on one
// side to the ball setting off toward the player on the other, in the receiver's frames: the lines are
// sent at once and read at the start of the receiver's next frame, so it should be one frame.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/zentaro.h"
#include "bench_support.h"
#include "game/crowd.h"
#include "game/paddle.h"
#include "game/state.h"
#include "io/input.h"
#include "match/netdiff.h"
#include "match/protocol.h"
#include "match/runner.h"
#include "match/session.h"
#include "net/session_state.h"
#include "net/socket.h"
#include "net/transport.h"

using namespace korvel;

extern char** environ;

namespace {

struct Side {
  std::vector<double> frame_starts;
  std::vector<double> returns;   // this side struck the ball coming at it
  std::vector<double> incoming;  // the other side's stroke arrived: the ball sets off toward us
  std::vector<uint64_t> frame_allocs;
  std::vector<bool> held;
  int played_frames = 0;
  int last_points = 0;
  int want_returns = 0;  // the host leaves once it has this many returns and as many balls in
  std::mt19937 rng{99};
};
Side* g_side = nullptr;

void net_frame_begins() {
  g_side->frame_starts.push_back(bench::now_ms());
  g_side->frame_allocs.push_back(bench::allocations());
  g_side->held.push_back(false);
  HandleReceived();
}

void net_strings() {
  const int before = g_match.ball.going;
  HandleStrings();
  if (before != 1 && g_match.ball.going == 1) g_side->incoming.push_back(bench::now_ms());
}

void net_input() {
  const int before = g_match.ball.going;
  HandleInput();
  if (before == 1 && g_match.ball.going == 2) g_side->returns.push_back(bench::now_ms());
}

void tap(media::Keycode key) {
  bench::push_key(key);
  bench::push_key_up(key);
}

// Plays by reading its own table: serves on its turn, walks to the ball and strikes it when near.
void net_player() {
  HandleSpecials();
  Side& s = *g_side;
  ++s.played_frames;
  s.frame_allocs.back() = bench::allocations() - s.frame_allocs.back();
  const int points = g_match.Me.score + g_match.Oponent.score;
  if (points != s.last_points) s.held.back() = true;
  s.last_points = points;
  if (s.want_returns > 0 && static_cast<int>(s.returns.size()) >= s.want_returns &&
      static_cast<int>(s.incoming.size()) >= s.want_returns) {
    ClearGame(1);  // says goodbye: the guest's loop ends too
    return;
  }
  if (!g_match.GameActive) return;
  const Ball& b = g_match.ball;
  if (b.going == 0 && g_match.ServeActive == 1) {
    tap(media::key::Up);
  } else if (b.going == 1) {
    const double dx = b.x - g_match.Me.x;
    if (std::fabs(dx) >= 1) tap(dx < 0 ? media::key::Left : media::key::Right);
    if (b.y < 6 && std::fabs(dx) < 3) tap(media::key::Up);
  }
}

void install_hooks(Side& side) {
  g_side = &side;
  side.frame_starts.reserve(100000);
  side.frame_allocs.reserve(100000);
  FRAME.HandleReceived = &net_frame_begins;
  FRAME.HandleStrings = &net_strings;
  FRAME.HandleInput = &net_input;
  FRAME.HandleSpecials = &net_player;
}

void write_side(const Side& s, const std::string& path) {
  std::ofstream out(path);
  out << std::fixed << std::setprecision(3);
  for (double t : s.frame_starts) out << "F " << t << "\n";
  for (double t : s.returns) out << "S " << t << "\n";
  for (double t : s.incoming) out << "I " << t << "\n";
}

Side read_side(const std::string& path) {
  Side s;
  std::ifstream in(path);
  std::string kind;
  double t;
  while (in >> kind >> t) {
    if (kind == "F") s.frame_starts.push_back(t);
    if (kind == "S") s.returns.push_back(t);
    if (kind == "I") s.incoming.push_back(t);
  }
  return s;
}

// For every return on one side, the first ball to set off on the other side after it: the delay in
// milliseconds and in the receiver's frames (frame starts after the stroke, up to the arrival).
void pair_up(const Side& striker, const Side& receiver, std::vector<double>& ms, std::vector<double>& frames) {
  for (double t : striker.returns) {
    auto in = std::upper_bound(receiver.incoming.begin(), receiver.incoming.end(), t);
    if (in == receiver.incoming.end() || *in - t > 5000) continue;
    ms.push_back(*in - t);
    auto from = std::upper_bound(receiver.frame_starts.begin(), receiver.frame_starts.end(), t);
    auto to = std::upper_bound(receiver.frame_starts.begin(), receiver.frame_starts.end(), *in);
    frames.push_back(static_cast<double>(to - from));
  }
}

uint16_t free_port() {
  std::string err;
  netsock::startup();
  netsock::Socket s = netsock::listen_tcp(0, err);
  const uint16_t port = netsock::local_port(s);
  netsock::close(s);
  return port;
}

void BM_StrokeToIncomingBall(benchmark::State& state) {
  bench::bring_up_game();
  const uint16_t port = free_port();
  const std::string guest_file =
      (std::filesystem::temp_directory_path() / ("korvel-bench-guest-" + std::to_string(::getpid()))).string();
  std::vector<double> ms, frames;
  std::size_t frame_count = 0;
  double allocs = 0;
  for (auto _ : state) {
    const std::string port_text = std::to_string(port);
    const char* argv[] = {"korvel_bench", "--net-guest", port_text.c_str(), guest_file.c_str(), nullptr};
    pid_t guest = 0;
    if (posix_spawn(&guest, "/proc/self/exe", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
      state.SkipWithError("the guest could not be started");
      return;
    }
    Side host;
    host.want_returns = std::atoi(std::getenv("KORVEL_BENCH_RETURNS") ? std::getenv("KORVEL_BENCH_RETURNS") : "30");
    install_hooks(host);
    g_run.AUTO = AutoStart{};
    g_run.AUTO.mode = "host";
    g_run.AUTO.port = port_text;
    g_run.AUTO.gamemode = 3;
    set_net_difficulty(5);
    CreateServer();
    FRAME = default_frame_steps();
    g_side = nullptr;
    g_run.AUTO = AutoStart{};
    int status = 0;
    waitpid(guest, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("the guest failed");
      return;
    }
    const Side guest_side = read_side(guest_file);
    std::remove(guest_file.c_str());
    pair_up(host, guest_side, ms, frames);
    pair_up(guest_side, host, ms, frames);
    for (std::size_t i = 0; i < host.frame_allocs.size(); ++i) {
      if (host.held[i]) continue;
      ++frame_count;
      allocs += static_cast<double>(host.frame_allocs[i]);
    }
  }
  state.counters["returns"] = static_cast<double>(ms.size());
  state.counters["median_ms"] = bench::percentile(ms, 50);
  state.counters["p99_ms"] = bench::percentile(ms, 99);
  state.counters["max_ms"] = bench::percentile(ms, 100);
  state.counters["median_frames"] = bench::percentile(frames, 50);
  state.counters["max_frames"] = bench::percentile(frames, 100);
  state.counters["host_allocs_per_frame"] = frame_count ? allocs / static_cast<double>(frame_count) : 0;
  state.SetLabel("two processes over loopback, target: the next frame");
}

}  // namespace

namespace korvel::bench {

// The guest's side of the benchmark, in its own process: joins, plays, writes down what it saw.
int run_net_guest(const char* port, const char* file) {
  bring_up_game();
  Side side;
  install_hooks(side);
  g_run.AUTO.mode = "client";
  g_run.AUTO.ip = "127.0.0.1";
  g_run.AUTO.port = port;
  // The host may not be listening yet: try again until a match has been played.
  for (int attempt = 0; attempt < 30 && side.played_frames == 0; ++attempt) ConnectToServer();
  write_side(side, file);
  return side.played_frames > 0 ? 0 : 1;
}

}  // namespace korvel::bench

BENCHMARK(BM_StrokeToIncomingBall)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
