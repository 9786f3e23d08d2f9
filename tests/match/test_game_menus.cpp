#include "app/zentaro.h"
#include "files/lang.h"
#include "game/state.h"
#include "match/game_menus.h"
#include "match/runner.h"
#include "menus/menu_fixture.h"
#include "speech/speech_pacer.h"

using namespace korvel;

namespace {

int g_frames = 0;
void leave_after_one_frame() {
  ++g_frames;
  g_match.ExitToMenu = true;
}

class GameMenusTest : public MenuTest {
 protected:
  void SetUp() override {
    MenuTest::SetUp();
    // The speech pacer off: these tests are about the two stages of the computer menu, not when a title appears; they
    // read the titles right after the step that spoke them, without the pumping passes that would let waiting messages
    // out. Paced, these messages are covered in tests/speech/test_paced_flows.cpp.
    PACE.enabled = false;
    g_frames = 0;
    L_Text[15] = "Your serve";
    FRAME.HandleSpecials = leave_after_one_frame;  // a match that is left at once
  }
  bool said(const std::string& text) const {
    auto s = spoken();
    return std::find(s.begin(), s.end(), text) != s.end();
  }
};

TEST_F(GameMenusTest, FirstArrowAfterTheStageChangeIsSwallowed) {
  keys({media::key::Return}, 600);  // Short
  keys({media::key::Down, media::key::Down, media::key::Return});
  BotMenu();
  EXPECT_EQ(spoken_since(0).front(), "Match Mode");
  std::vector<std::string> s = spoken();
  auto title = std::find(s.begin(), s.end(), "Difficulty");
  ASSERT_NE(title, s.end());
  EXPECT_EQ(*(title - 1), "Match mode: Short (7)");
  // After the title only the second Down was heard, then the choice.
  EXPECT_EQ(std::vector<std::string>(title + 1, title + 3),
            (std::vector<std::string>{"Normal", "Bot difficulty: Normal"}));
  EXPECT_EQ(g_run.Config_PointsToWin, 7);
  EXPECT_EQ(g_run.BotDifficulty, 2);
  EXPECT_EQ(g_frames, 1) << "the match ran";
}

TEST_F(GameMenusTest, AJumpKeyFirstInStageTwoMovesAtOnceAndTheNextArrowMoves) {
  keys({media::key::Down, media::key::Return}, 600);  // Standard
  keys({media::key::I, media::key::Down, media::key::I, media::key::Return});
  BotMenu();
  std::vector<std::string> s = spoken();
  auto title = std::find(s.begin(), s.end(), "Difficulty");
  ASSERT_NE(title, s.end());
  EXPECT_EQ(*(title - 1), "Match mode: Standard (11)");
  EXPECT_EQ(std::vector<std::string>(title + 1, s.end()),
            (std::vector<std::string>{"Insane", "Impossible", "Insane", "Bot difficulty: Insane", "Your serve"}));
  EXPECT_EQ(g_run.BotDifficulty, 4);
  EXPECT_EQ(g_run.Config_PointsToWin, 11);
}

TEST_F(GameMenusTest, EscapeInStageTwoKeepsTheLengthAndStartsNothing) {
  keys({media::key::Down, media::key::Down, media::key::Return}, 600);  // Long
  keys({media::key::Down, media::key::Down, media::key::Escape});
  BotMenu();
  EXPECT_EQ(g_run.Config_PointsToWin, 21);
  EXPECT_EQ(g_run.BotDifficulty, 2);
  EXPECT_EQ(g_frames, 0);
  EXPECT_EQ(g_match.VsBot, 0);
}

TEST_F(GameMenusTest, GoBackInEitherStageReturnsWithoutAMatch) {
  keys({media::key::Up, media::key::Return});
  BotMenu();
  EXPECT_EQ(g_run.Config_PointsToWin, 11);
  keys({media::key::Return}, 600);
  keys({media::key::Up, media::key::Up, media::key::Return});  // the first Up is swallowed
  BotMenu();
  EXPECT_EQ(g_frames, 0);
  EXPECT_EQ(g_run.Config_PointsToWin, 7);
}

TEST_F(GameMenusTest, PolishLevelsCannotBeReachedByTheirFirstLetterWhenItIsNotLatin) {
  CFG.config_Language = "pl";
  keys({media::key::Return}, 600);
  keys({media::key::L, media::key::N, media::key::Return});
  BotMenu();
  std::vector<std::string> s = spoken();
  auto title = std::find(s.begin(), s.end(), "Poziom trudności");
  ASSERT_NE(title, s.end());
  EXPECT_EQ(*(title - 1), "Tryb meczu: Krótki (7)");
  EXPECT_EQ(std::vector<std::string>(title + 1, s.end()),
            (std::vector<std::string>{"Normalny", "Poziom bota: Normalny", "Your serve"}));
}

TEST_F(GameMenusTest, GameModeMenuGivesTheModeOrNothing) {
  keys({media::key::Down, media::key::Return});
  EXPECT_EQ(GameModeMenu(), 2);
  EXPECT_EQ(spoken(), (std::vector<std::string>{"Select match mode", "Standard match (11)"}));
  keys({media::key::Up, media::key::Return});
  EXPECT_EQ(GameModeMenu(), std::nullopt);
  keys({media::key::Down, media::key::Escape});
  EXPECT_EQ(GameModeMenu(), std::nullopt);
  EXPECT_EQ(g_run.Config_PointsToWin, 11) << "the menu itself sets nothing";
}

}  // namespace
