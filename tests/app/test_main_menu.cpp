#include <cstdint>

#include "app/main_menu.h"
#include "app/zentaro.h"
#include "files/config.h"
#include "files/lang.h"
#include "files/records.h"
#include "game/state.h"
#include "match/runner.h"
#include "menus/menu_fixture.h"
#include "net/full_listener.h"

using namespace korvel;

namespace {

class MainMenuTest : public MenuTest {
 protected:
  void SetUp() override {
    MenuTest::SetUp();
    // The blank line takes up no position: one Down from "Host a game" lands on "Join a game",
    // which the connect tests rely on.
    menu_file("en", "main", "Main menu\nHost a game\n\nJoin a game\nQuit\n");
    menu_file("en", "connect", "Join a game\nHost address\nPort\nConnect\nBack\n");
    menu_file("pl", "main", "Menu główne\nUtwórz grę\nDołącz do gry\nWyjście\n");
    root.write("lang/en.lng", "Loading\n");
    root.write("lang/pl.lng", "Ładowanie\n");
  }

  // Runs the main menu until the player quits; the exit status.
  int run_until_quit() {
    try {
      HandleMenus();
    } catch (const ProgramExit& e) {
      return e.status;
    }
    ADD_FAILURE() << "the main menu returned instead of quitting";
    // Differs from the 0 the tests expect, so the caller's own check fails too.
    return -1;
  }
  // From the first item of the main menu: choose Quit ("q").
  void quit() { keys({media::key::Q, media::key::Return}, 1100); }

