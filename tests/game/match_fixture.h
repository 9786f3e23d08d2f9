// A match on the simulated media: every effect of the catalogue and the announcer's words loaded from
// files of their own (so a play record names the sound that played), recognisable language lines, and
// helpers that run real frames of the loop.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/zentaro.h"
#include "audio/catalogue.h"
#include "audio/sound_mgr.h"
#include "files/assets.h"
#include "files/lang.h"
#include "game/bot.h"
#include "game/state.h"
#include "io/input.h"
#include "match/runner.h"
#include "support/match_lines.h"
#include "support/sim_fixture.h"

namespace korvel {

namespace match_test {

namespace fs = std::filesystem;

// Every effect name, in the catalogue's order, and whether it has a channel of its own.
struct Effect {
  std::string name;
  bool reserved;
};

inline std::vector<Effect> effects() {
  std::vector<Effect> out{{SFX_Ballsound, true}, {SFX_BallBorder, true}, {SFX_MeBorder, true}, {SFX_OpBorder, true},
                          {SFX_MeMove, true},    {SFX_OpMove, true},     {SFX_Hit_Me, true},   {SFX_Hit_Op, true},
                          {SFX_Won, false},      {SFX_Lost, false}};
  for (int i = 1; i <= 8; ++i) out.push_back({SFX_Goal[static_cast<std::size_t>(i)], true});
  out.push_back({SFX_Crowd_Chant, false});
  for (int i = 1; i <= 5; ++i) out.push_back({SFX_Crowd_cheer[static_cast<std::size_t>(i)], false});
  for (const auto* fam : {&SFX_Crowd_Clap, &SFX_Crowd_EpicFail, &SFX_Crowd_OK})
    for (std::size_t i = 1; i < fam->size(); ++i) out.push_back({(*fam)[i], false});
  for (const auto& n : {SFX_Crowd_Lost, SFX_Crowd_Won, SFX_Crowd_Loop, SFX_Buffer_Next, SFX_Buffer_ItemNext,
                        SFX_Chat_Incoming, SFX_Chat_Sent})
    out.push_back({n, false});
  return out;
}

// Announcer words with a recording: the fixed cues and the scores 0 to 21.
inline std::vector<std::string> announcer_words() {
  std::vector<std::string> w{"gamestart", "score1", "score2", "score3", "score4", "scores", "youwin", "theywin"};
  for (int i = 0; i <= 21; ++i) w.push_back(std::to_string(i));
  return w;
}

// One asset tree for the whole test run: the simulated mixer only needs the files to exist.
inline const fs::path& sound_root() {
  struct Tree {
    fs::path root;
    Tree() {
      root = fs::temp_directory_path() / ("korvel_match_" + std::to_string(::getpid()));
      fs::create_directories(root / "Sounds" / "t");
      fs::create_directories(root / "Sounds" / "announcer");
      for (const auto& e : effects()) std::ofstream(root / "Sounds" / "t" / (e.name + ".wav")) << "x";
      for (const auto& w : announcer_words()) std::ofstream(root / "Sounds" / "announcer" / (w + ".wav")) << "x";
    }
    ~Tree() {
      std::error_code ec;
      fs::remove_all(root, ec);
    }
  };
  static Tree tree;
  return tree.root;
}

inline bool ends_with(const std::string& s, const std::string& suffix) {
  return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace match_test

class MatchTest : public SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    ROOT = match_test::sound_root().string();
    std::string err;
    ASSERT_TRUE(sim.mix_open({44100, media::kAudioS16Sys, 2}, 512, nullptr, err));
    sim.mix_channels(32);
    for (const auto& e : match_test::effects()) {
      SND.load(e.name, "Sounds/t/" + e.name + ".wav");
      if (e.reserved) SND.reserve(e.name);
    }
    L_Text.fill("");
    set_match_lines({.opponent_serves = "Opponent serves",
                     .you_serve = "You serve",
                     .you_lost = "You lost",
                     .you_won = "You won",
                     .you = "You",
                     .opponent = "Computer"});
  }

  // A match against the computer at `level`, the player to serve, the clock well past start-up.
  void begin(int level) {
    sim.delay(1000);
    set_bot_difficulty(level);
    g_match.VsBot = 1;
    _reset_game_positions(true);
    g_match.GameActive = 1;
    g_match.ServeActive = 1;
  }
  void hold(std::initializer_list<Keycode> keys) {
    for (Keycode k : keys) sim.key_down_at(sim.now(), k);
    ExamineKeyboard();
  }
  void release_all(std::initializer_list<Keycode> keys) {
    for (Keycode k : keys) sim.key_up_at(sim.now(), k);
    ExamineKeyboard();
  }
  // What was spoken since title number `from`.
  std::vector<std::string> spoken_since(std::size_t from) const {
    auto all = spoken();
    return {all.begin() + static_cast<std::ptrdiff_t>(std::min(from, all.size())), all.end()};
  }

  // Runs `n` frames of the real loop (fewer when something leaves the match).
  void frames(int n) {
    frames_left() = n;
    inner_specials() = FRAME.HandleSpecials;
    FRAME.HandleSpecials = &count_frame;
    GameLoop();
    FRAME.HandleSpecials = inner_specials();
  }

  // When each effect or announcer word started playing, in order.
  struct Played {
    uint32_t time;
    std::string what;  // the effect's name or "announcer:<word>"
    int loops;
    int channel;
  };
  std::vector<Played> played(std::size_t from = 0) const {
    std::vector<Played> out;
    for (std::size_t i = from; i < sim.plays.size(); ++i) {
      const auto& p = sim.plays[i];
      std::filesystem::path path(p.path);
      std::string stem = path.stem().string();
      std::string dir = path.parent_path().filename().string();
      out.push_back({p.time, dir == "announcer" ? "announcer:" + stem : stem, p.loops, p.channel});
    }
    return out;
  }
  std::vector<std::string> played_names(std::size_t from = 0) const {
    std::vector<std::string> out;
    for (const auto& p : played(from)) out.push_back(p.what);
    return out;
  }
  int count_played(const std::string& what, std::size_t from = 0) const {
    int n = 0;
    for (const auto& p : played(from)) n += p.what == what;
    return n;
  }
  bool playing(const std::string& name) const {
    const auto* e = SND.entry(name);
    if (!e || !e->channel) return false;
    const auto* c = sim.channel(*e->channel);
    return c && c->playing && c->chunk == e->chunk;  // another name may have taken its channel since
  }
  // The effect's stored volume in percent.
  double volume_of(const std::string& name) const {
    const auto* e = SND.entry(name);
    return e && e->volume ? *e->volume * 100.0 : -1.0;
  }

 private:
  static int& frames_left() {
    static int n = 0;
    return n;
  }
  static void (*&inner_specials())() {
    static void (*f)() = nullptr;
    return f;
  }
  static void count_frame() {
    if (inner_specials()) inner_specials()();
    if (--frames_left() <= 0) g_match.ExitToMenu = true;
  }
};

}  // namespace korvel
