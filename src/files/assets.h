// Where the game's data lives (the asset root), and paths under it.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace korvel {

// The asset root: an absolute folder, settled once at start-up.
extern std::string ROOT;

// ROOT joined with the parts. A part that is itself an absolute path starts the path afresh, so
// pjoin(ROOT, "lang") and pjoin("lang") name the same folder.
std::string pjoin_parts(std::initializer_list<std::string_view> parts);
template <typename... Parts>
std::string pjoin(const Parts&... parts) {
  static_assert(sizeof...(Parts) > 0, "pjoin needs at least one part");
  return pjoin_parts({std::string_view(parts)...});
}

// Finds the asset root. `exe_path` is the running executable (empty when unknown), `cwd` the working
// folder (empty when unknown), `dev_asset_dir` the source tree's assets folder that a development
// build falls back to; the packaged build falls back to the executable's folder. `package_data_dir`, when
// not empty, is the package's own data folder relative to the executable's folder (the Linux package's
// ../share/games/korvel): the packaged build takes it after the working folder, whether it holds data or not.
std::string _detect_asset_root(bool packaged, const std::string& exe_path, const std::string& cwd,
                               const std::string& dev_asset_dir, const std::string& package_data_dir = {});
// The same for this process: its executable, its working folder and the build's own asset folder.
std::string _detect_asset_root(bool packaged, const std::string& exe_path);

// Finds the asset root for this build and stores it in ROOT.
void init_asset_root();

// The language codes: every entry of ROOT/lang whose name ends in ".lng", without that ending, in
// the case it has on disk, sorted.
std::vector<std::string> available_languages();

}  // namespace korvel
