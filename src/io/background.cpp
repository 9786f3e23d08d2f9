#include "io/background.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <future>
#include <thread>

#include "io/input.h"
#include "platform/media.h"
#include "report/diag.h"

namespace korvel {

namespace {

// The worker and what it shares with the game thread. Whatever way the wait ends (an answer, Escape, a
// closed window, a failure in a pump step), the worker is told to give up and is waited for before its
// request goes away.
class Worker {
 public:
  Worker(const https::Server& server, https::Request request) : server_(server), request_(std::move(request)) {
    request_.cancel = &cancel_;
    request_.received = &received_;
    request_.expected = &expected_;
    std::packaged_task<https::Response()> task([this] { return https::perform(server_, request_); });
    answer_ = task.get_future();
    thread_ = std::thread(std::move(task));
  }
  ~Worker() { stop(); }
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;

  // Waits up to `ms` of real time for the answer.
  bool answered(int ms) { return answer_.wait_for(std::chrono::milliseconds(ms)) == std::future_status::ready; }
  https::Response take() {
    if (thread_.joinable()) thread_.join();
    return answer_.get();
  }
  void cancel() { cancel_.store(true); }
  void stop() {
    cancel_.store(true);
    if (thread_.joinable()) thread_.join();
  }
  int64_t received() const { return received_.load(); }
  int64_t expected() const { return expected_.load(); }

 private:
  https::Server server_;
  https::Request request_;
  std::atomic<bool> cancel_{false};
  std::atomic<int64_t> received_{0};
  std::atomic<int64_t> expected_{-1};
  std::future<https::Response> answer_;
  std::thread thread_;
};

}  // namespace

https::Response perform_while_pumping(const https::Server& server, https::Request request, const PumpedRequest& how) {
  media::Media& m = media::get();
  Worker worker(server, std::move(request));
  int quarters_told = 0;
  bool escaped = false;
  // One frame's rhythm: the wait for the answer stands in for part of the frame's sleep.
  constexpr int kFrameMs = 16;
  for (;;) {
    const bool done = worker.answered(1);
    media::Event ev;
    while (m.poll_event(ev)) {
      if (ev.type == media::EventType::Quit) worker.stop();  // before the pump ends the program
      if (how.escape_cancels && ev.type == media::EventType::KeyDown && ev.key == media::key::Escape) {
        escaped = true;
        worker.cancel();
      }
      dispatch_event(ev);
    }
    run_pump_steps();
    if (how.on_quarter) {
      const int64_t total = worker.expected();
      const int64_t got = worker.received();
      while (total > 0 && quarters_told < 4 && got * 4 >= total * (quarters_told + 1)) {
        ++quarters_told;
        absorb_failure("network: progress", [&] { how.on_quarter(quarters_told); });
      }
    }
    if (done) break;
    m.delay(kFrameMs);
  }
  // The Escape that gave the request up is spent: the screen that asked must not take it as its own.
  if (escaped) ResetInputEdges({media::key::Escape});
  return worker.take();
}

}  // namespace korvel
