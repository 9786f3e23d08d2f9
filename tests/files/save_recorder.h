// A settings writer for tests, put in the saver's place: it notes which thread ran every write and
// what the write held, can hold writes back behind a gate, and can fail them. A write on the game's
// thread, where no save may ever run, costs the simulated clock what a real one costs the player
// (about 160 ms of key stretching), so a frame it lands in comes out too long.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "files/config.h"
#include "platform/media_sim.h"

namespace korvel {

class SaveRecorder {
 public:
  explicit SaveRecorder(media::SimMedia& sim) : sim_(sim), game_thread_(std::this_thread::get_id()) {}
  // The saver must be done with this writer before it goes.
  ~SaveRecorder() {
    open_gate();
    finish_config_saves(std::chrono::seconds(20));
    set_config_file_writer(nullptr);
  }

  bool real_file = false;         // also write the real file (else the write only counts)
  std::atomic<bool> fail{false};  // report every write as failed (after the real file, if any)

  ConfigFileWriter writer() {
    return [this](const ConfigSnapshot& snapshot, std::string* error) { return write(snapshot, error); };
  }

  // While closed, writes wait (on the worker) until it opens.
  void close_gate() {
    std::lock_guard<std::mutex> lock(m_);
    gate_open_ = false;
  }
  void open_gate() {
    {
      std::lock_guard<std::mutex> lock(m_);
      gate_open_ = true;
    }
    cv_.notify_all();
  }
  // Waits until `n` writes have begun; false after 20 s.
  bool wait_started(int n) {
    std::unique_lock<std::mutex> lock(m_);
    return cv_.wait_for(lock, std::chrono::seconds(20), [&] { return started_ >= n; });
  }

  // The settings of every write that ran off the game's thread, in order.
  std::vector<Settings> written() const {
    std::lock_guard<std::mutex> lock(m_);
    return written_;
  }
  int on_game_thread() const { return on_game_thread_.load(); }

 private:
  bool write(const ConfigSnapshot& snapshot, std::string* error) {
    if (std::this_thread::get_id() == game_thread_) {
      ++on_game_thread_;
      sim_.delay(160);
    } else {
      std::unique_lock<std::mutex> lock(m_);
      ++started_;
      cv_.notify_all();
      cv_.wait(lock, [&] { return gate_open_; });
      written_.push_back(snapshot.settings);
    }
    bool ok = !real_file || write_config(snapshot, error);
    if (fail.load()) {
      if (error) *error = "refused by the test";
      ok = false;
    }
    return ok;
  }

  media::SimMedia& sim_;
  const std::thread::id game_thread_;
  mutable std::mutex m_;
  std::condition_variable cv_;
  bool gate_open_ = true;
  int started_ = 0;
  std::vector<Settings> written_;
  std::atomic<int> on_game_thread_{0};
};

}  // namespace korvel
