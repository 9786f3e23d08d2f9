#include "platform/media_sim.h"

#include <SDL_audio.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <filesystem>

#include "platform/fileio.h"

namespace korvel {

namespace media {

SimMedia::SimMedia() { channels.resize(8); }

// Removes one trailing blank at most, so "Score" and "Score " read the same. The empty check comes
// first because back() is undefined on an empty string.
std::vector<std::string> SimMedia::spoken() const {
  std::vector<std::string> out;
  out.reserve(titles.size());
  for (const auto& t : titles) {
    if (!t.empty() && t.back() == ' ')
      out.push_back(t.substr(0, t.size() - 1));
    else
      out.push_back(t);
  }
  return out;
}

// Times are absolute clock values, not offsets from now. The rising seq breaks ties, so events for
// the same moment keep the order of the calls: adding times 50, 50, 20 yields 20, the first 50,
// the second 50.
void SimMedia::at(uint32_t time_ms, const Event& ev) {
  Scripted s{time_ms, seq_++, ev};
  auto pos = std::upper_bound(script_.begin(), script_.end(), s, [](const Scripted& a, const Scripted& b) {
    return a.time != b.time ? a.time < b.time : a.seq < b.seq;
  });
  script_.insert(pos, s);
}

void SimMedia::key_down_at(uint32_t time_ms, Keycode key, uint16_t mod, const char* text, Scancode scancode) {
  Event ev;
  ev.type = EventType::KeyDown;
  ev.raw_type = 0x300;
  ev.key = key;
  ev.mod = mod;
  ev.scancode = scancode;
  // Longer text is cut so that the last byte of the field is left alone. No terminator is copied,
  // so the string's end rests on what a fresh Event holds there.
  if (text) std::memcpy(ev.text, text, std::min(std::strlen(text), sizeof(ev.text) - 1));
  at(time_ms, ev);
}

void SimMedia::key_up_at(uint32_t time_ms, Keycode key, uint16_t mod, Scancode scancode) {
  Event ev;
  ev.type = EventType::KeyUp;
  ev.raw_type = 0x301;
  ev.key = key;
  ev.mod = mod;
  ev.scancode = scancode;
  at(time_ms, ev);
}

// If the clock jumps past both times in one wait, a single pump applies press and release
// together: for a tap at 100 held 5, a wait from 90 to 110 leaves key_down() false, though both
// events are still queued.
void SimMedia::tap_at(uint32_t time_ms, Keycode key, uint32_t hold_ms, Scancode scancode) {
  key_down_at(time_ms, key, 0, nullptr, scancode);
  key_up_at(time_ms + hold_ms, key, 0, scancode);
}

void SimMedia::quit_at(uint32_t time_ms) {
  Event ev;
  ev.type = EventType::Quit;
  ev.raw_type = 0x100;
  at(time_ms, ev);
}

void SimMedia::mouse_motion_at(uint32_t time_ms, int dx) {
  Event ev;
  ev.type = EventType::MouseMotion;
  ev.raw_type = 0x400;
  ev.dx = dx;
  at(time_ms, ev);
}

void SimMedia::mouse_button_at(uint32_t time_ms, bool down) {
  Event ev;
  ev.type = down ? EventType::MouseButtonDown : EventType::MouseButtonUp;
  ev.raw_type = down ? 0x401 : 0x402;
  ev.button = 1;
  at(time_ms, ev);
}

bool SimMedia::init(std::string& error) {
  if (init_fails) {
    error = "simulated media refuses to start";
    return false;
  }
  initialised = true;
  return true;
}

void SimMedia::shutdown() {
  mix_close();
  initialised = false;
}

// No other method moves the clock, so a loop that polls without waiting never reaches later
// events. Nothing is delivered here; that waits for the next pump or poll.
void SimMedia::delay(uint32_t ms) {
  ++delay_calls;
  clock_ += ms;
}

void SimMedia::apply_state(const Event& ev) {
  switch (ev.type) {
    case EventType::KeyDown:
      keys_.insert(ev.key);
      // Scancode 0 means no place was given. Otherwise the key is held under two entries, and the
      // release must carry the same scancode to clear both.
      if (ev.scancode) keys_.insert(physical_key(ev.scancode));
      break;
    case EventType::KeyUp:
      keys_.erase(ev.key);
      if (ev.scancode) keys_.erase(physical_key(ev.scancode));
      break;
    case EventType::MouseMotion: mouse_dx_ += ev.dx; break;
    case EventType::MouseButtonDown:
      if (ev.button == 1) mouse_left_ = true;
      break;
    case EventType::MouseButtonUp:
      if (ev.button == 1) mouse_left_ = false;
      break;
    default: break;
  }
}

void SimMedia::deliver_due() {
  // The storage is reset only once every event has been read, which keeps queue_head_ valid while
  // some are still waiting.
  if (queue_head_ == queue_.size()) {
    queue_.clear();
    queue_head_ = 0;
  }
  std::size_t n = 0;
  // The script is sorted, so the first event not yet due ends the scan. State changes on delivery,
  // not on polling, so key_down() can run ahead of the events the caller has read.
  while (n < script_.size() && script_[n].time <= clock_) {
    apply_state(script_[n].ev);
    queue_.push_back(script_[n].ev);
    ++n;
  }
  script_.erase(script_.begin(), script_.begin() + static_cast<std::ptrdiff_t>(n));
  // Timers fire once, after the scripted events, and in id order rather than due order: at clock
  // 100, timer 1 due at 90 is queued before timer 2 due at 80.
  for (auto it = timers_.begin(); it != timers_.end();) {
    if (it->second.first <= clock_) {
      Event ev;
      ev.type = EventType::User;
      ev.user_type = it->second.second;
      ev.raw_type = it->second.second;
      queue_.push_back(ev);
      it = timers_.erase(it);
    } else {
      ++it;
    }
  }
}

void SimMedia::pump_events() { deliver_due(); }

bool SimMedia::poll_event(Event& out) {
  ++poll_calls;
  deliver_due();
  if (queue_head_ >= queue_.size()) return false;
  out = queue_[queue_head_++];
  return true;
}

// Reading takes the motion collected since the last call: moves of 3 and -1 give 2, and a second
// read gives 0.
void SimMedia::mouse_state(int& rel_dx, bool& left_down) {
  rel_dx = mouse_dx_;
  mouse_dx_ = 0;
  left_down = mouse_left_;
}

int SimMedia::add_timer(uint32_t ms, uint32_t user_type) {
  int id = next_timer_++;
  timers_[id] = {clock_ + ms, user_type};
  return id;
}

// An unknown or already fired id is ignored. An event the timer has already queued still arrives.
void SimMedia::remove_timer(int id) { timers_.erase(id); }

bool SimMedia::desktop_size(int& w, int& h) {
  w = 800;
  h = 600;
  return true;
}

bool SimMedia::create_window(const std::string& title, int w, int h) {
  window_created = true;
  window_w = w;
  window_h = h;
  window_title = title;
  return true;
}

// ---- mixer ----

bool SimMedia::mix_open(const MixerFormat& want, int, const char* device, std::string& error) noexcept {
  try {
    ++open_attempts;
    open_requests.push_back(device ? std::optional<std::string>(device) : std::nullopt);
    open_formats.push_back(want);
    if (mixer_open) {
      error = "Audio device already open";
      return false;
    }
    if (device) {
      bool listed = std::find(devices.begin(), devices.end(), device) != devices.end();
      if (!listed || failing_devices.count(device)) {
        error = std::string("No such device: ") + device;
        return false;
      }
    } else if (default_device_fails || devices.empty()) {
      error = "No available audio device";
      return false;
    }
    mixer_open = true;
    mixer_lost = false;
    mixer_format = want;
    if (granted_frequency) mixer_format.frequency = *granted_frequency;
    if (granted_channels) mixer_format.channels = *granted_channels;
    mixer_device = device ? std::optional<std::string>(device) : std::nullopt;
    channels.assign(8, Channel{});  // SDL2_mixer opens with 8 channels
    return true;
  } catch (const std::exception&) {
    // No room to note the call: it fails, as the mixer's own calls do.
    return false;
  }
}

void SimMedia::mix_close() noexcept {
  try {
    if (!mixer_open) return;
    mixer_open = false;
    mixer_lost = false;
    for (auto& c : chunks) c.live = false;
    music_path.clear();
    music_is_playing = false;
    music_is_paused = false;
    channels.assign(8, Channel{});
  } catch (const std::exception&) {
    // No room to note the call: it fails, as the mixer's own calls do.
    mixer_open = false;
  }
}

bool SimMedia::mix_query(MixerFormat& out) noexcept {
  if (!mixer_open) return false;
  out = mixer_format;
  return true;
}

int SimMedia::mix_channels(int want) noexcept {
  try {
    if (want >= 0) channels.resize(static_cast<std::size_t>(want));
    return static_cast<int>(channels.size());
  } catch (const std::exception&) {
    // No room to note the call: it fails, as the mixer's own calls do.
    return static_cast<int>(channels.size());
  }
}

ChunkId SimMedia::mix_load(const std::string& path, std::string& error) noexcept {
  try {
    if (!mixer_open) {
      error = "Audio device hasn't been opened";
      return kNoChunk;
    }
    if ((check_files_exist && !path_exists_utf8(path)) || undecodable.count(path)) {
      error = "Unrecognized audio format";
      return kNoChunk;
    }
    chunks.push_back({path, 0, true});
    return static_cast<ChunkId>(chunks.size() - 1);
  } catch (const std::exception&) {
    // No room to note the call: it fails, as the mixer's own calls do.
    return kNoChunk;
  }
}

ChunkId SimMedia::mix_raw_chunk(std::size_t bytes) noexcept {
  try {
    if (!mixer_open) return kNoChunk;
    chunks.push_back({"", bytes, true});
    return static_cast<ChunkId>(chunks.size() - 1);
  } catch (const std::exception&) {
    // No room to note the call: it fails, as the mixer's own calls do.
    return kNoChunk;
  }
}

void SimMedia::mix_free(ChunkId id) noexcept {
  if (id >= 0 && static_cast<std::size_t>(id) < chunks.size()) chunks[static_cast<std::size_t>(id)].live = false;
}

int SimMedia::mix_play(int channel, ChunkId id, int loops) noexcept {
  try {
    if (!mixer_open || id < 0 || static_cast<std::size_t>(id) >= chunks.size() ||
        !chunks[static_cast<std::size_t>(id)].live)
      return -1;
    if (channel < 0) channel = mix_free_channel();
    if (channel < 0 || static_cast<std::size_t>(channel) >= channels.size()) return -1;
    Channel& c = channels[static_cast<std::size_t>(channel)];
    c.chunk = id;
    c.loops = loops;
    c.playing = true;
    c.started_at = clock_;
    ++c.plays;
    plays.push_back({clock_, channel, chunks[static_cast<std::size_t>(id)].path, loops});
    return channel;
  } catch (const std::exception&) {
    // No room to note the call: it fails, as the mixer's own calls do.
    return -1;
  }
}

void SimMedia::mix_halt(int channel) noexcept {
  if (channel < 0) {
    for (auto& c : channels) c.playing = false;
  } else if (static_cast<std::size_t>(channel) < channels.size()) {
    channels[static_cast<std::size_t>(channel)].playing = false;
  }
}

bool SimMedia::mix_playing(int channel) noexcept {
  return channel >= 0 && static_cast<std::size_t>(channel) < channels.size() &&
         channels[static_cast<std::size_t>(channel)].playing;
}

int SimMedia::mix_free_channel() noexcept {
  for (std::size_t i = 0; i < channels.size(); ++i)
    if (!channels[i].playing) return static_cast<int>(i);
  return -1;
}

bool SimMedia::mix_panning(int channel, uint8_t left, uint8_t right) noexcept {
  if (!mixer_open || channel < 0 || static_cast<std::size_t>(channel) >= channels.size()) return false;
  channels[static_cast<std::size_t>(channel)].left = left;
  channels[static_cast<std::size_t>(channel)].right = right;
  return true;
}

void SimMedia::mix_volume(int channel, int volume) noexcept {
  if (channel >= 0 && static_cast<std::size_t>(channel) < channels.size())
    channels[static_cast<std::size_t>(channel)].volume = volume;
}

bool SimMedia::music_load(const std::string& path, std::string& error) noexcept {
  try {
    if (!mixer_open || !path_exists_utf8(path) || undecodable.count(path)) {
      error = mixer_open ? "Couldn't open music file" : "Audio device hasn't been opened";
      return false;
    }
    music_path = path;
    return true;
  } catch (const std::exception&) {
    // No room to note the call: it fails, as the mixer's own calls do.
    return false;
  }
}

bool SimMedia::music_play_loop(std::string& error) noexcept {
  try {
    if (!mixer_open || music_path.empty()) {
      error = "no music loaded";
      return false;
    }
    music_is_playing = true;
    music_is_paused = false;
    ++music_starts;
    music_started.push_back(music_path);
    return true;
  } catch (const std::exception&) {
    // No room to note the call: it fails, as the mixer's own calls do.
    return false;
  }
}

void SimMedia::music_halt() noexcept {
  music_is_playing = false;
  music_is_paused = false;
}

void SimMedia::music_pause() noexcept {
  if (music_is_playing) music_is_paused = true;
}

void SimMedia::music_resume() noexcept { music_is_paused = false; }

void SimMedia::remove_device(const std::string& name) {
  devices.erase(std::remove(devices.begin(), devices.end(), name), devices.end());
  // An absent mixer_device never equals a name, so a mixer opened on the default device is not
  // marked lost.
  if (mixer_open && mixer_device == name) {
    mixer_lost = true;
    Event ev;
    ev.type = EventType::AudioDeviceRemoved;
    ev.raw_type = 0x1101;  // SDL_AUDIODEVICEREMOVED
    at(clock_, ev);
  }
}

// The pointer goes stale when channels is resized or reassigned, as by mix_channels(), mix_open()
// or mix_close().
const SimMedia::Channel* SimMedia::channel(int index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= channels.size()) return nullptr;
  return &channels[static_cast<std::size_t>(index)];
}

// Searches the log from the newest entry. The match is on plain text, so "hit.wav" also finds
// "bighit.wav", and an empty suffix matches the latest play.
int SimMedia::last_channel_of(const std::string& suffix) const {
  for (auto it = plays.rbegin(); it != plays.rend(); ++it) {
    if (it->path.size() >= suffix.size() &&
        it->path.compare(it->path.size() - suffix.size(), suffix.size(), suffix) == 0)
      return it->channel;
  }
  return -1;
}

}  // namespace media

}  // namespace korvel
