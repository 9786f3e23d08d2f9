// The settings file's format, apart from any file or global state: the body, the sealing with a key
// and the opening with one of several keys, and applying a body to the settings.
//
// Layout: "ZT1", a 16-byte nonce, the body XOR a keystream, and an HMAC-SHA256 over nonce and
// ciphertext. The keystream is PBKDF2-HMAC-SHA256 of the key with the nonce as salt, as long as
// the body. The body is compact ASCII JSON.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/settings.h"

namespace korvel {

using ConfigKey = std::array<uint8_t, 32>;
using ConfigNonce = std::array<uint8_t, 16>;

inline constexpr std::string_view kConfigMagic = "ZT1";
inline constexpr std::size_t kConfigMacBytes = 32;
inline constexpr std::size_t kConfigMinFileBytes = 3 + 16 + kConfigMacBytes;  // an empty body
inline constexpr int kConfigKdfIterations = 100000;
// The real file is about 180 bytes. A larger one than this is not opened at all: the key stretching
// costs one run of the iterations for every 32 bytes of body, so a big sealed file would hold the
// start of the game for minutes.
inline constexpr std::size_t kConfigMaxFileBytes = 16 * 1024;

// How many keystreams have been derived in this run (each is the costly key stretching).
uint64_t config_keystreams_derived();

// SHA-256 of the key material.
ConfigKey config_key(std::string_view material);

// The body for these settings: {"v":2,"music_volume":5.0,...} in the fixed member order, then the
// options of Options, Speech and Sound that differ from their defaults (unknown to 1.25, which reads
// past them).
std::string config_body(const Settings& s);

// The whole file for this body, key and nonce; nothing when the cryptography library fails.
std::optional<std::string> seal_config(std::string_view body, const ConfigKey& key, const ConfigNonce& nonce);

// The body of a file that one of the keys opens (in the order given): it is at most
// kConfigMaxFileBytes long, its MAC matches (compared in constant time), and the deciphered body is
// strict UTF-8 and JSON. Nothing when no key gets through.
std::optional<std::string> open_config(std::string_view file, const std::vector<ConfigKey>& keys);

enum class ApplyResult {
  Rejected,         // not a JSON object: nothing applied
  Stopped,          // a volume that is not a number ended the applying there
  Applied,          // every member that is present applied
  AppliedPreAudio,  // the same, from a body older than the master volume and the device
};

// Applies the members of `body` over `s`, in the order and with the clamps of the format. `languages`
// lists the language codes with a file; it is asked only when the body names a language. "host" and
// "lang" count only as strings: any other type leaves that setting as it is.
ApplyResult apply_config_body(std::string_view body, Settings& s,
                              const std::function<std::vector<std::string>()>& languages);

enum class LegacyResult { NotJson, Unchanged, Changed };

// Applies the older plain audio settings ("master_volume", "audio_device") over `s`.
LegacyResult apply_legacy_prefs(std::string_view json_text, Settings& s);

}  // namespace korvel
