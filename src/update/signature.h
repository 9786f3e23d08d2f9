// Release signatures: the update server publishes a detached Ed25519 signature of every executable,
// and the game runs a downloaded build only when that signature checks out against its build-time key.
// What is signed binds the build to the version it is published as: the version text (the first line
// of kv_version.txt, as the game reads it), one line feed, then every byte of the executable. A build
// offered under any other version text is refused, so a mislabelled release cannot send players round
// an endless loop of updates.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>

namespace korvel {

// The 32 bytes of a public key written as base64 (the form tools/sign_release.sh prints); absent when
// the text is not exactly that.
std::optional<std::array<unsigned char, 32>> decode_release_key(const std::string& base64);

// Whether `signature` (64 raw bytes) is the key's signature of `version` and the whole file. Files
// larger than kMaxReleaseBytes are never accepted: they are read whole to be checked.
inline constexpr std::size_t kMaxReleaseBytes = 256u * 1024u * 1024u;
bool verify_release_file(const std::string& public_key_base64, const std::string& signature, const std::string& version,
                         const std::string& path);

}  // namespace korvel
