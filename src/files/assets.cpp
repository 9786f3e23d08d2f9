#include "files/assets.h"

#include <algorithm>
#include <array>
#include <filesystem>

#include "korvel_build.h"
#include "platform/fileio.h"
#include "platform/os.h"
#include "report/diag.h"

namespace korvel {

namespace fs = std::filesystem;

std::string ROOT;

std::string pjoin_parts(std::initializer_list<std::string_view> parts) {
  fs::path p = path_of_utf8(ROOT);
  for (std::string_view part : parts) p /= path_of_utf8(part);
  return utf8_of_path(p);
}

namespace {

// A folder of that name inside `dir` (a file of that name does not count). Throws on a file-system
// error other than "not there", which sends the search to its last candidate.
bool holds(const fs::path& dir, const char* name) { return fs::is_directory(dir / name); }

bool holds_data(const fs::path& dir) { return holds(dir, "Sounds") || holds(dir, "Menu") || holds(dir, "lang"); }

}  // namespace

std::string _detect_asset_root(bool packaged, const std::string& exe_path, const std::string& cwd,
                               const std::string& dev_asset_dir, const std::string& package_data_dir) {
  fs::path exe_dir;
  try {
    if (!exe_path.empty()) exe_dir = path_of_utf8(exe_path).parent_path();
    if (packaged && !exe_dir.empty()) {
      // Packaging tools put the data in one of these beside the executable.
      for (const fs::path& c : {exe_dir / "_internal", exe_dir / "_internal" / "internal", exe_dir / "internal"})
        if (holds_data(c)) return utf8_of_path(c);
      if (holds(exe_dir, "Sounds")) return utf8_of_path(exe_dir);
    }
    if (!cwd.empty() && holds(path_of_utf8(cwd), "Sounds")) return cwd;
    // The Linux package keeps its data in a folder of its own, found from the executable's place so that
    // the package runs wherever it was unpacked.
    if (packaged && !package_data_dir.empty() && !exe_dir.empty())
      return utf8_of_path((exe_dir / path_of_utf8(package_data_dir)).lexically_normal());
  } catch (const std::exception& e) {
    diag_absorbed("assets: looking for the game data", e.what());
  }
  // The folder that holds the program itself: beside the executable, or the source tree's assets.
  if (!packaged) return dev_asset_dir;
  return exe_dir.empty() ? cwd : utf8_of_path(exe_dir);
}

std::string _detect_asset_root(bool packaged, const std::string& exe_path) {
  std::error_code ec;
  fs::path cwd = fs::current_path(ec);
  return _detect_asset_root(packaged, exe_path, ec ? std::string() : utf8_of_path(cwd), build::kDevAssetDir,
                            build::kPackageDataDir);
}

void init_asset_root() { ROOT = _detect_asset_root(build::kPackaged, os::executable_path()); }

std::vector<std::string> available_languages() {
  std::vector<std::string> out;
  std::error_code ec;
  for (fs::directory_iterator it(path_of_utf8(pjoin("lang")), ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = utf8_of_path(it->path().filename());
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".lng") == 0)
      out.push_back(name.substr(0, name.size() - 4));
  }
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace korvel
