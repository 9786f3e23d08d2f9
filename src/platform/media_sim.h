// Simulated media: a clock that moves only when the program waits, a scripted event queue, a keyboard
// that follows the script, a log of every title set (everything spoken) and a recording mixer.
// A whole match with its pauses runs in milliseconds, and a test reads like a player's session.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/media.h"

namespace korvel {

namespace media {

class SimMedia : public Media {
 public:
  SimMedia();

  // ---- scripting (tests) ----
  // Each scripted event is delivered by the first pump at or after its time.
  void at(uint32_t time_ms, const Event& ev);
  // A key event may name the key's place (`scancode`), as a real keyboard does: the game then finds the
  // key by its place too (physical_key()). Without one, only the key code is known.
  void key_down_at(uint32_t time_ms, Keycode key, uint16_t mod = 0, const char* text = nullptr, Scancode scancode = 0);
  void key_up_at(uint32_t time_ms, Keycode key, uint16_t mod = 0, Scancode scancode = 0);
  void tap_at(uint32_t time_ms, Keycode key, uint32_t hold_ms = 5, Scancode scancode = 0);
  void quit_at(uint32_t time_ms);
  void mouse_motion_at(uint32_t time_ms, int dx);
  void mouse_button_at(uint32_t time_ms, bool down);
  void set_mods(uint16_t mods) { mods_ = mods; }
  std::size_t scripted_left() const { return script_.size(); }

  // ---- observation (tests) ----
  std::vector<std::string> titles;          // every title set, in order
  std::string clipboard;                    // what the game last put on the clipboard
  bool clipboard_works = true;              // false: the clipboard refuses every text
  std::vector<uint32_t> title_times;        // the clock when each of them was set
  std::vector<std::string> spoken() const;  // titles with the speech toggle's trailing blank removed
  uint32_t now() const { return clock_; }
  uint64_t delay_calls = 0;
  uint64_t poll_calls = 0;
  bool window_created = false;
  bool initialised = false;
  int window_w = 0, window_h = 0;
  std::string window_title;  // the title the window was created with

  // ---- mixer model ----
  struct Channel {
    ChunkId chunk = kNoChunk;
    int loops = 0;
    bool playing = false;
    uint8_t left = 255, right = 255;
    int volume = 128;
    uint32_t started_at = 0;
    uint64_t plays = 0;
  };
  struct Chunk {
    std::string path;  // empty for a raw chunk
    std::size_t raw_bytes = 0;
    bool live = true;
  };
  struct PlayRecord {
    uint32_t time;
    int channel;
    std::string path;  // what was started
    int loops;
  };
  bool mixer_open = false;
  MixerFormat mixer_format{};
  std::optional<std::string> mixer_device;  // the device the mixer is open on (absent: default)
  std::vector<Channel> channels;
  std::vector<Chunk> chunks;
  std::vector<PlayRecord> plays;
  std::string music_path;  // loaded music
  bool music_is_playing = false;
  bool music_is_paused = false;
  int music_vol = 128;
  uint64_t music_starts = 0;
  std::vector<std::string> music_started;  // the loaded path at every start of the stream

  // Devices and failures a test can arrange.
  std::vector<std::string> devices{"Sim Speakers"};
  std::set<std::string> failing_devices;  // named devices that refuse to open
  bool default_device_fails = false;
  std::optional<int> granted_frequency;  // the device grants this instead of what was asked
  std::optional<int> granted_channels;   // likewise for the channel count (1: a mono device)
  std::set<std::string> undecodable;     // paths that fail to decode (existing files)
  bool check_files_exist = true;         // mix_load fails for paths that do not exist on disk
  int open_attempts = 0;
  std::vector<std::optional<std::string>> open_requests;  // device asked for at each open
  std::vector<MixerFormat> open_formats;                  // format asked for at each open

  // Lifetime
  bool init(std::string& error) override;
  void shutdown() override;
  bool init_fails = false;

  // Media
  uint32_t ticks() override { return clock_; }
  void delay(uint32_t ms) override;
  double wall_seconds() override { return 1.0e9 + clock_ / 1000.0; }
  bool poll_event(Event& out) override;
  void pump_events() override;
  bool key_down(Keycode key) override { return keys_.count(key) != 0; }
  uint16_t mod_state() override { return mods_; }
  void mouse_state(int& rel_dx, bool& left_down) override;
  int add_timer(uint32_t ms, uint32_t user_type) override;
  void remove_timer(int id) override;
  bool desktop_size(int& w, int& h) override;
  bool create_window(const std::string& title, int w, int h) override;
  void present_black() override {}
  bool set_clipboard_text(const std::string& utf8) override {
    if (!clipboard_works) return false;
    clipboard = utf8;
    return true;
  }
  void set_title(const std::string& utf8) override {
    titles.push_back(utf8);
    title_times.push_back(clock_);
  }
  void* native_window_handle() override { return nullptr; }

  bool mix_open(const MixerFormat& want, int buffer, const char* device, std::string& error) noexcept override;
  void mix_close() noexcept override;
  bool mix_query(MixerFormat& out) noexcept override;
  int mix_channels(int want) noexcept override;
  ChunkId mix_load(const std::string& path, std::string& error) noexcept override;
  ChunkId mix_raw_chunk(std::size_t bytes) noexcept override;
  void mix_free(ChunkId chunk) noexcept override;
  int mix_play(int channel, ChunkId chunk, int loops) noexcept override;
  void mix_halt(int channel) noexcept override;
  bool mix_playing(int channel) noexcept override;
  int mix_free_channel() noexcept override;
  bool mix_panning(int channel, uint8_t left, uint8_t right) noexcept override;
  void mix_volume(int channel, int volume) noexcept override;
  bool music_load(const std::string& path, std::string& error) noexcept override;
  bool music_play_loop(std::string& error) noexcept override;
  void music_halt() noexcept override;
  bool music_playing() noexcept override { return mixer_open && music_is_playing && !music_is_paused; }
  void music_pause() noexcept override;
  void music_resume() noexcept override;
  void music_volume(int volume) noexcept override { music_vol = volume; }
  std::vector<std::string> audio_devices() override { return devices; }

  // A device disappears from the system. A mixer open on it is lost with it as SDL loses it: still
  // open, playing to nothing (`mixer_lost`), and the removal is posted as an event now.
  void remove_device(const std::string& name);
  bool mixer_lost = false;

  // Helpers for assertions.
  const Channel* channel(int index) const;
  // The channel a chunk loaded from a path whose end matches `suffix` last started on, or -1.
  int last_channel_of(const std::string& suffix) const;

 private:
  struct Scripted {
    uint32_t time;
    uint64_t seq;
    Event ev;
  };
  void deliver_due();
  void apply_state(const Event& ev);

  uint32_t clock_ = 0;
  uint64_t seq_ = 0;
  std::vector<Scripted> script_;  // kept sorted by (time, seq)
  std::vector<Event> queue_;      // delivered, not yet polled
  std::size_t queue_head_ = 0;
  std::set<Keycode> keys_;
  uint16_t mods_ = 0;
  int mouse_dx_ = 0;
  bool mouse_left_ = false;
  std::map<int, std::pair<uint32_t, uint32_t>> timers_;  // id -> (due, user type)
  int next_timer_ = 1;
};

}  // namespace media

}  // namespace korvel
