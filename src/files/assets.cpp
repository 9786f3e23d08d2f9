// Asset root: a development build reads the source tree's assets (the full candidate search comes with
// the files work).
#include "files/assets.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "korvel_build.h"

std::string ROOT;

std::string pjoin(const std::string& a, const std::string& b) {
  return (std::filesystem::path(a) / std::filesystem::path(b)).string();
}

std::string pjoin(const std::string& a, const std::string& b, const std::string& c) { return pjoin(pjoin(a, b), c); }

void init_asset_root() { ROOT = build::kDevAssetDir; }

std::vector<std::string> available_languages() {
  std::vector<std::string> out;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(pjoin(ROOT, "lang"), ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".lng") == 0) {
      std::string code = name.substr(0, name.size() - 4);
      std::transform(code.begin(), code.end(), code.begin(), [](unsigned char c) { return std::tolower(c); });
      out.push_back(code);
    }
  }
  return out;
}
