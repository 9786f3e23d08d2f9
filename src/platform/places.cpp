/*
 * Chooses folders in two layers: the choose_ functions decide purely from the folders and flags
 * they are given, while settings_folder and log_folder ask the system for those facts and pass
 * them down. An empty string stands for a folder the system could not name, so it is tested for
 * before use.
 */
#include "platform/places.h"

#include "platform/fileio.h"
#include "platform/os.h"

namespace korvel {

namespace places {

namespace {

constexpr const char* kSettingsFile = "config.dat";

std::string join(const std::string& dir, const char* name) { return utf8_of_path(path_of_utf8(dir) / name); }

}  // namespace

std::string choose_settings_folder(const std::string& game_dir, bool game_dir_writable, const std::string& user_dir,
                                   bool user_file_exists) {
  if (!user_dir.empty() && user_file_exists) return user_dir;
  return choose_writable_folder(game_dir, game_dir_writable, user_dir);
}

std::string choose_writable_folder(const std::string& game_dir, bool game_dir_writable, const std::string& user_dir) {
  if (game_dir_writable || user_dir.empty()) return game_dir;
  return user_dir;
}

std::string game_folder() {
  const std::string exe = os::executable_path();
  if (exe.empty()) return {};
  return utf8_of_path(path_of_utf8(exe).parent_path());
}

std::string settings_folder(bool packaged, const std::string& fallback) {
  if (!packaged) return fallback;
  const std::string game = game_folder();
  if (game.empty()) return fallback;
  const std::string user = os::user_folder(os::UserFolder::Roaming);
  // Without a per-user folder choose_settings_folder could only answer game, so the write test is
  // skipped.
  if (user.empty()) return game;
  const bool user_file = path_exists_utf8(join(user, kSettingsFile));
  // The game's folder is tried only when it matters: a settings file in the per-user folder wins anyway.
  return choose_settings_folder(game, !user_file && os::folder_writable(game), user, user_file);
}

std::string log_folder(bool packaged, const std::string& fallback) {
  if (!packaged) return fallback;
  const std::string game = game_folder();
  if (game.empty()) return fallback;
  const std::string user = os::user_folder(os::UserFolder::Local);
  // Here the logs go to fallback even when the game's folder is writable; settings_folder answers
  // game instead.
  if (user.empty()) return fallback;
  return choose_writable_folder(game, os::folder_writable(game), user);
}

std::string download_folder() {
  // Neither folder is tested for writing, and the result is empty when both are unknown.
  const std::string user = os::user_folder(os::UserFolder::Local);
  return user.empty() ? game_folder() : user;
}

}  // namespace places

}  // namespace korvel
