// Scratch folders for the file tests: the asset root and the working folder of a test are its own,
// so tests never touch the shipped data or the developer's settings and can run side by side.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <string_view>

#include "files/assets.h"
#include "support/sim_fixture.h"

namespace korvel {

namespace fs = std::filesystem;

class TempFolder {
 public:
  TempFolder() {
    std::mt19937_64 rng{std::random_device{}()};
    do {
      path_ = fs::temp_directory_path() / ("korvel-test-" + std::to_string(rng()));
    } while (!fs::create_directory(path_));
  }
  ~TempFolder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const fs::path& path() const { return path_; }
  fs::path operator/(const std::string& rel) const { return path_ / rel; }

  // Writes the bytes to a file under the folder, creating the folders on the way.
  fs::path write(const std::string& rel, std::string_view bytes) const {
    fs::path p = path_ / rel;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return p;
  }
  void mkdir(const std::string& rel) const { fs::create_directories(path_ / rel); }

 private:
  fs::path path_;
};

inline std::string slurp(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// Every entry of a folder, by name: to see that nothing stray was left behind.
inline std::vector<std::string> entries(const fs::path& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

// A fresh game whose asset root is `root` and whose working folder is `work`.
class FilesTest : public SimTest {
 protected:
  TempFolder root, work;

  void SetUp() override {
    SimTest::SetUp();
    ROOT = root.path().string();
    old_cwd_ = fs::current_path();
    fs::current_path(work.path());
  }
  void TearDown() override {
    fs::current_path(old_cwd_);
    SimTest::TearDown();
  }

 private:
  fs::path old_cwd_;
};

}  // namespace korvel