  // Compares whole lines, so a longer sentence containing the text is not counted.
  int times_said(const std::string& text) const {
    auto s = spoken();
    return static_cast<int>(std::count(s.begin(), s.end(), text));
  }
};

TEST_F(MainMenuTest, QuitEndsTheProgramWithZero) {
  quit();
  EXPECT_EQ(run_until_quit(), 0);
  EXPECT_FALSE(sim.mixer_open) << "audio is shut down";
}

TEST_F(MainMenuTest, FourthPositionOpensTheComputerMenuAndTheMainMenuComesBack) {
  // Three Downs reach the fourth position, one past the three items the menu file lists.
  keys({media::key::Down, media::key::Down, media::key::Down, media::key::Return}, 200);
  pause(1000);
  keys({media::key::Escape}, 300);  // leaves the computer menu
  quit();
  EXPECT_EQ(run_until_quit(), 0);
  EXPECT_EQ(times_said("Match Mode"), 1);
  // Once at the start and once more after Escape.
  EXPECT_EQ(times_said("Main menu"), 2);
}

TEST_F(MainMenuTest, SeventhPositionOpensTheFeedbackMenu) {
  keys({media::key::Down, media::key::Down, media::key::Down, media::key::Down, media::key::Down, media::key::Down,
        media::key::Return},
       200);
  pause(1000);
  keys({media::key::Escape}, 300);
  quit();
  EXPECT_EQ(run_until_quit(), 0);
  EXPECT_EQ(times_said("Contact developer"), 1);
  EXPECT_EQ(times_said("Main menu"), 2);
}

TEST_F(MainMenuTest, TheLastPositionReadsTheRecordsAndTheMainMenuComesBack) {
  RECS.records.matches[{RecordOpponent::computer, 7, 1}] = {1, 0, 3, 0.2, false, 0, 0};
  keys({media::key::Up, media::key::Return}, 200);
  pause(1000);
  keys({media::key::Down, media::key::Down, media::key::Escape}, 300);  // round the list, then back
  quit();
  EXPECT_EQ(run_until_quit(), 0);
  auto s = spoken();
  const auto title = std::find(s.begin(), s.end(), "Records");
  ASSERT_NE(title, s.end());
  ASSERT_GE(s.end() - title, 5);
  EXPECT_EQ(*(title + 1), "Records") << "the entry, then the menu's title";
  EXPECT_EQ(*(title + 2), "Back");
  EXPECT_EQ(*(title + 3),
            "Short (7), Easy: 1 won, 0 lost, longest rally 3 returns, fastest ball 1.80 seconds across the table");
  EXPECT_EQ(*(title + 4), "Main menu");
}

TEST_F(MainMenuTest, EscapeInTheConnectMenuGoesBackToTheMainMenu) {
  keys({media::key::Down, media::key::Return}, 200);
  pause(1000);
  keys({media::key::Escape}, 300);
  quit();
  EXPECT_EQ(run_until_quit(), 0);
  EXPECT_EQ(times_said("Join a game"), 2);  // the main menu item, then the connect menu's title
  EXPECT_EQ(times_said("Main menu"), 2);
}

TEST_F(MainMenuTest, EscapeWhileConnectingReturnsToTheConnectMenu) {
  FullListener host;  // never answers
  ASSERT_TRUE(host.full());
  CFG.ip = "127.0.0.1";
  CFG.port = host.port();
  keys({media::key::Down, media::key::Return}, 200);
  pause(1000);
  keys({media::key::Down, media::key::Down, media::key::Down, media::key::Return}, 200);  // Connect
  // Long enough for the announcement of the address and port to be heard.
  pause(3500);
  keys({media::key::Escape}, 300);  // gives the attempt up: the connect menu again
  pause(1000);
  keys({media::key::Escape}, 300);  // leaves the connect menu
  quit();
  EXPECT_EQ(run_until_quit(), 0);
  const auto s = spoken();
  EXPECT_EQ(
      std::count_if(s.begin(), s.end(), [](const std::string& t) { return t.find("127.0.0.1") != std::string::npos; }),
      1)
      << "the address is said once, as the attempt begins";
  EXPECT_EQ(times_said("Connection failed"), 0);
  EXPECT_EQ(times_said("Join a game"), 3);  // the main menu item, then the connect menu's title twice
  EXPECT_EQ(times_said("Main menu"), 2);
}

TEST_F(MainMenuTest, HostAddressIsTakenAsTypedAndCancellingKeepsIt) {
  CFG.ip = "10.0.0.1";
  keys({media::key::Down, media::key::Return}, 200);
  pause(1000);
  keys({media::key::Down, media::key::Return}, 1200);      // host address, after the games on this network
  keys({media::key::Backspace, media::key::Escape}, 100);  // cancelled
  pause(300);
  keys({media::key::Down, media::key::Return}, 1200);  // again
  for (int i = 0; i < 8; ++i) keys({media::key::Backspace}, 30);
  keys({media::key::Return}, 300);  // an empty address
  keys({media::key::Escape}, 300);
  quit();
  EXPECT_EQ(run_until_quit(), 0);
  EXPECT_EQ(CFG.ip, "");
  EXPECT_EQ(times_said("Host. Enter host address to connect to"), 2);
  CFG.ip = "unchanged";
  load_config();
  EXPECT_EQ(CFG.ip, "") << "each answer is saved";
}

struct PortCase {
  const char* typed;
  int port;        // in force after the answer
  int next_start;  // after the next start
};
// GoogleTest finds this function by its name and signature and uses it to show the typed text
// instead of the raw bytes of the struct.
void PrintTo(const PortCase& c, std::ostream* os) { *os << "\"" << c.typed << "\""; }

class PortAnswer : public MainMenuTest, public ::testing::WithParamInterface<PortCase> {};

TEST_P(PortAnswer, IsSavedWhenItReadsAsANumber) {
  const PortCase& c = GetParam();
  CFG.port = 5000;
  keys({media::key::Down, media::key::Return}, 200);
  pause(1000);
  keys({media::key::Down, media::key::Down, media::key::Return}, 1200);  // port
  for (int i = 0; i < 4; ++i) keys({media::key::Backspace}, 30);
  for (const char* p = c.typed; *p; ++p) {
    const char text[2] = {*p, 0};
    sim.key_down_at(t_, static_cast<media::Keycode>(*p), 0, text);
    sim.key_up_at(t_ + 5, static_cast<media::Keycode>(*p));
    t_ += 30;
  }
  keys({media::key::Return}, 300);
  keys({media::key::Escape}, 300);
  quit();
  EXPECT_EQ(run_until_quit(), 0);
  EXPECT_EQ(CFG.port, c.port);
  reset_settings();
  load_config();
  EXPECT_EQ(CFG.port, c.next_start);
}

// 70000 reads as a number and is in force at once, but the next start falls back to 3214. "abc"
// and "12x" leave 5000 alone, and the blanks around 4000 are ignored.
INSTANTIATE_TEST_SUITE_P(Answers, PortAnswer,
                         ::testing::Values(PortCase{"abc", 5000, 5000}, PortCase{" 4000 ", 4000, 4000},
                                           PortCase{"70000", 70000, 3214}, PortCase{"12x", 5000, 5000}));

TEST(PortAnswerRule, ReadsDecimalWholeNumbersOnly) {
  // Signs are allowed and no port range is applied, so -1 comes back as it stands. The
  // twenty-digit number does not fit an integer and is refused like text.
  EXPECT_EQ(parse_port_answer("  3214\t"), 3214);
  EXPECT_EQ(parse_port_answer("+80"), 80);
  EXPECT_EQ(parse_port_answer("-1"), -1);
  EXPECT_EQ(parse_port_answer("0x50"), std::nullopt);
  EXPECT_EQ(parse_port_answer("3 214"), std::nullopt);
  EXPECT_EQ(parse_port_answer(""), std::nullopt);
  EXPECT_EQ(parse_port_answer("99999999999999999999"), std::nullopt);
}

TEST_F(MainMenuTest, ALanguageChangeBringsTheMainMenuBackInTheNewLanguage) {
  CFG.config_Language = "pl";
  keys({media::key::Down, media::key::Down, media::key::Down, media::key::Down, media::key::Return}, 200);  // "Język"
  pause(1000);
  keys({media::key::Down, media::key::Return}, 600);  // "English"
  pause(600);
  quit();
  EXPECT_EQ(run_until_quit(), 0);
  EXPECT_EQ(times_said("Wybierz język"), 1);
  EXPECT_EQ(times_said("English"), 1);
  // The first showing was in Polish, as "Menu główne", so the English title is heard only after
  // the change.
  EXPECT_EQ(times_said("Main menu"), 1);
  EXPECT_EQ(CFG.config_Language, "en");
  // Shows that the text table itself was reloaded, not just the setting.
  EXPECT_EQ(L_Text[1], "Loading");
  reset_settings();
  load_config();
  EXPECT_EQ(CFG.config_Language, "en");
}

TEST_F(MainMenuTest, AFileItemBeyondTheFixedOnesEndsTheMainMenuFlow) {
  menu_file("en", "main", "Main menu\nHost a game\nJoin a game\nQuit\nExtra\n");
  keys({media::key::E, media::key::Return}, 200);
  // Called directly, because run_until_quit treats a normal return as a failure.
  HandleMenus();  // returns
  EXPECT_EQ(MENU.Menu_Last_Orig, 4);
}

// ---- a thousand matches in one run ----

struct Trips {
  MainMenuTest* test = nullptr;
  media::SimMedia* sim = nullptr;
  int started = 0;
  int wanted = 0;
  // Simulated time before which trip_frame does nothing.
  uint32_t next_match_earliest = 0;
  uintptr_t first_depth = 0;
  // The largest growth seen, in bytes; it starts at 0 and can only rise.
  intptr_t worst = 0;
};
// Global because the frame hook is a plain function without arguments; the test resets it before
// use.
Trips g_trips;

// The first frame of every match: note how deep the stack is here, then leave the match and choose the
// next one (or quit after the last) the way a player would.
void trip_frame() {
  Trips& t = g_trips;
  media::SimMedia& sim = *t.sim;
  // The hook can run on many frames of one match. This skips them until the keys already queued
  // have led to the next match, so that each match is counted once.
  if (sim.now() < t.next_match_earliest) return;
  // The address of a local stands for the stack depth. Where stacks grow downwards, deeper calls
  // lie at lower addresses, so the difference is positive when more stack is in use: 0x7000
  // against 0x6F00 gives 256.
  char marker;
  const auto here = reinterpret_cast<uintptr_t>(&marker);
  if (t.started == 0) t.first_depth = here;
  t.worst = std::max<intptr_t>(t.worst, static_cast<intptr_t>(t.first_depth - here));
  ++t.started;
  // Counted from now, Escape falls at 50 ms, P at 450 and the three Returns at 650, 1950 and 2650,
  // so the next match is looked for from 2850 on.
  uint32_t at = sim.now() + 50;
  auto tap = [&](media::Keycode k, uint32_t after) {
    at += after;
    sim.tap_at(at, k, 10);
  };
  tap(media::key::Escape, 0);
  if (t.started == t.wanted) {
    tap(media::key::Q, 400);
    tap(media::key::Return, 200);
  } else {
    tap(media::key::P, 400);        // "Play vs Bot"
    tap(media::key::Return, 200);   // the computer menu opens a second later
    tap(media::key::Return, 1300);  // Short
    tap(media::key::Return, 700);   // Easy
  }
  t.next_match_earliest = at + 200;
}

TEST_F(MainMenuTest, AThousandMatchesFromTheMainMenuUseNoMoreStackThanOne) {
  g_trips = Trips{};
  g_trips.test = this;
  g_trips.sim = &sim;
  g_trips.wanted = 1000;
  // Installed before the run starts, so that the first match already sets first_depth.
  FRAME.HandleSpecials = trip_frame;
  keys({media::key::P, media::key::Return}, 200);
  pause(1100);
  // This and the next Return choose the first match; trip_frame chooses the other 999.
  keys({media::key::Return}, 700);
  keys({media::key::Return}, 700);
  EXPECT_EQ(run_until_quit(), 0);
  EXPECT_EQ(g_trips.started, 1000);
  // worst never falls below 0, so this demands exactly 0: no later match may start deeper in the
  // stack than the first.
  EXPECT_LE(g_trips.worst, 0) << "the stack grew by " << g_trips.worst << " bytes";
}

}  // namespace
