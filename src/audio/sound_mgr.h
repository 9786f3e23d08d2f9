// The sound registry: every sound effect of the game, addressed by name.
#pragma once

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/media.h"

namespace korvel {

class SoundMgr {
 public:
  // Lives for the run; names come and go (menus load and free theirs, the announcer reloads its word).
  struct Entry {
    bool has_sound = false;  // `sounds`: a chunk (or the silent placeholder) is held
    media::ChunkId chunk = media::kNoChunk;
    std::optional<int> channel;       // `channels`: last channel played on, or the reserved one
    std::optional<double> volume;     // `volumes`: 0.0 .. 1.0
    std::optional<int> pan;           // `pans`: -100 .. 100
    bool missing = false;             // `missing`
    std::optional<int> reserved;      // `reserved`
    std::optional<std::string> path;  // `paths`
  };

  std::string load(const std::string& name, const std::string& relative_path);
  std::optional<int> reserve(const std::string& name);
  std::optional<int> play(const std::string& name, bool loop = false, std::optional<double> volume = std::nullopt);
  void stop();  // every channel
  void stop(const std::string& name);
  void free(const std::string& name);
  void set_volume(const std::string& name, double volume_percent);
  void set_pan(const std::string& name, double pan);
  void _apply_panvol(const std::string& name);
  void apply_master_volume();
  static double _master_volume_factor();
  void reload_all();

  // For tests and the menus: what the registry holds about a name (null when it never heard of it).
  const Entry* entry(const std::string& name) const;
  void clear();

 private:
  media::ChunkId decode_or_placeholder(const std::string& path, bool& missing);
  void apply_panvol(Entry& e);

  std::unordered_map<std::string, Entry> entries_;
  std::vector<std::string> reservation_order_;
};

extern SoundMgr SND;

std::optional<int> PlaySound(const std::string& handle, bool loop = false, std::optional<double> volume = std::nullopt);
void StopSound(const std::string& handle);
void StopSound(int handle);  // -1 stops every channel
void SoundVolume(const std::string& handle, double volume);
void SoundPan(const std::string& handle, double pan);

}  // namespace korvel
