#include "files/config_saver.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>

#include "files/config.h"
#include "report/diag.h"

namespace korvel {

namespace {

struct Saver {
  std::mutex m;
  std::condition_variable work;  // a snapshot is waiting
  std::condition_variable idle;  // the worker ran out of work
  std::optional<ConfigSnapshot> waiting;
  bool busy = false;  // a write in flight
  bool started = false;
  ConfigFileWriter writer;
  ConfigSaveCounts counts;
  uint64_t failures = 0;   // failed writes so far
  std::string last_error;  // why the latest one failed
  // Set by the worker on a failure, cleared by the game's thread once the failures are over: the
  // per-drain check costs one atomic load while every save succeeds.
  std::atomic<bool> attention{false};

  // The game's thread only.
  uint64_t failures_seen = 0;
  uint32_t retry_due = 0;
  uint32_t retry_wait = kConfigRetryFirstMs;
  bool retry_armed = false;
};

// Never destroyed: the worker may still be waiting on it while the process ends.
Saver& saver() {
  static Saver* s = new Saver;
  return *s;
}

std::atomic<long long> g_exit_bound_ms{kConfigExitBound.count()};

void at_exit() { finish_config_saves(config_exit_bound()); }

void work_loop(Saver* s) {
  std::unique_lock<std::mutex> lock(s->m);
  for (;;) {
    s->work.wait(lock, [s] { return s->waiting.has_value(); });
    ConfigSnapshot snapshot = std::move(*s->waiting);
    s->waiting.reset();
    s->busy = true;
    const ConfigFileWriter writer = s->writer;
    lock.unlock();

    bool ok = false;
    std::string error;
    try {
      ok = writer ? writer(snapshot, &error) : write_config(snapshot, &error);
    } catch (const std::exception& e) {
      error = e.what();
    } catch (...) {
      error = "unknown failure";
    }

    lock.lock();
    s->busy = false;
    ++s->counts.attempts;
    if (ok) {
      ++s->counts.written;
      s->counts.last_failed = false;
    } else {
      ++s->failures;
      s->counts.last_failed = true;
      s->last_error = error.empty() ? "not written" : error;
      s->attention.store(true, std::memory_order_release);
    }
    if (!s->waiting) s->idle.notify_all();
  }
}

}  // namespace

void request_config_save(ConfigSnapshot snapshot) {
  Saver& s = saver();
  bool start = false;
  {
    std::lock_guard<std::mutex> lock(s.m);
    if (s.waiting) ++s.counts.replaced;
    s.waiting = std::move(snapshot);
    ++s.counts.requested;
    start = !s.started;
    s.started = true;
  }
  if (start) {
    try {
      std::thread(work_loop, &s).detach();
      std::atexit(at_exit);
    } catch (const std::exception& e) {
      // No thread to be had: this one save runs here, late but not lost.
      diag_absorbed("settings saver: no worker thread", e.what());
      std::optional<ConfigSnapshot> mine;
      {
        std::lock_guard<std::mutex> lock(s.m);
        s.started = false;
        mine.swap(s.waiting);
      }
      if (mine) write_config(*mine, nullptr);
      return;
    }
  }
  s.work.notify_one();
}

bool finish_config_saves(std::chrono::milliseconds bound) {
  Saver& s = saver();
  std::unique_lock<std::mutex> lock(s.m);
  return s.idle.wait_for(lock, bound, [&s] { return !s.busy && !s.waiting; });
}

bool config_save_retry_due(uint32_t now_ms) {
  Saver& s = saver();
  if (!s.attention.load(std::memory_order_acquire)) return false;
  std::string report;
  bool due = false;
  {
    std::lock_guard<std::mutex> lock(s.m);
    if (!s.counts.last_failed) {
      // Written again since: the failures are over.
      s.attention.store(false, std::memory_order_relaxed);
      s.retry_armed = false;
      s.retry_wait = kConfigRetryFirstMs;
      return false;
    }
    if (s.failures != s.failures_seen) {
      s.failures_seen = s.failures;
      s.retry_due = now_ms + s.retry_wait;
      s.retry_wait = std::min(s.retry_wait * 2, kConfigRetryMaxMs);
      s.retry_armed = true;
      report = s.last_error;
    }
    if (s.retry_armed && !s.busy && !s.waiting && static_cast<int32_t>(now_ms - s.retry_due) >= 0) {
      s.retry_armed = false;  // armed again when this try fails
      due = true;
    }
  }
  if (!report.empty()) _diag("save_config: " + report);
  return due;
}

std::chrono::milliseconds config_exit_bound() { return std::chrono::milliseconds(g_exit_bound_ms.load()); }
void set_config_exit_bound(std::chrono::milliseconds bound) { g_exit_bound_ms.store(bound.count()); }

ConfigSaveCounts config_save_counts() {
  Saver& s = saver();
  std::lock_guard<std::mutex> lock(s.m);
  ConfigSaveCounts c = s.counts;
  c.idle = !s.busy && !s.waiting;
  return c;
}

void set_config_file_writer(ConfigFileWriter writer) {
  Saver& s = saver();
  std::lock_guard<std::mutex> lock(s.m);
  s.writer = std::move(writer);
}

void reset_config_saver() {
  Saver& s = saver();
  std::unique_lock<std::mutex> lock(s.m);
  // Bounded, so that a test whose writer never returns fails instead of hanging.
  s.idle.wait_for(lock, std::chrono::seconds(30), [&s] { return !s.busy && !s.waiting; });
  s.writer = nullptr;
  s.counts = ConfigSaveCounts{};
  s.failures = s.failures_seen = 0;
  s.last_error.clear();
  s.attention.store(false);
  s.retry_due = 0;
  s.retry_wait = kConfigRetryFirstMs;
  s.retry_armed = false;
  g_exit_bound_ms.store(kConfigExitBound.count());
}

}  // namespace korvel
