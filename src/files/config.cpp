#include "files/config.h"

#include <openssl/rand.h>

#include <exception>
#include <filesystem>

#include "files/assets.h"
#include "files/fileio.h"
#include "game/state.h"
#include "platform/os.h"
#include "report/diag.h"

namespace fs = std::filesystem;

namespace {

// Far above any real settings file; a larger one is not ours and is not read into memory.
constexpr std::size_t kMaxConfigBytes = 1u << 20;

std::string settings_file(bool packaged, const char* name) {
  std::error_code ec;
  fs::path folder;
  if (packaged) folder = path_of_utf8(os::executable_path()).parent_path();
  if (folder.empty()) folder = fs::current_path(ec);
  return utf8_of_path(folder / name);
}

}  // namespace

std::string _cfg_path(bool packaged) { return settings_file(packaged, "config.dat"); }
std::string _legacy_audio_cfg_path(bool packaged) { return settings_file(packaged, "config.json"); }

ConfigKey _cfg_key_v2() { return config_key(build::kConfigSecretV2); }
// Files of the older scheme match only a build with the same version text.
ConfigKey _cfg_key_v1() { return config_key(std::string(build::kConfigSecretV1) + R.Version); }

void save_config() {
  try {
    ConfigNonce nonce;
    if (RAND_bytes(nonce.data(), static_cast<int>(nonce.size())) != 1) {
      _diag("save_config: no random nonce");
      return;
    }
    auto file = seal_config(config_body(CFG), _cfg_key_v2(), nonce);
    if (!file) {
      _diag("save_config: enciphering failed");
      return;
    }
    std::error_code ec;
    if (!write_file_replacing(_cfg_path(), *file, ec)) _diag("save_config: " + ec.message());
  } catch (const std::exception& e) {
    _diag(std::string("save_config: ") + e.what());
  }
}

void load_config() {
  try {
    std::error_code ec;
    auto bytes = read_file_bytes(_cfg_path(), kMaxConfigBytes, ec);
    if (!bytes) return;
    auto body = open_config(*bytes, {_cfg_key_v2(), _cfg_key_v1()});
    if (!body) {
      _diag("load_config: config.dat is not ours or is damaged; defaults kept");
      return;
    }
    // A file from before the audio settings: they may still sit in the older plain file.
    if (apply_config_body(*body, CFG, available_languages) == ApplyResult::AppliedPreAudio &&
        _load_legacy_audio_prefs())
      save_config();
  } catch (const std::exception& e) {
    _diag(std::string("load_config: ") + e.what());
  }
}

bool _load_legacy_audio_prefs() {
  const std::string path = _legacy_audio_cfg_path();
  std::error_code ec;
  if (!path_exists_utf8(path)) return false;
  auto text = read_file_bytes(path, kMaxConfigBytes, ec);
  if (!text) return false;
  const LegacyResult result = apply_legacy_prefs(*text, CFG);
  if (result == LegacyResult::NotJson) return false;
  fs::remove(path_of_utf8(path), ec);
  return result == LegacyResult::Changed;
}
