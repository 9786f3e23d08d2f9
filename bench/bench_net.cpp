// How many frames pass between one side's stroke and the other side's incoming ball over loopback.
// The receiving side runs the real transport and parser at the frame loop's pace (a frame lasts at
// least 18 ms); the striking side's four ball lines are sent, one send each as the game does, at a
// random moment within a frame. Reported: frames from the stroke to the frame in which the ball is
// launched, and the time in milliseconds.
#include <benchmark/benchmark.h>

#include <chrono>
#include <random>
#include <string>
#include <thread>

#include "game/state.h"
#include "net/protocol.h"
#include "net/session_state.h"
#include "net/socket.h"
#include "net/transport.h"
#include "platform/media_sim.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kFrame = std::chrono::milliseconds(18);

bool loopback_pair(netsock::Socket& a, netsock::Socket& b) {
  std::string err;
  netsock::Socket l = netsock::listen_tcp(0, err, "127.0.0.1");
  if (!l.valid()) return false;
  a = netsock::connect_tcp("127.0.0.1", netsock::local_port(l), err);
  if (a.valid() && netsock::wait_readable(l, 2000) == 1) b = netsock::accept_one(l);
  netsock::close(l);
  if (b.valid()) netsock::set_blocking(b, true);
  return a.valid() && b.valid();
}

void StrokeToIncomingBall(benchmark::State& state) {
  media::SimMedia sim;
  media::set(&sim);
  reset_all_state();
  netsock::Socket striker, receiver;
  if (!loopback_pair(striker, receiver)) {
    state.SkipWithError("no loopback connection");
    return;
  }
  SESS.AmServer = 0;
  SESS.ConnectionHND = receiver;

  std::mt19937 rng(7);
  std::uniform_int_distribution<int> phase_us(0, 17999);
  const std::string lines[] = {"_P_BD3$", "_P_BQ0$", "_P_BS60$", "_P_BE$"};
  double frames_total = 0;
  int64_t strokes = 0;

  for (auto _ : state) {
    M.ball.going = 0;
    auto frame_start = Clock::now();
    // The stroke happens somewhere inside the current frame.
    std::this_thread::sleep_until(frame_start + std::chrono::microseconds(phase_us(rng)));
    const auto stroke = Clock::now();
    for (const auto& l : lines) netsock::send_all(striker, l.data(), l.size());
    int frames = 0;
    while (M.ball.going != 1 && frames < 100) {
      frame_start += kFrame;
      std::this_thread::sleep_until(frame_start);
      ++frames;
      HandleReceived();
      HandleStrings();
    }
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - stroke).count());
    frames_total += frames;
    ++strokes;
  }
  state.counters["frames"] = benchmark::Counter(frames_total / static_cast<double>(strokes ? strokes : 1));
  netsock::close(striker);
  reset_all_state();
  media::set(nullptr);
}
BENCHMARK(StrokeToIncomingBall)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(60);

}  // namespace
