// The gains must reach the ears, not only our bookkeeping: SDL's disk audio driver writes what the real
// mixer plays into a file (raw signed 16-bit stereo), and the samples are measured.
#include <SDL.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/all_state.h"
#include "audio/catalogue.h"
#include "audio/mixer.h"
#include "audio/sound_mgr.h"
#include "files/assets.h"
#include "files/settings.h"
#include "game/state.h"
#include "game/table_sounds.h"
#include "platform/media.h"

using namespace korvel;

namespace fs = std::filesystem;

namespace {

constexpr int kRate = 44100;
constexpr int16_t kAmplitude = 12000;

void put16(std::ofstream& f, uint16_t v) { f.put(static_cast<char>(v & 0xff)).put(static_cast<char>(v >> 8)); }
void put32(std::ofstream& f, uint32_t v) {
  put16(f, static_cast<uint16_t>(v & 0xffff));
  put16(f, static_cast<uint16_t>(v >> 16));
}

// Half a second of a 441 Hz square wave at the same level on both sides, in the mixer's own format.
void write_tone(const fs::path& path) {
  const uint32_t frames = kRate / 2;
  const uint32_t bytes = frames * 4;
  std::ofstream f(path, std::ios::binary);
  f.write("RIFF", 4);
  put32(f, 36 + bytes);
  f.write("WAVEfmt ", 8);
  put32(f, 16);
  put16(f, 1);  // PCM
  put16(f, 2);
  put32(f, kRate);
  put32(f, kRate * 4);
  put16(f, 4);
  put16(f, 16);
  f.write("data", 4);
  put32(f, bytes);
  for (uint32_t i = 0; i < frames; ++i) {
    const int16_t s = (i / 50) % 2 ? kAmplitude : static_cast<int16_t>(-kAmplitude);
    put16(f, static_cast<uint16_t>(s));
    put16(f, static_cast<uint16_t>(s));
  }
}

// Sets an environment variable for this test and puts the old value back afterwards.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

struct Level {
  double left = 0, right = 0;  // mean absolute sample value
};

class DiskAudio : public ::testing::Test {
 protected:
  fs::path dir = fs::temp_directory_path() / ("korvel_disk_audio_" + std::to_string(::getpid()));
  fs::path out = dir / "mixed.raw";
  std::optional<ScopedEnv> driver, file, delay;

  void SetUp() override {
    fs::remove_all(dir);
    fs::create_directories(dir / "Sounds");
    write_tone(dir / "Sounds" / "tone.wav");
    reset_all_state();
    ROOT = dir.string();
    media::set(nullptr);  // the real SDL media
    driver.emplace("SDL_AUDIODRIVER", "disk");
    file.emplace("SDL_DISKAUDIOFILE", out.string());
    delay.emplace("SDL_DISKAUDIODELAY", "1");  // write buffers about a hundred times faster than real time
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
  }

  void TearDown() override {
    reset_all_state();
    media::sdl().mix_close();  // frees the decoded sounds with the mixer
    media::sdl().shutdown();
    delay.reset();
    file.reset();
    driver.reset();
    fs::remove_all(dir);
  }

  uintmax_t written() const {
    std::error_code ec;
    uintmax_t n = fs::file_size(out, ec);
    return ec ? 0 : n;
  }

