// Settings saves in the background. Enciphering the settings file stretches the key for about 150 ms
// of CPU, several frames' worth; so a save copies the settings on the game's thread (cheap) and one
// worker thread enciphers and writes the copy. A newer copy replaces one still waiting: a burst of
// changes costs at most one write in flight and one waiting, and the last copy always gets written.
//
// A failed write (read-only folder, full disk) is tried again by the next save, or by the game's
// thread after a pause that doubles with every failure in a row (5 s, 10 s, ... 60 s at most), so a
// folder that never takes the file costs a write a minute, not a loop.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "files/settings.h"

namespace korvel {

// Everything one write needs, taken on the game's thread: the settings and the file they go to.
struct ConfigSnapshot {
  Settings settings;
  std::string path;
};

// Enciphers and writes one snapshot; true when the file was written. Runs on the worker. On false
// `error` (when given) says why.
using ConfigFileWriter = std::function<bool(const ConfigSnapshot&, std::string* error)>;

// Hands the snapshot to the worker (started on first use) and returns at once.
void request_config_save(ConfigSnapshot snapshot);

// Waits until nothing waits and nothing is in flight, or until `bound` has passed. True when idle.
// The orderly exits wait here, so a save asked for just before the end still reaches the disk.
bool finish_config_saves(std::chrono::milliseconds bound);

inline constexpr std::chrono::milliseconds kConfigExitBound{2000};
// How long an exit waits: kConfigExitBound. Tests on a loaded machine may allow longer.
std::chrono::milliseconds config_exit_bound();
void set_config_exit_bound(std::chrono::milliseconds bound);  // reset with the saver

// On the game's thread, after every drain: true when the last write failed and its retry is due now
// (the caller then saves the current settings). Logs each failure the worker met.
bool config_save_retry_due(uint32_t now_ms);

inline constexpr uint32_t kConfigRetryFirstMs = 5000;
inline constexpr uint32_t kConfigRetryMaxMs = 60000;

struct ConfigSaveCounts {
  uint64_t requested = 0;  // snapshots handed over
  uint64_t replaced = 0;   // dropped, still waiting, for a newer one
  uint64_t attempts = 0;   // writes tried
  uint64_t written = 0;    // writes that reached the disk
  bool idle = true;        // nothing waiting, nothing in flight
  bool last_failed = false;
};
ConfigSaveCounts config_save_counts();

// Tests: what writes a snapshot (empty restores the settings file's own writer).
void set_config_file_writer(ConfigFileWriter writer);
// Tests: waits for the worker to be idle, then clears the counts, the retry timing and the writer.
void reset_config_saver();

}  // namespace korvel
