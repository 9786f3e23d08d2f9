/*
 * Checks the player's input during a match: paddle steps by key and mouse, strokes, the score,
 * settings and history keys, music volume, the menu, and leaving. Each test starts with begin,
 * schedules key or mouse events on the simulated clock and runs frames, so input takes the same
 * path as in play. Results are read from g_match, the recorded sounds and the spoken lines.
 * Several tests also set a state first, such as paused or chat typing, that changes which keys are
 * answered.
 */
#include "audio/volume.h"
#include "files/settings.h"
#include "game/ball.h"
#include "game/history.h"
#include "game/paddle.h"
#include "game/rules.h"
#include "match/chat.h"
#include "match_fixture.h"

using namespace korvel;

namespace {

class PaddleTest : public MatchTest {
 protected:
  // Runs `n` frames and gives the paddle's position after each.
  std::vector<double> positions(int n, const std::function<void(int)>& before_frame = {}) {
    std::vector<double> xs;
    for (int f = 1; f <= n; ++f) {
      // Called with the frame's number, from 1, before the frame runs, so events it schedules for
      // now are seen in that same frame.
      if (before_frame) before_frame(f);
      frames(1);
      xs.push_back(g_match.Me.x);
    }
    return xs;
  }
  // The positions a paddle starting at `x` takes when it steps by `dir` at the given frames.
  static std::vector<double> stepping(double x, int dir, int n, std::initializer_list<int> at) {
    std::vector<double> xs;
    for (int f = 1; f <= n; ++f) {
      // The step is added before the position is stored, matching positions, which reads the
      // paddle after each frame.
      if (std::find(at.begin(), at.end(), f) != at.end()) x += dir;
      xs.push_back(x);
    }
    return xs;
  }
  int score_lines() const {
    int n = 0;
    // Searching backward from position 0 can only match at the very start, so this counts lines
    // that begin with "You: ".
    for (const auto& s : spoken()) n += s.rfind("You: ", 0) == 0;
    return n;
  }
};

// The press steps at once, the first repeat comes six frames later and the others every three: 1,
// 7, 10, 13. Starting at 15, a held right key gives 16 in frames 1 to 6, 17 from frame 7 and 19
// from frame 13.
TEST_F(PaddleTest, AHeldKeyStepsAtTheFirstSeventhTenthAndThirteenthFrame) {
  struct Case {
    Keycode key;
    int dir;
  };
  for (const Case& c :
       {Case{media::key::Right, +1}, Case{media::key::Left, -1}, Case{media::key::J, -1}, Case{media::key::L, +1}}) {
    begin(2);
    sim.key_down_at(sim.now(), c.key);
    EXPECT_EQ(positions(14), stepping(15, c.dir, 14, {1, 7, 10, 13}));
    // The key is released and one more frame run so that the hold does not carry over into the
    // next key's match.
    release_all({c.key});
    frames(1);
  }
}

TEST_F(PaddleTest, HoldingRightAtTheBorderRepeatsTheBorderSound) {
  begin(2);
  // One step from the border at 29: frame 1 makes the only real move, and the repeats at 7 and 10
  // find the paddle already there.
  g_match.Me.x = 28;
  const std::size_t before = sim.plays.size();
  sim.key_down_at(sim.now(), media::key::Right);
  positions(10);
  EXPECT_EQ(g_match.Me.x, 29);
  EXPECT_EQ(count_played(SFX_MeMove, before), 1);
  EXPECT_EQ(count_played(SFX_MeBorder, before), 2) << "the repeats at frames 7 and 10";
  EXPECT_EQ(SND.entry(SFX_MeBorder)->pan, 0);
  EXPECT_NEAR(volume_of(SFX_MeBorder), 100, 1e-9);
}

TEST_F(PaddleTest, LeftAndRightTogetherRepeatToTheLeft) {
  begin(2);
  sim.key_down_at(sim.now(), media::key::Left);
  sim.key_down_at(sim.now(), media::key::Right);
  // Both presses step at frame 1 and cancel out; the repeat goes left.
  EXPECT_EQ(positions(13), stepping(15, -1, 13, {7, 10, 13}));
}

TEST_F(PaddleTest, TheMouseStepsEveryThirdFrameWithMotion) {
  begin(2);
  // Motion right in frames 1-2, a rest in 3-4 (the count is kept), right in 5, left in 6-8.
  auto motion = [this](int f) {
    if (f <= 2 || f == 5) sim.mouse_motion_at(sim.now(), +4);
    if (f >= 6 && f <= 8) sim.mouse_motion_at(sim.now(), -4);
  };
  // Frame 5 is the third with motion to the right and steps to 16. The count then starts again,
  // and the leftward frames 6, 7 and 8 step back to 15.
  EXPECT_EQ(positions(8, motion), (std::vector<double>{15, 15, 15, 15, 16, 16, 16, 15}));
}

TEST_F(PaddleTest, TheLeftButtonStrikesOncePerPress) {
  begin(2);
  sim.mouse_button_at(sim.now(), true);
  frames(1);
  EXPECT_EQ(g_match.ball.going, 2) << "served";
  // Taken after the serve, so its own stroke sound is not counted with those of the held button.
  const std::size_t before = sim.plays.size();
  frames(5);
  EXPECT_EQ(count_played(SFX_Hit_Me, before), 0) << "a held button is one stroke";
  // The pressed mark stays at 1 while the button is down and blocks further strokes; only the
  // release clears it.
  EXPECT_EQ(g_match.MouseButtonsPressed["left"], 1);
  sim.mouse_button_at(sim.now(), false);
  frames(1);
  EXPECT_EQ(g_match.MouseButtonsPressed["left"], 0);
}

TEST_F(PaddleTest, StrokeKeysServe) {
  for (Keycode k : {media::key::Up, media::key::LCtrl, media::key::RCtrl}) {
    // A new match for each key puts the ball back at rest on the player's serve.
    begin(2);
    sim.tap_at(sim.now(), k);
    frames(1);
    EXPECT_EQ(g_match.ball.going, 2) << k;
  }
}

TEST_F(PaddleTest, SSpeaksTheScoreOncePerPressTapOrHold) {
  begin(2);
  g_match.Me.score = 3;
  g_match.Oponent.score = 1;
  // A tap that goes down and up between two frames.
  sim.tap_at(sim.now() + 2, media::key::S, 3);
  frames(5);
  EXPECT_EQ(score_lines(), 1);
  EXPECT_EQ(spoken().back(), "You: 3 Computer 1");
  // A hold over many frames.
  sim.key_down_at(sim.now(), media::key::S);
  frames(10);
  EXPECT_EQ(score_lines(), 2);
  sim.key_up_at(sim.now(), media::key::S);
  frames(1);
  // The latch keeps a held key from repeating the score. It has to fall on release, or the next
  // press would stay silent.
  EXPECT_EQ(g_match._s_latch, 0);
  sim.tap_at(sim.now(), media::key::S);
  frames(2);
  EXPECT_EQ(score_lines(), 3);
}

TEST_F(PaddleTest, WhilePausedOnlyTheInformationKeysWork) {
  begin(2);
  g_match.paused = 1;
  sim.tap_at(sim.now(), media::key::Left);
  sim.tap_at(sim.now(), media::key::Up);
  sim.mouse_motion_at(sim.now(), 5);
  sim.mouse_button_at(sim.now(), true);
  // Comes 40 ms later, apart from the refused input, to show that the pause still lets the score
  // be asked for.
  sim.tap_at(sim.now() + 40, media::key::S);
  frames(6);
  EXPECT_EQ(g_match.Me.x, 15);
  EXPECT_EQ(g_match.ball.going, 0);
  EXPECT_EQ(score_lines(), 1);
}

TEST_F(PaddleTest, F1OnTheComputersServeIsRefused) {
  struct Case {
    int game_active, serve_active;
    bool refused;
  };
  // F1 is refused only in a running match on the computer's serve. With no match running it opens
  // the menu, whoever has the serve.
  const Case cases[] = {{1, 0, true}, {1, 1, false}, {0, 0, false}};
  for (const Case& c : cases) {
    begin(2);
    g_match.GameActive = c.game_active;
    g_match.ServeActive = c.serve_active;
    g_match.ball = Ball{15, 5, 0.06, 0, 3, c.serve_active ? 2 : 1};  // in the rally that followed the serve
    const std::size_t titles = sim.titles.size();
    sim.tap_at(sim.now(), media::key::F1);
    // The menu runs inside the frame that opens it, so the key that closes it must be scheduled
    // before that frame starts.
    if (!c.refused) sim.tap_at(sim.now() + 200, media::key::Escape);  // closes the menu that opens
    frames(1);
    const auto said = spoken_since(titles);
    const bool refused = std::find(said.begin(), said.end(), "Menu available only on your serve") != said.end();
    EXPECT_EQ(refused, c.refused) << c.game_active << c.serve_active;
    const bool opened = std::find(said.begin(), said.end(), "Match control") != said.end();
    EXPECT_EQ(opened, !c.refused) << c.game_active << c.serve_active;
  }
}

TEST_F(PaddleTest, HeldPageKeysStepTheMusicVolumeEveryFrameEvenWhilePaused) {
  // An empty writer keeps the volume changes from being saved to the real settings. It is removed
  // again at the end, since it would outlast this test.
  set_config_writer([] {});
  begin(2);
  CFG.Config_MusicVolume = 5.0;
  hold({media::key::PageDown});
  frames(4);
  release_all({media::key::PageDown});
  EXPECT_DOUBLE_EQ(CFG.Config_MusicVolume, 4.0) << "four frames, a quarter each";
  g_match.paused = 1;
  hold({media::key::PageUp});
  frames(6);
  release_all({media::key::PageUp});
  // Six frames of a quarter each raise 4.0 to 5.5, at the same pace as before the pause.
  EXPECT_DOUBLE_EQ(CFG.Config_MusicVolume, 5.5);
  EXPECT_DOUBLE_EQ(CFG.Config_IntroVolume, 5.0) << "the title music's volume is the title screen's";
  EXPECT_EQ(g_match.Me.x, 15) << "no paddle step";
  EXPECT_TRUE(spoken().empty()) << "silently";
  set_config_writer(nullptr);
}

TEST_F(PaddleTest, F3SpeaksTheComputerMatchSettings) {
  begin(3);
  // A length of 21 is read out as Long, and level 3 as Hard. The line also goes into the event
  // history, where it can be browsed later.
  _apply_match_length(21, false);
  sim.tap_at(sim.now(), media::key::F3);
  frames(1);
  EXPECT_EQ(spoken().back(), "Bot mode: difficulty Hard, length Long (21)");
  EXPECT_EQ(HIST.EventBuffer.back(), "Bot mode: difficulty Hard, length Long (21)");
}

TEST_F(PaddleTest, TheBrowseKeysStepThroughTheHistories) {
  begin(2);
  _push_event("one", false);
  _push_event("two", false);
  _push_event("three", false);
  auto key = [this](Keycode k, uint16_t mods = 0) {
    // The modifiers are held for the whole frame that handles the key and cleared afterwards, so
    // that Shift does not leak into the next call.
    sim.set_mods(mods);
    sim.tap_at(sim.now(), k);
    frames(1);
    sim.set_mods(0);
    return spoken().back();
  };
  EXPECT_EQ(key(media::key::Comma), "two");
  // Shift jumps to an end: from "two" back to the oldest, and in the next call forward to the
  // newest. Either Shift key will do.
  EXPECT_EQ(key(media::key::Comma, media::mod::LShift), "one");
  EXPECT_EQ(key(media::key::Period, media::mod::RShift), "three");
  EXPECT_EQ(key(media::key::RightBracket), "Chat");
  EXPECT_EQ(key(media::key::Period), "No messages");
  EXPECT_EQ(key(media::key::LeftBracket), "Events");
}

// The keys as a German keyboard reports them: the key right of P types ü, the next one +, and [ itself
// is AltGr+8, which reaches the game as 8 with AltGr held. Comma and full stop sit where they sit on an
// American keyboard. On AZERTY the key at the American full stop types a colon.
TEST_F(PaddleTest, TheBrowseKeysAnswerByTheirPlaceOnOtherLayouts) {
  begin(2);
  _push_event("one", false);
  _push_event("two", false);
  _push_event("three", false);
  struct Press {
    Keycode key;
    media::Scancode place;
    uint16_t mods;
    const char* heard;  // nullptr: the key does nothing in the histories
  };
  // The rows build on each other. After Shift and the full stop the events pointer is on "three";
  // the two bracket places switch to chat and back without moving it, so the semicolon key then
  // steps to "two" and the colon key to "three" again.
  const Press presses[] = {
      {',', media::place::Comma, 0, "two"},
      {',', media::place::Comma, media::mod::LShift, "one"},
      {'.', media::place::Period, media::mod::RShift, "three"},
      {0xFC /* ü */, media::place::LeftBracket, 0, "Chat"},
      {'+', media::place::RightBracket, 0, "Events"},
      {'8', media::place::Digit8, media::mod::RAlt | media::mod::LCtrl, nullptr},  // AltGr+8: a [ only in what it types
      {';', media::place::Comma, 0, "two"},                                        // AZERTY: the semicolon key
      {':', media::place::Period, 0, "three"},                                     // AZERTY: the colon key
  };
  for (const Press& p : presses) {
    // The same words come up more than once in the table, so the number of lines is compared as
    // well: a key that did nothing would otherwise pass on an older line.
    const std::size_t before = spoken().size();
    sim.set_mods(p.mods);
    sim.key_down_at(sim.now(), p.key, p.mods, nullptr, p.place);
    sim.key_up_at(sim.now() + 5, p.key, p.mods, p.place);
    frames(1);
    sim.set_mods(0);
    if (p.heard) {
      ASSERT_GT(spoken().size(), before) << "key " << p.key;
      EXPECT_EQ(spoken().back(), p.heard) << "key " << p.key;
    } else {
      EXPECT_EQ(spoken().size(), before) << "key " << p.key;
    }
  }
}

TEST_F(PaddleTest, WhileAChatLineIsTypedTheGameKeysRest) {
  begin(2);
  // A ball in flight makes it a live rally, in which the right arrow would move the paddle and
  // Escape would end the match if they got past the editor.
  g_match.ball = Ball{15, 10, 0.06, 0, 3, 2};
  CHAT.ChatInputActive = 1;
  sim.tap_at(sim.now(), media::key::Right);   // the editor's caret, not the paddle
  sim.tap_at(sim.now(), media::key::Escape);  // the editor's, not the match's
  frames(3);
  EXPECT_EQ(CHAT.ChatInputActive, 0) << "Escape closed the editor";
  EXPECT_EQ(g_match.VsBot, 1) << "still in the match";
  EXPECT_EQ(g_match.Me.x, 15);
  EXPECT_EQ(g_match.GameActive, 1);
}

TEST_F(PaddleTest, EscapeLeavesTheMatchAfterThatFrame) {
  begin(2);
  sim.tap_at(sim.now(), media::key::Up);
  frames(3);
  ASSERT_TRUE(playing(SFX_Ballsound));
  sim.tap_at(sim.now(), media::key::Escape);
  const uint32_t t0 = sim.now();
  // Fifty frames are asked for, but the loop stops early. Less than 38 ms passes, which is under
  // two full frames.
  frames(50);
  EXPECT_LT(sim.now() - t0, 2u * 19u) << "the loop ended after the frame that saw Escape";
  EXPECT_EQ(g_match.VsBot, 0);
  EXPECT_EQ(g_match.GameActive, 0);
  EXPECT_EQ(g_match.ball.going, 0);
  EXPECT_FALSE(playing(SFX_Ballsound));
}

TEST_F(PaddleTest, NoNetworkMatchIsLiveAgainstTheComputer) {
  begin(2);
  EXPECT_FALSE(_net_active());
}

}  // namespace
