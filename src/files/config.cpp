#include "files/config.h"

#include <openssl/rand.h>

#include <exception>
#include <filesystem>

#include "files/assets.h"
#include "files/settings.h"
#include "korvel_version.h"
#include "platform/fileio.h"
#include "platform/os.h"
#include "platform/places.h"
#include "platform/user_dirs.h"
#include "report/diag.h"

namespace korvel {

namespace fs = std::filesystem;

namespace {

// Far above any real settings file; a larger one is not ours and is not read into memory.
constexpr std::size_t kMaxConfigBytes = 1u << 20;

std::string working_folder() {
  std::error_code ec;
  const fs::path cwd = fs::current_path(ec);
  return ec ? std::string() : utf8_of_path(cwd);
}

std::string settings_file(build::Kind kind, const char* name) {
  // The Linux package keeps the player's settings in their home (user_dirs.h).
  if (std::string per_user = per_user_folder(kind, UserFolder::config); !per_user.empty())
    return utf8_of_path(path_of_utf8(per_user) / name);
  std::string folder = places::settings_folder(kind == build::Kind::portable, working_folder());
  if (folder.empty()) folder = working_folder();
  return utf8_of_path(path_of_utf8(folder) / name);
}

}  // namespace

std::string _cfg_read_path(build::Kind kind) {
  const std::string in_use = settings_file(kind, "config.dat");
  if (kind != build::Kind::portable || path_exists_utf8(in_use)) return in_use;
  const std::string game = places::game_folder();
  if (game.empty()) return in_use;
  const std::string beside = utf8_of_path(path_of_utf8(game) / "config.dat");
  return path_exists_utf8(beside) ? beside : in_use;
}

std::string _cfg_path(build::Kind kind) { return settings_file(kind, "config.dat"); }
std::string _legacy_audio_cfg_path(build::Kind kind) { return settings_file(kind, "config.json"); }

ConfigKey _cfg_key_v2() { return config_key(build::kConfigSecretV2); }
// Files of the older scheme match only a build with the same version text.
ConfigKey _cfg_key_v1() { return config_key(std::string(build::kConfigSecretV1) + kGameVersion); }

ConfigSnapshot config_snapshot() { return ConfigSnapshot{CFG, _cfg_path()}; }

void save_config() {
  try {
    request_config_save(config_snapshot());
  } catch (const std::exception& e) {
    diag_absorbed("save_config", e.what());
  }
}

bool write_config(const ConfigSnapshot& snapshot, std::string* error) {
  const auto fail = [error](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  try {
    ConfigNonce nonce;
    if (RAND_bytes(nonce.data(), static_cast<int>(nonce.size())) != 1) return fail("no random nonce");
    auto file = seal_config(config_body(snapshot.settings), _cfg_key_v2(), nonce);
    if (!file) return fail("enciphering failed");
    std::error_code ec;
    // A folder of the player's own that is not there yet is made for them alone.
    make_private_folders(utf8_of_path(path_of_utf8(snapshot.path).parent_path()));
    if (!write_file_replacing(snapshot.path, *file, ec)) return fail(ec.message());
    return true;
  } catch (const std::exception& e) {
    try {
      return fail(e.what());
    } catch (const std::exception&) {
      return false;
    }
  }
}

void retry_failed_config_save(uint32_t now_ms) {
  if (config_save_retry_due(now_ms)) save_config();
}

void load_config() {
  try {
    // Nothing is pending at start-up; a load later in a run waits for the saves before it.
    finish_config_saves(std::chrono::seconds(10));
    std::error_code ec;
    auto bytes = read_file_bytes(_cfg_read_path(), kMaxConfigBytes, ec);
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
    diag_absorbed("load_config", e.what());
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

}  // namespace korvel
