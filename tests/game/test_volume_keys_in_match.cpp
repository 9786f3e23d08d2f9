// Volume keys held during a match: the value steps as the keys say, the frames keep their pace, and the
// settings are saved once, by the saver's worker, after the key is up.

#include <algorithm>
#include <chrono>
#include <vector>

#include "files/config_saver.h"
#include "files/save_recorder.h"
#include "files/settings.h"
#include "game/crowd.h"
#include "match/runner.h"
#include "match_fixture.h"

using namespace korvel;

namespace {

struct FrameNote {
  uint32_t at;  // the simulated clock when the frame's special step ran
  double music;
  int master;
  uint64_t requested;  // saves asked for so far
};

std::vector<FrameNote>* g_notes = nullptr;
media::SimMedia* g_sim = nullptr;
std::size_t g_release_after = 0;  // frames, 0: never
media::Keycode g_key = 0;

void note_frame() {
  HandleSpecials();
  g_notes->push_back({g_sim->now(), CFG.Config_MusicVolume, CFG.Config_MasterVolume, config_save_counts().requested});
  if (g_notes->size() == g_release_after) g_sim->key_up_at(g_sim->now(), g_key);
}

class VolumeKeysInMatchTest : public MatchTest {
 protected:
  std::vector<FrameNote> notes;

  void SetUp() override {
    MatchTest::SetUp();
    g_notes = &notes;
    g_sim = &sim;
    g_release_after = 0;
    FRAME.HandleSpecials = &note_frame;
    begin(3);
  }
  void TearDown() override {
    g_notes = nullptr;
    g_sim = nullptr;
    MatchTest::TearDown();
  }

  // Every frame, start to start, on the simulated clock.
  std::vector<uint32_t> periods() const {
    std::vector<uint32_t> out;
    for (std::size_t i = 1; i < notes.size(); ++i) out.push_back(notes[i].at - notes[i - 1].at);
    return out;
  }
};

TEST_F(VolumeKeysInMatchTest, PageDownHeldForAHundredFramesSavesTheFinalValueOnceAfterTheRelease) {
  SaveRecorder rec(sim);
  set_config_file_writer(rec.writer());
  CFG.Config_MusicVolume = 10.0;
  g_key = media::key::PageDown;
  g_release_after = 100;
  sim.key_down_at(sim.now(), media::key::PageDown);
  frames(130);
  ASSERT_EQ(notes.size(), 130u);

  // A quarter down in every frame with the key held, to the floor, and nothing at the floor.
  for (std::size_t i = 0; i < notes.size(); ++i) {
    const double expected = std::max(0.0, 10.0 - 0.25 * static_cast<double>(std::min<std::size_t>(i + 1, 100)));
    ASSERT_DOUBLE_EQ(notes[i].music, expected) << "frame " << i + 1;
  }
  for (uint32_t p : periods()) ASSERT_EQ(p, 18u) << "every frame keeps its length";
  for (std::size_t i = 0; i < 100; ++i) ASSERT_EQ(notes[i].requested, 0u) << "no save while held, frame " << i + 1;
  EXPECT_EQ(notes[100].requested, 1u) << "asked for once the key is up";
  EXPECT_EQ(notes.back().requested, 1u);

  ASSERT_TRUE(finish_config_saves(std::chrono::seconds(20)));
  EXPECT_EQ(rec.on_game_thread(), 0) << "no save on the game's thread";
  const auto written = rec.written();
  ASSERT_EQ(written.size(), 1u);
  EXPECT_DOUBLE_EQ(written[0].Config_MusicVolume, 0.0);
}

TEST_F(VolumeKeysInMatchTest, HomeHeldThenReleasedSavesTheFinalMasterVolumeOnceOnTheWorker) {
  SaveRecorder rec(sim);
  set_config_file_writer(rec.writer());
  CFG.Config_MasterVolume = 50;
  const uint32_t down = sim.now(), up = down + 1000;
  sim.key_down_at(down, media::key::Home);
  sim.key_up_at(up, media::key::Home);
  const std::size_t spoken_before = spoken().size();
  frames(120);
  ASSERT_EQ(notes.size(), 120u);

  // One step at the press, then one at 350 ms and every 50 ms after it while the key is down.
  for (const FrameNote& n : notes) {
    int repeats = 0;
    for (uint32_t r = down + 350; r < up && r <= n.at; r += 50) ++repeats;
    ASSERT_EQ(n.master, 51 + repeats) << "at " << n.at - down << " ms";
  }
  EXPECT_EQ(CFG.Config_MasterVolume, 64);
  for (uint32_t p : periods()) ASSERT_EQ(p, 18u) << "no frame longer than its period";
  // Asked for 100 ms after the release of a hold that repeated.
  for (const FrameNote& n : notes) ASSERT_EQ(n.requested, n.at >= up + 100 ? 1u : 0u) << "at " << n.at - down;

  ASSERT_TRUE(finish_config_saves(std::chrono::seconds(20)));
  EXPECT_EQ(rec.on_game_thread(), 0);
  const auto written = rec.written();
  ASSERT_EQ(written.size(), 1u);
  EXPECT_EQ(written[0].Config_MasterVolume, 64);
  // The step at the press, and where the hold stopped when the key came up.
  EXPECT_EQ(spoken_since(spoken_before),
            (std::vector<std::string>{"Game volume 51 percent", "Game volume 64 percent"}));
}

}  // namespace