  // Lets the mixer write on with the gains in force now and measures a stretch well after the change:
  // the skipped part covers the file's write buffer and the block that was being mixed at the change.
  Level measure() {
    constexpr uintmax_t kSkip = 32 * 1024, kSpan = 64 * 1024;
    const uintmax_t mark = written();
    const uint32_t deadline = SDL_GetTicks() + 1500;
    while (written() < mark + kSkip + kSpan && SDL_GetTicks() < deadline) SDL_Delay(2);
    EXPECT_GE(written(), mark + kSkip + kSpan) << "the disk driver stopped writing";
    std::ifstream f(out, std::ios::binary);
    f.seekg(static_cast<std::streamoff>((mark + kSkip) / 4 * 4));
    std::vector<int16_t> samples(kSpan / 2);
    f.read(reinterpret_cast<char*>(samples.data()), static_cast<std::streamsize>(kSpan));
    Level l;
    const std::size_t frames = static_cast<std::size_t>(f.gcount()) / 4;
    for (std::size_t i = 0; i < frames; ++i) {
      l.left += std::abs(samples[2 * i]);
      l.right += std::abs(samples[2 * i + 1]);
    }
    if (frames) {
      l.left /= static_cast<double>(frames);
      l.right /= static_cast<double>(frames);
    }
    return l;
  }
};

TEST_F(DiskAudio, PanAndMasterVolumeReachTheWrittenSamples) {
  ReloadResult r = _reload_audio_backend();
  ASSERT_TRUE(r.ok) << "the disk driver did not open";
  media::MixerFormat f;
  ASSERT_TRUE(media::get().mix_query(f));
  ASSERT_EQ(f.frequency, kRate);
  ASSERT_EQ(f.channels, 2);

  SND.load("tone", "Sounds/tone.wav");
  ASSERT_FALSE(SND.entry("tone")->missing);
  ASSERT_TRUE(SND.play("tone", true, 100).has_value());

  const Level centre = measure();
  EXPECT_NEAR(centre.left, kAmplitude, kAmplitude * 0.02);
  EXPECT_NEAR(centre.right, kAmplitude, kAmplitude * 0.02);

  SND.set_pan("tone", -100);
  const Level full_left = measure();
  EXPECT_NEAR(full_left.left, centre.left, centre.left * 0.02);
  EXPECT_EQ(full_left.right, 0.0) << "placed fully left: silent on the right";

  SND.set_pan("tone", 50);
  const Level right_of_centre = measure();
  EXPECT_NEAR(right_of_centre.left / centre.left, 0.5, 0.02) << "pan 50: half as loud on the left";
  EXPECT_NEAR(right_of_centre.right / centre.right, 1.0, 0.02);

  CFG.Config_MasterVolume = 50;
  SND.apply_master_volume();
  const Level half_master = measure();
  EXPECT_NEAR(half_master.left / right_of_centre.left, 0.5, 0.02) << "master 50 %: both sides halved";
  EXPECT_NEAR(half_master.right / right_of_centre.right, 0.5, 0.02);
}

TEST_F(DiskAudio, SwappedStereoPutsTheRollingBallOnTheOtherSideAndNarrowPullsItIn) {
  ReloadResult r = _reload_audio_backend();
  ASSERT_TRUE(r.ok) << "the disk driver did not open";
  SND.load(SFX_Ballsound, "Sounds/tone.wav");
  SND.set_group(SFX_Ballsound, SoundGroup::Effects);
  SND.reserve(SFX_Ballsound);
  ASSERT_TRUE(SND.play(SFX_Ballsound, true, 0).has_value());
  g_match.Me.x = 15;
  g_match.ball.x = 5;  // ten units to the player's left: pan -50
  g_match.ball.y = 0;
  UpdateSounds();
  const Level normal = measure();
  EXPECT_NEAR(normal.right / normal.left, 0.5, 0.02) << "to the left: half as loud on the right";

  CFG.stereo = StereoMode::Swapped;
  UpdateSounds();
  const Level swapped = measure();
  EXPECT_NEAR(swapped.left / normal.right, 1.0, 0.02) << "the sides exchanged";
  EXPECT_NEAR(swapped.right / normal.left, 1.0, 0.02);

  CFG.stereo = StereoMode::Narrow;
  UpdateSounds();
  const Level narrow = measure();
  EXPECT_NEAR(narrow.right / narrow.left, 0.7, 0.02) << "pan -50 heard at -30";

  CFG.stereo = StereoMode::Normal;
  CFG.effects_volume = 50;
  UpdateSounds();
  const Level half = measure();
  EXPECT_NEAR(half.left / normal.left, 0.5, 0.02) << "the effects at 50 percent";
  EXPECT_NEAR(half.right / normal.right, 0.5, 0.02);
}

}  // namespace
