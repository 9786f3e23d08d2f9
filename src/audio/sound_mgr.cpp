#include "audio/sound_mgr.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "files/assets.h"
#include "files/settings.h"
#include "platform/fileio.h"
#include "report/diag.h"

namespace korvel {

SoundMgr SND;

namespace {

bool mixer_open() {
  media::MixerFormat f;
  return media::get().mix_query(f);
}

// 512 frames of 16-bit stereo silence in the standard format.
constexpr std::size_t kPlaceholderBytes = 2048;

}  // namespace

double SoundMgr::_master_volume_factor() noexcept { return std::clamp(CFG.Config_MasterVolume / 100.0, 0.0, 1.0); }

double SoundMgr::group_volume_factor(SoundGroup group) noexcept {
  int percent = 100;
  switch (group) {
    case SoundGroup::None: break;
    case SoundGroup::Effects: percent = CFG.effects_volume; break;
    case SoundGroup::Crowd: percent = CFG.crowd_volume; break;
    case SoundGroup::Announcer: percent = CFG.announcer_volume; break;
  }
  return std::clamp(percent / 100.0, 0.0, 1.0);
}

namespace {

// The stereo field as the player chose it in Options, Sound; Normal leaves the pan as it is.
double heard_pan(double p) {
  switch (CFG.stereo) {
    case StereoMode::Normal: break;
    case StereoMode::Swapped: return -p;
    // Every side pulled towards the middle, so that a sound far to one side still reaches both ears.
    case StereoMode::Narrow: return p * 0.6;
  }
  return p;
}

}  // namespace

media::ChunkId SoundMgr::decode_or_placeholder(const std::string& path, bool& missing) {
  if (!path_exists_utf8(path)) {
    missing = true;
    return media::get().mix_raw_chunk(kPlaceholderBytes);
  }
  std::string err;
  media::ChunkId c = media::get().mix_load(path, err);
  missing = c == media::kNoChunk;
  return c;
}

SoundMgr::Entry* SoundMgr::entry_for(const std::string& name, std::string_view what) noexcept {
  try {
    return &entries_[name];
  } catch (const std::exception& e) {
    diag_absorbed(what, e.what());
    return nullptr;
  }
}

bool SoundMgr::load(const std::string& name, const std::string& relative_path) noexcept {
  Entry* found = entry_for(name, "audio: sound not loaded");
  if (!found) return false;
  Entry& e = *found;
  if (e.has_sound) media::get().mix_free(e.chunk);
  e.has_sound = false;
  e.chunk = media::kNoChunk;
  e.volume = 1.0;
  e.pan = 0;
  try {
    std::string path = path_of_utf8(relative_path).is_absolute() ? relative_path : pjoin(ROOT, relative_path);
    e.path = path;
    if (!mixer_open()) {
      e.missing = true;
    } else {
      bool missing = false;
      e.chunk = decode_or_placeholder(path, missing);
      e.missing = missing;
      e.has_sound = e.chunk != media::kNoChunk;
      // A silent stroke or goal is the first thing a player notices of a damaged installation.
      if (missing) _diag("audio: missing sound " + path);
    }
  } catch (const std::exception& ex) {
    // No path could be made (a name that is not UTF-8 on Windows, no memory): the name plays nothing.
    e.missing = true;
    diag_absorbed("audio: sound not loaded", ex.what());
  }
  return e.has_sound && !e.missing;
}

std::optional<int> SoundMgr::reserve(const std::string& name) noexcept {
  Entry* found = entry_for(name, "audio: no channel reserved");
  if (!found) return std::nullopt;
  Entry& e = *found;
  if (e.reserved) return e.reserved;
  if (!mixer_open()) return std::nullopt;
  try {
    reservation_order_.push_back(name);
  } catch (const std::exception& ex) {
    diag_absorbed("audio: no channel reserved", ex.what());
    return std::nullopt;
  }
  int n = media::get().mix_channels(-1);
  media::get().mix_channels(n + 1);
  e.reserved = n;
  e.channel = n;
  return n;
}

std::optional<int> SoundMgr::play(const std::string& name, bool loop, std::optional<double> volume) noexcept {
  auto it = entries_.find(name);
  if (it == entries_.end() || !it->second.has_sound || it->second.missing) return std::nullopt;
  Entry& e = it->second;
  if (!mixer_open()) return std::nullopt;
  int loops = loop ? -1 : 0;
  int channel;
  if (e.reserved) {
    channel = *e.reserved;
  } else if (e.channel) {
    channel = *e.channel;
  } else {
    channel = media::get().mix_free_channel();
    if (channel < 0) {
      media::get().mix_channels(media::get().mix_channels(-1) + 4);
      channel = media::get().mix_free_channel();
    }
    if (channel < 0) return std::nullopt;
  }
  // The mixer drops a channel's gains when what plays there ends or is cut off, and the mixing thread may
  // run between a start and the gains that follow it. Cutting off first and setting the gains on the idle
  // channel makes the sound start at its place and loudness, never at full volume for a moment.
  if (media::get().mix_playing(channel)) media::get().mix_halt(channel);
  e.channel = channel;
  if (volume) e.volume = std::clamp(*volume / 100.0, 0.0, 1.0);
  apply_panvol(e);
  int used = media::get().mix_play(channel, e.chunk, loops);
  if (used < 0) return std::nullopt;
  return used;
}

void SoundMgr::stop() noexcept {
  if (mixer_open()) media::get().mix_halt(-1);
}

void SoundMgr::stop(const std::string& name) noexcept {
  auto it = entries_.find(name);
  if (it == entries_.end() || !it->second.channel || !mixer_open()) return;
  media::get().mix_halt(*it->second.channel);
}

void SoundMgr::free(const std::string& name) noexcept {
  auto it = entries_.find(name);
  if (it == entries_.end()) return;
  stop(name);
  Entry& e = it->second;
  if (e.has_sound) media::get().mix_free(e.chunk);
  // The reservation and the missing flag outlive a free: a name loaded again keeps its channel.
  e.has_sound = false;
  e.chunk = media::kNoChunk;
  e.channel.reset();
  e.volume.reset();
  e.pan.reset();
  e.path.reset();
}

void SoundMgr::set_volume(const std::string& name, double volume_percent) noexcept {
  Entry* found = entry_for(name, "audio: volume not kept");
  if (!found) return;
  Entry& e = *found;
  e.volume = std::clamp(volume_percent / 100.0, 0.0, 1.0);
  if (!e.missing) apply_panvol(e);
}

void SoundMgr::set_pan(const std::string& name, double pan) noexcept {
  Entry* found = entry_for(name, "audio: pan not kept");
  if (!found) return;
  Entry& e = *found;
  double t = std::trunc(pan);
  e.pan = static_cast<int>(std::clamp(t, -100.0, 100.0));
  if (!e.missing) apply_panvol(e);
}

void SoundMgr::set_group(const std::string& name, SoundGroup group) noexcept {
  Entry* found = entry_for(name, "audio: group not kept");
  if (!found || found->group == group) return;
  found->group = group;
  if (!found->missing) apply_panvol(*found);
}

void SoundMgr::_apply_panvol(const std::string& name) noexcept {
  auto it = entries_.find(name);
  if (it != entries_.end()) apply_panvol(it->second);
}

void SoundMgr::apply_panvol(Entry& e) noexcept {
  if (!e.channel) return;
  media::MixerFormat format;
  if (!media::get().mix_query(format)) return;  // closed: no channel to touch
  const double v = e.volume.value_or(1.0) * group_volume_factor(e.group);
  const double p = heard_pan(e.pan.value_or(0) / 100.0);
  const double m = _master_volume_factor();
  double left = v, right = v;
  if (p < 0)
    right = v * (1 + p);
  else
    left = v * (1 - p);
  left *= m;
  right *= m;
  left = std::clamp(left, 0.0, 1.0);
  right = std::clamp(right, 0.0, 1.0);
  if (format.channels == 1) {
    // A mono device has one gain per channel: the louder side decides.
    media::get().mix_volume(*e.channel, static_cast<int>(std::max(left, right) * 128));
    return;
  }
  media::get().mix_panning(*e.channel, static_cast<uint8_t>(left * 255), static_cast<uint8_t>(right * 255));
  media::get().mix_volume(*e.channel, 128);
}

void SoundMgr::apply_master_volume() noexcept {
  for (auto& [name, e] : entries_) apply_panvol(e);
}

void SoundMgr::reload_all() noexcept {
  const bool open = mixer_open();
  for (auto& [name, e] : entries_) {
    if (!e.path) continue;
    if (e.has_sound) media::get().mix_free(e.chunk);  // a no-op for chunks that died with the old mixer
    bool missing = false;
    try {
      e.chunk = decode_or_placeholder(*e.path, missing);
    } catch (const std::exception& ex) {
      diag_absorbed("audio: sound not reloaded", ex.what());
      e.chunk = media::kNoChunk;
    }
    if (e.chunk == media::kNoChunk && !missing) {
      missing = true;
      e.chunk = media::get().mix_raw_chunk(kPlaceholderBytes);
    }
    e.missing = missing;
    e.has_sound = e.chunk != media::kNoChunk;
  }
  if (!open) return;  // nothing decoded and no channel to bind; the next open reloads again
  for (const std::string& name : reservation_order_) {
    auto it = entries_.find(name);
    if (it == entries_.end()) continue;  // every reserved name has its entry; cleared together
    Entry& e = it->second;
    int index = *e.reserved;
    int count = media::get().mix_channels(-1);
    if (index >= count) media::get().mix_channels(index + 4);
    e.channel = index < media::get().mix_channels(-1) ? std::optional<int>(index) : std::nullopt;
  }
  apply_master_volume();
}

std::vector<std::string> SoundMgr::names() const {
  std::vector<std::string> out;
  out.reserve(entries_.size());
  for (const auto& [name, e] : entries_) out.push_back(name);
  return out;
}

const SoundMgr::Entry* SoundMgr::entry(const std::string& name) const {
  auto it = entries_.find(name);
  return it == entries_.end() ? nullptr : &it->second;
}

void SoundMgr::clear() {
  entries_.clear();
  reservation_order_.clear();
}

std::optional<int> PlaySound(const std::string& handle, bool loop, std::optional<double> volume) noexcept {
  return SND.play(handle, loop, volume);
}
void StopSound(const std::string& handle) noexcept { SND.stop(handle); }
void StopSound(int handle) noexcept {
  if (handle == -1) SND.stop();
}
void SoundVolume(const std::string& handle, double volume) noexcept { SND.set_volume(handle, volume); }
void SoundPan(const std::string& handle, double pan) noexcept { SND.set_pan(handle, pan); }

}  // namespace korvel
