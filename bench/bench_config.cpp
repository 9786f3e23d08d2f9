// What a settings save and a settings load cost, next to the key stretching they are built on. A save
// is in two parts: the game's thread takes a copy of the settings (the part a frame would feel) and
// the saver's worker enciphers and writes it.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>

#include "bench_support.h"
#include "files/config.h"
#include "files/settings.h"

using namespace korvel;

namespace fs = std::filesystem;

namespace {

using bench::ScratchFolder;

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

// A whole save, from the request to the file on the disk.
void BM_SaveConfig(benchmark::State& state) {
  ScratchFolder scratch;
  CFG = Settings{};
  for (auto _ : state) {
    save_config();
    finish_config_saves(std::chrono::seconds(10));
  }
}

// The game's thread's part: the copy of the settings handed to the worker.
void BM_SaveConfig_GameThread(benchmark::State& state) {
  ScratchFolder scratch;
  CFG = Settings{};
  for (auto _ : state) {
    save_config();
    state.PauseTiming();
    finish_config_saves(std::chrono::seconds(10));
    state.ResumeTiming();
  }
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
BENCHMARK(BM_SaveConfig_GameThread)->Unit(benchmark::kMicrosecond)->Iterations(20);
BENCHMARK(BM_LoadConfig)->Unit(benchmark::kMillisecond);
