// The sound registry: every sound effect of the game, addressed by name.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/media.h"

namespace korvel {

// Which of the player's volumes of Options, Sound scales a sound. None: only the master volume.
enum class SoundGroup { None, Effects, Crowd, Announcer };

// Every call here is noexcept and reports by its return value: a sound that cannot be played is no
// reason to stop a match. The few steps that allocate (a name heard for the first time, a path, a log
// line) absorb their failure where it happens and log it (report/diag.h, diag_absorbed).
class SoundMgr {
 public:
  // Lives for the run; names come and go (menus load and free theirs, the announcer reloads its word).
  struct Entry {
    bool has_sound = false;  // `sounds`: a chunk (or the silent placeholder) is held
    media::ChunkId chunk = media::kNoChunk;
    std::optional<int> channel;           // `channels`: last channel played on, or the reserved one
    std::optional<double> volume;         // `volumes`: 0.0 .. 1.0
    std::optional<int> pan;               // `pans`: -100 .. 100
    bool missing = false;                 // `missing`
    std::optional<int> reserved;          // `reserved`
    std::optional<std::string> path;      // `paths`
    SoundGroup group = SoundGroup::None;  // outlives a load and a free, as the reservation does
  };

  // True when the sound is held and can be played (false: missing, undecodable, or no mixer open).
  bool load(const std::string& name, const std::string& relative_path) noexcept;
  std::optional<int> reserve(const std::string& name) noexcept;
  std::optional<int> play(const std::string& name, bool loop = false,
                          std::optional<double> volume = std::nullopt) noexcept;
  void stop() noexcept;  // every channel
  void stop(const std::string& name) noexcept;
  void free(const std::string& name) noexcept;
  void set_volume(const std::string& name, double volume_percent) noexcept;
  void set_pan(const std::string& name, double pan) noexcept;
  // The group whose volume (Options, Sound) scales the name from now on.
  void set_group(const std::string& name, SoundGroup group) noexcept;
  void _apply_panvol(const std::string& name) noexcept;
  void apply_master_volume() noexcept;
  static double _master_volume_factor() noexcept;
  // The player's volume of the group, 0.0 to 1.0 (1.0 for None).
  static double group_volume_factor(SoundGroup group) noexcept;
  void reload_all() noexcept;

  // For tests and the menus: what the registry holds about a name (null when it never heard of it).
  const Entry* entry(const std::string& name) const;
  // Every name the registry holds, in no particular order.
  std::vector<std::string> names() const;
  void clear();

 private:
  media::ChunkId decode_or_placeholder(const std::string& path, bool& missing);
  void apply_panvol(Entry& e) noexcept;
  // The entry of `name`, made when missing; null (and logged) when it cannot be made.
  Entry* entry_for(const std::string& name, std::string_view what) noexcept;

  std::unordered_map<std::string, Entry> entries_;
  std::vector<std::string> reservation_order_;
};

extern SoundMgr SND;

std::optional<int> PlaySound(const std::string& handle, bool loop = false,
                             std::optional<double> volume = std::nullopt) noexcept;
void StopSound(const std::string& handle) noexcept;
void StopSound(int handle) noexcept;  // -1 stops every channel
void SoundVolume(const std::string& handle, double volume) noexcept;
void SoundPan(const std::string& handle, double pan) noexcept;

}  // namespace korvel
