// Each screen has its music, from the shipped tracks: the title, the main menu, a match against the
// computer; the network session's stages are heard in the session tests.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/main_menu.h"
#include "audio/music.h"
#include "files/assets.h"
#include "files/settings.h"
#include "game/bot.h"
#include "io/input.h"
#include "match/runner.h"
#include "menus/menu_engine.h"
#include "menus/text_entry.h"
#include "support/sim_fixture.h"

using namespace korvel;

namespace {

namespace fs = std::filesystem;

class ScreenMusic : public SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    ROOT = KORVEL_SOURCE_ASSETS_DIR;
    g_dialog.USE_WX_DIALOGS = false;
    std::string err;
    ASSERT_TRUE(sim.mix_open({44100, media::kAudioS16Sys, 2}, 512, nullptr, err));
    sim.mix_channels(32);
    sim.quit_at(600000);  // a screen that never ends ends the test instead of hanging it
  }

  // The tracks started so far, by file name.
  std::vector<std::string> tracks() const {
    std::vector<std::string> out;
    for (const auto& p : sim.music_started) out.push_back(fs::path(p).filename().string());
    return out;
  }
};

TEST_F(ScreenMusic, TheTitleScreenPlaysTheTitleAtTheTitleVolume) {
  CFG.Config_IntroVolume = 7.5;
  CFG.Config_MusicVolume = 2.5;
  sim.tap_at(500, media::key::Return, 20);
  ShowTitleScreen();
  EXPECT_EQ(tracks(), std::vector<std::string>{"title.wav"});
  EXPECT_TRUE(sim.music_playing());
  EXPECT_EQ(sim.music_vol, 96) << "7.5 of 10: 0.75 of 128";
}

TEST_F(ScreenMusic, TheMainMenuPlaysItsTrackAtTheMusicVolume) {
  CFG.Config_MusicVolume = 2.5;
  sim.quit_at(1000);
  EXPECT_THROW(HandleMenus(), ProgramExit);
  ASSERT_FALSE(tracks().empty());
  EXPECT_EQ(tracks().front(), "Menu.wav");
  EXPECT_EQ(sim.music_vol, 32) << "2.5 of 10: 0.25 of 128";
}

TEST_F(ScreenMusic, AMatchAgainstTheComputerPlaysTheGameTrack) {
  CFG.Config_MusicVolume = 10;
  ChangeMusicTrack("Menu", 1);
  sim.tap_at(1500, media::key::Escape, 20);
  StartVsBotGame();
  EXPECT_EQ(tracks(), (std::vector<std::string>{"Menu.wav", "InGame.wav"}));
  EXPECT_EQ(MUS.MusicFilePlaying, "InGame");
  EXPECT_EQ(sim.music_vol, 128);
}

}  // namespace
