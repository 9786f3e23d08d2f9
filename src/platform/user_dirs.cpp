/*
 * Works out the player's folder and, separately, creates it. per_user_folder supplies the process
 * environment and a home from the user database to xdg_user_folder, which holds the rules and
 * reads variables only through the lookup it is given. Failures come back as an empty string or
 * false.
 */
#include "platform/user_dirs.h"

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/fileio.h"
#include "platform/os.h"

#if !defined(_WIN32)
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace korvel {

namespace fs = std::filesystem;

namespace {

constexpr const char* kGameFolder = "korvel";

// Only an absolute path names a folder: a relative one would depend on where the game was started.
bool absolute(const std::optional<std::string>& value) {
  return value && !value->empty() && path_of_utf8(*value).is_absolute();
}

std::string account_home() {
#if defined(_WIN32)
  return {};
#else
  std::vector<char> buf(16384);
  struct passwd pw {};
  struct passwd* found = nullptr;
  // Zero with found still null means the user has no entry. The home lies in buf, so it is
  // returned as a copy.
  if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &found) != 0 || !found || !found->pw_dir) return {};
  return found->pw_dir;
#endif
}

}  // namespace

std::string xdg_user_folder(UserFolder which, const EnvLookup& env, const std::string& fallback_home) {
  try {
    const bool config = which == UserFolder::config;
    // Normalised by text alone, without following links: /home/a/../b gives /home/b/korvel.
    if (auto value = env(config ? "XDG_CONFIG_HOME" : "XDG_STATE_HOME"); absolute(value))
      return utf8_of_path((path_of_utf8(*value) / kGameFolder).lexically_normal());
    std::optional<std::string> home = env("HOME");
    if (!absolute(home)) home = fallback_home;
    if (!absolute(home)) return {};
    fs::path base = path_of_utf8(*home) / (config ? fs::path(".config") : fs::path(".local") / "state");
    return utf8_of_path((base / kGameFolder).lexically_normal());
  } catch (const std::exception&) {
    return {};  // a path the system cannot take (not UTF-8 on Windows): no folder
  }
}

std::string per_user_folder(build::Kind kind, UserFolder which) {
  if (kind != build::Kind::linux_package) return {};
  // The user database is asked only when HOME is not absolute, as its answer would go unused
  // otherwise.
  std::optional<std::string> home = os::get_env("HOME");
  return xdg_user_folder(
      which, [](const char* name) { return os::get_env(name); }, absolute(home) ? std::string() : account_home());
}

bool make_private_folders(const std::string& folder) {
  if (folder.empty()) return false;
  try {
    fs::path p = path_of_utf8(folder);
    std::error_code ec;
    if (fs::is_directory(p, ec)) return true;
    // The missing folders, the outermost first.
    std::vector<fs::path> missing;
    // With only /home/a there, /home/a/.config/korvel collects korvel, then .config; the reverse
    // walk below makes .config first, since mkdir needs the parent.
    for (fs::path q = p; !q.empty() && !fs::exists(q, ec); q = q.parent_path()) {
      missing.push_back(q);
      // A root is its own parent, so a missing one would otherwise loop for ever.
      if (q == q.parent_path()) break;
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
#if defined(_WIN32)
      fs::create_directory(*it, ec);
#else
      // EEXIST is let through because another process may have made the folder meanwhile; the
      // check at the end still refuses anything that is not a folder.
      if (::mkdir(it->c_str(), 0700) != 0 && errno != EEXIST) return false;
#endif
    }
    return fs::is_directory(p, ec);
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace korvel
