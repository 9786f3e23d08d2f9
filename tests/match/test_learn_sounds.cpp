// Learn the sounds: every sound of a match has an entry, every entry's sound is one the game loads, and an
// entry plays where the sound is heard in play before its meaning is said.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <random>
#include <set>

#include "audio/catalogue.h"
#include "audio/sound_mgr.h"
#include "files/settings.h"
#include "game/ball.h"
#include "game/crowd.h"
#include "game/history.h"
#include "game/match_fixture.h"
#include "game/practice.h"
#include "game/rules.h"
#include "match/ingame_menus.h"
#include "match/learn_sounds.h"
#include "match/runner.h"
#include "speech/speech_pacer.h"

using namespace korvel;

namespace {

namespace fs = std::filesystem;

class LearnSounds : public MatchTest {
 protected:
  uint32_t t_ = 0;
  void SetUp() override {
    MatchTest::SetUp();
    PACE.enabled = false;
    sim.quit_at(600000);  // a menu that never closes ends the test instead of hanging it
    t_ = sim.now() + 50;
  }
  void keys(std::initializer_list<media::Keycode> ks, uint32_t gap = 100) {
    for (media::Keycode k : ks) {
      sim.tap_at(t_, k, 10);
      t_ += gap;
    }
  }
  void wait(uint32_t ms) { t_ += ms; }
  static std::string meaning_of(const std::string& name_en) {
    for (const SoundEntry& e : sound_entries())
      if (name_en == e.name_en) return e.meaning_en;
    return {};
  }
};

// Every effect the catalogue registers, every announcer word and menu sound a match can play, has an entry;
// and every sound an entry names is one the game loads from its shipped files.
TEST_F(LearnSounds, EveryEntrysSoundIsLoadedByTheGame) {
  SND.clear();
  ROOT = KORVEL_SOURCE_ASSETS_DIR;
  LoadSounds();
  const std::vector<std::string> loaded = SND.names();
  ASSERT_GE(loaded.size(), 40u);
  for (const SoundEntry& e : sound_entries()) {
    SCOPED_TRACE(e.name_en);
    ASSERT_FALSE(e.sounds.empty());
    for (const std::string& s : e.sounds) {
      if (s == "announcer:") {
        EXPECT_TRUE(fs::exists(fs::path(ROOT) / "Sounds/announcer/gamestart.wav"));
      } else if (s.rfind("menu:", 0) == 0) {
        const std::string file = s == "menu:open" ? "Open.wav" : s == "menu:click" ? "Click.wav" : "Select.wav";
        EXPECT_TRUE(fs::exists(fs::path(ROOT) / "Sounds/menu" / file)) << s;
      } else if (s == kPracticeMissSound) {
        EXPECT_TRUE(fs::exists(fs::path(ROOT) / kPracticeMissFile));
      } else {
        const SoundMgr::Entry* entry = SND.entry(s);
        ASSERT_NE(entry, nullptr) << s << " is not in the catalogue";
        EXPECT_FALSE(entry->missing) << s << " has no file";
      }
    }
  }
}

TEST_F(LearnSounds, EveryEffectOfTheCatalogueHasAnEntry) {
  SND.clear();
  LoadSounds();  // the names are registered whether or not their files are found
  const std::vector<std::string> loaded = SND.names();
  ASSERT_GE(loaded.size(), 40u);
  for (const std::string& name : loaded) EXPECT_TRUE(sound_has_entry(name)) << name << " has no entry";
  EXPECT_FALSE(sound_has_entry("SFX_Something_New")) << "the check can fail";
}

// A whole match to its verdict, with the history keys used now and then: every sound that played, the
// announcer's words among them, has an entry.
struct Scripted {
  std::mt19937 rng{7};
  bool will_miss = false;
  int last_going = -1;
  bool left = false;
  long frames = 0;
};
Scripted* g_script = nullptr;
media::SimMedia* g_sim = nullptr;

void scripted_player() {
  Scripted& p = *g_script;
  media::SimMedia& sim = *g_sim;
  const uint32_t now = sim.now();
  ++p.frames;
  if ((g_match.GameActive == 0 || p.frames > 400000) && !p.left) {
    p.left = true;
    sim.tap_at(now, media::key::Escape);
  } else if (g_match.GameActive && !p.left) {
    const Ball& b = g_match.ball;
    if (b.going == 1 && p.last_going != 1) p.will_miss = std::bernoulli_distribution(0.3)(p.rng);
    p.last_going = b.going;
    if (p.frames % 97 == 0) sim.tap_at(now, p.frames % 2 ? media::key::Comma : media::key::RightBracket);
    if (b.going == 0 && g_match.ServeActive == 1) {
      sim.tap_at(now, media::key::Up);
    } else if (b.going == 1) {
      const double dx = b.x - g_match.Me.x;
      if (std::fabs(dx) >= 1) sim.tap_at(now, dx < 0 ? media::key::Left : media::key::Right);
      if (!p.will_miss && b.y < 6 && std::fabs(dx) < 4) sim.tap_at(now, media::key::Up);
    }
  }
  HandleInput();
}

TEST_F(LearnSounds, EverySoundOfAWholeMatchHasAnEntry) {
  Scripted script;
  g_script = &script;
  g_sim = &sim;
  FRAME.HandleInput = &scripted_player;
  set_bot_difficulty(1);
  _apply_match_length(7, false);
  const std::size_t from = sim.plays.size();
  StartVsBotGame();
  FRAME = default_frame_steps();
  g_script = nullptr;
  std::set<std::string> heard;
  for (const std::string& name : played_names(from)) heard.insert(name);
  EXPECT_GE(heard.size(), 12u) << "a whole match plays many sounds";
  EXPECT_TRUE(heard.count(SFX_Ballsound));
  EXPECT_TRUE(heard.count(SFX_Buffer_Next)) << "the history keys were used";
  EXPECT_TRUE(
      std::any_of(heard.begin(), heard.end(), [](const std::string& s) { return s.rfind("announcer:", 0) == 0; }));
  for (const std::string& name : heard) EXPECT_TRUE(sound_has_entry(name)) << name << " has no entry";
}

// The rolling ball crosses from the far left to the near right: heard on the left and faint at first, then on
// the right and full; Escape half-way stops it before its meaning is said.
TEST_F(LearnSounds, TheRollingBallCrossesTheTableAndEscapeStopsIt) {
  keys({media::key::Return});
  wait(1150);
  keys({media::key::Escape});
  const std::size_t titles = spoken().size();
  LearnSoundsMenu();
  const SoundMgr::Entry* e = SND.entry(SFX_Ballsound);
  ASSERT_NE(e, nullptr);
  ASSERT_TRUE(e->pan.has_value());
  EXPECT_GT(*e->pan, -40) << "half-way, near the middle";
  EXPECT_LT(*e->pan, 30);
  EXPECT_GT(volume_of(SFX_Ballsound), 35.0);
  EXPECT_LT(volume_of(SFX_Ballsound), 80.0);
  EXPECT_FALSE(playing(SFX_Ballsound)) << "Escape stops the sound";
  const auto said = spoken_since(titles);
  EXPECT_EQ(std::count(said.begin(), said.end(), meaning_of("Ball rolling")), 0);
  EXPECT_EQ(count_played(SFX_Ballsound), 1);
}

TEST_F(LearnSounds, EachEntryPlaysAtItsPlaceThenSaysWhatItMeans) {
  struct Case {
    const char* entry;
    std::string sound;
    int pan_sign;  // -1 left, 0 centre, +1 right
    bool far_end;  // quieter: heard at the opponent's end
  };
  const Case cases[] = {
      {"Ball rolling", SFX_Ballsound, +1, false},  // it ends at the near right
      {"Ball hits the left rail", SFX_BallBorder, -1, false},
      {"Ball hits the right rail", SFX_BallBorder, +1, false},
      {"Your stroke", SFX_Hit_Me, 0, false},
      {"Opponent's stroke", SFX_Hit_Op, 0, true},
      {"Your paddle moves", SFX_MeMove, 0, false},
      {"Opponent's paddle at the edge", SFX_OpBorder, +1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    int index = 0;
    while (std::string(sound_entries()[static_cast<std::size_t>(index)].name_en) != c.entry) ++index;
    const std::size_t titles = spoken().size(), plays = sim.plays.size();
    t_ = sim.now() + 50;
    for (int i = 0; i < index; ++i) keys({media::key::Down}, 60);
    keys({media::key::Return});
    wait(3000);
    keys({media::key::Escape});
    LearnSoundsMenu();
    EXPECT_GE(count_played(c.sound, plays), 1);
    const SoundMgr::Entry* e = SND.entry(c.sound);
    ASSERT_TRUE(e && e->pan);
    const int pan = *e->pan;
    const int sign = pan > 20 ? 1 : pan < -20 ? -1 : 0;
    EXPECT_EQ(sign, c.pan_sign) << "pan " << pan;
    EXPECT_TRUE(c.pan_sign != 0 || pan == 0) << "centred: pan " << pan;
    EXPECT_EQ(volume_of(c.sound) <= 25.0, c.far_end) << "volume " << volume_of(c.sound);
    const auto said = spoken_since(titles);
    ASSERT_GE(said.size(), 2u);
    EXPECT_EQ(said.back(), meaning_of(c.entry)) << "the meaning follows the sound";
    const bool named = std::find(said.begin(), said.end(), c.entry) != said.end();
    EXPECT_EQ(named, index > 0) << "moving to an entry speaks its name; the first is not spoken before a move";
  }
}

// From the match menu against the computer: the ball stands where it was while the sounds are learnt, and
// rolls on afterwards.
TEST_F(LearnSounds, TheMatchMenuOpensItAndTheMatchStandsStill) {
  begin(1);
  g_match.ball.going = 1;
  g_match.ball.y = 12;
  g_match.ball.x = 10;
  g_match.ServeActive = 1;
  start_rolling_sound();
  t_ = sim.now() + 50;
  for (int i = 0; i < 7; ++i) keys({media::key::Down}, 60);  // pause, stop, start, level, length, main menu, learn
  keys({media::key::Return});
  wait(1300);
  keys({media::key::Escape});
  const std::size_t titles = spoken().size();
  InGameBotMenu();
  const auto said = spoken_since(titles);
  EXPECT_NE(std::find(said.begin(), said.end(), "Learn the sounds"), said.end());
  EXPECT_EQ(g_match.ball.y, 12) << "the ball stood still";
  EXPECT_EQ(g_match.GameActive, 1);
  EXPECT_TRUE(playing(SFX_Ballsound)) << "it rolls again when the match goes on";
}

}  // namespace
