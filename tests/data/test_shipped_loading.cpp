// The data that ships is complete: the game's own loading, with the asset root at the shipped assets,
// finds every sound, track and text file it asks for. (assets_data_test checks that what is there
// decodes and sounds right; this checks that nothing the game asks for is absent.)
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "audio/catalogue.h"
#include "audio/music.h"
#include "audio/sound_mgr.h"
#include "files/assets.h"
#include "files/lang.h"
#include "files/settings.h"
#include "game/crowd.h"
#include "game/state.h"
#include "menus/menu_engine.h"
#include "support/sim_fixture.h"

using namespace korvel;

namespace {

namespace fs = std::filesystem;

class ShippedData : public SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    ROOT = KORVEL_SOURCE_ASSETS_DIR;
    sim.check_files_exist = true;  // the simulated mixer fails a load exactly where the file is absent
    std::string err;
    ASSERT_TRUE(sim.mix_open({44100, media::kAudioS16Sys, 2}, 512, nullptr, err));
    sim.mix_channels(32);
  }

  // Names the registry holds without a sound behind them.
  static std::vector<std::string> missing(const std::vector<std::string>& names) {
    std::vector<std::string> out;
    for (const auto& n : names) {
      const SoundMgr::Entry* e = SND.entry(n);
      if (!e || !e->has_sound || e->missing) out.push_back(n + (e && e->path ? " (" + *e->path + ")" : ""));
    }
    return out;
  }
};

TEST_F(ShippedData, EveryEffectOfTheCatalogueIsFound) {
  LoadSounds();
  std::vector<std::string> names{SFX_Ballsound,       SFX_BallBorder,    SFX_MeBorder,  SFX_OpBorder,   SFX_MeMove,
                                 SFX_OpMove,          SFX_Hit_Me,        SFX_Hit_Op,    SFX_Won,        SFX_Lost,
                                 SFX_Crowd_Chant,     SFX_Crowd_Lost,    SFX_Crowd_Won, SFX_Crowd_Loop, SFX_Buffer_Next,
                                 SFX_Buffer_ItemNext, SFX_Chat_Incoming, SFX_Chat_Sent};
  for (std::size_t i = 1; i < SFX_Goal.size(); ++i) names.push_back(SFX_Goal[i]);
  for (std::size_t i = 1; i < SFX_Crowd_cheer.size(); ++i) names.push_back(SFX_Crowd_cheer[i]);
  for (const auto* fam : {&SFX_Crowd_Clap, &SFX_Crowd_EpicFail, &SFX_Crowd_OK})
    for (std::size_t i = 1; i < fam->size(); ++i) names.push_back((*fam)[i]);
  for (std::size_t i = 1; i < SFX_Crowd_Oh.size(); ++i) names.push_back(SFX_Crowd_Oh[i]);
  ASSERT_EQ(names.size(), 40u) << "the catalogue's 40 effects";
  EXPECT_EQ(missing(names), std::vector<std::string>{});
}

TEST_F(ShippedData, MenuSoundsAndTheirStandInsAreFound) {
  // The menu's own sounds...
  const MenuSoundSet s = open_menu_sounds("Shipped");
  EXPECT_EQ(missing({s.open, s.click, s.select}), std::vector<std::string>{});
  for (const auto& n : {s.open, s.click, s.select}) {
    ASSERT_NE(SND.entry(n), nullptr);
    ASSERT_TRUE(SND.entry(n)->path.has_value());
    EXPECT_NE(SND.entry(n)->path->find("menu"), std::string::npos) << "the menu's own file, not its stand-in";
  }
  // ...and the stand-ins a damaged installation falls back to.
  for (const char* f : {"csenter.wav", "csmove.wav", "csexit.wav"}) {
    SND.load(std::string("StandIn_") + f, "Sounds/CharSelect/" + std::string(f));
    EXPECT_EQ(missing({std::string("StandIn_") + f}), std::vector<std::string>{});
  }
}

TEST_F(ShippedData, EveryScreensTrackPlays) {
  for (const char* track : {"title", "Menu", "connection", "InGame"}) {
    SCOPED_TRACE(track);
    const auto starts = sim.music_starts;
    ChangeMusicTrack(track, 1);
    EXPECT_EQ(sim.music_starts, starts + 1);
    EXPECT_EQ(fs::path(sim.music_path).filename().string(), std::string(track) + ".wav");
    EXPECT_EQ(MUS.MusicFilePlaying, track);
  }
}

TEST_F(ShippedData, TheUpdatersSoundsAreThere) {
  // The updater plays these from the music folder; the player hears each at one step of an update.
  for (const char* f : {"updatefound.ogg", "orange-current-music-orginal-high-quality.wav", "done.ogg"}) {
    SCOPED_TRACE(f);
    std::string err;
    const std::string path = (fs::path(ROOT) / "Sounds" / "Music" / f).string();
    EXPECT_NE(sim.mix_load(path, err), media::kNoChunk) << err;
  }
}

TEST_F(ShippedData, TheAnnouncerHasEveryWordAndEveryScoreUpToTwentyOne) {
  std::vector<std::string> words{"gamestart", "score1", "score2", "score3", "score4", "scores", "youwin", "theywin"};
  for (int i = 0; i <= 21; ++i) words.push_back(std::to_string(i));
  std::vector<std::string> silent;
  for (const auto& w : words) {
    const std::size_t before = sim.plays.size();
    VoiceControl(w, 0);
    if (sim.plays.size() != before + 1) silent.push_back(w);
  }
  EXPECT_EQ(silent, std::vector<std::string>{});
}

TEST_F(ShippedData, BothLanguagesAndTheirMenusAreRead) {
  struct Case {
    const char* code;
    const char* loading;  // line 1
    const char* welcome;  // line 20
    const char* main_title;
  };
  for (const Case& c : {Case{"pl", "Ładowanie dźwięków, proszę czekać.", "Witaj w Korvel!", "Menu główne"},
                        Case{"en", "Loading sounds, please wait.", "Welcome to Korvel!", "Main menu"}}) {
    SCOPED_TRACE(c.code);
    CFG.config_Language = c.code;
    ReadLang(c.code);
    EXPECT_EQ(L_Text[1], c.loading);
    EXPECT_EQ(L_Text[20], c.welcome);
    for (const char* menu : {"main", "connect", "feedback"}) {
      SCOPED_TRACE(menu);
      const auto file = fs::path(ROOT) / "Menu" / c.code / (std::string(menu) + ".mnu");
      EXPECT_TRUE(fs::is_regular_file(file)) << file;
    }
    // The real menu: Escape does nothing in the main menu, so the window's closing ends it.
    const std::size_t from = sim.titles.size();
    sim.quit_at(sim.now() + 500);
    EXPECT_THROW(ShowMenu("main"), ProgramExit);
    const auto said = spoken();
    ASSERT_GT(said.size(), from);
    EXPECT_EQ(said[from], c.main_title);
  }
}

}  // namespace
