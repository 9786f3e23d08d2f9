// What a settings save and a settings load cost, next to the key stretching they are built on.
// Saves happen on every step of a held volume key, so this is the number to watch.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <filesystem>
#include <random>
#include <string>

#include "files/config.h"
#include "files/settings.h"

namespace fs = std::filesystem;

namespace {

// The benchmarks save into a scratch folder, never into the developer's own settings.
class ScratchFolder {
 public:
  ScratchFolder() {
    dir_ = fs::temp_directory_path() / ("korvel-bench-" + std::to_string(std::random_device{}()));
    fs::create_directories(dir_);
    old_ = fs::current_path();
    fs::current_path(dir_);
  }
  ~ScratchFolder() {
    fs::current_path(old_);
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

 private:
  fs::path dir_, old_;
};

void BM_Pbkdf2_32Bytes(benchmark::State& state) {
  const ConfigKey key = _cfg_key_v2();
  unsigned char salt[16] = {1, 2, 3};
  unsigned char out[32];
  for (auto _ : state) {
    PKCS5_PBKDF2_HMAC(reinterpret_cast<const char*>(key.data()), 32, salt, 16, kConfigKdfIterations, EVP_sha256(),
                      sizeof out, out);
    benchmark::DoNotOptimize(out);
  }
}

// The keystream is as long as the body: one run of the iterations per 32 bytes of it.
void BM_Pbkdf2_DefaultBody(benchmark::State& state) {
  const ConfigKey key = _cfg_key_v2();
  const std::string body = config_body(Settings{});
  unsigned char salt[16] = {1, 2, 3};
  std::string out(body.size(), '\0');
  for (auto _ : state) {
    PKCS5_PBKDF2_HMAC(reinterpret_cast<const char*>(key.data()), 32, salt, 16, kConfigKdfIterations, EVP_sha256(),
                      static_cast<int>(out.size()), reinterpret_cast<unsigned char*>(out.data()));
    benchmark::DoNotOptimize(out);
  }
  state.SetLabel(std::to_string(body.size()) + "-byte body");
}

void BM_SaveConfig(benchmark::State& state) {
  ScratchFolder scratch;
  CFG = Settings{};
  for (auto _ : state) save_config();
}

void BM_LoadConfig(benchmark::State& state) {
  ScratchFolder scratch;
  CFG = Settings{};
  CFG.Config_MasterVolume = 40;
  save_config();
  for (auto _ : state) {
    CFG = Settings{};
    load_config();
  }
  if (CFG.Config_MasterVolume != 40) state.SkipWithError("the saved settings did not load");
}

}  // namespace

BENCHMARK(BM_Pbkdf2_32Bytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pbkdf2_DefaultBody)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveConfig)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadConfig)->Unit(benchmark::kMillisecond);
