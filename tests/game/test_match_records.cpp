// What a match adds to the records: whole matches against the computer played by a scripted player who
// counts the returns and watches the ball's speed for itself, the one line of new records after the
// verdict and the final score (and none when nothing is new), matches over the network counted apart,
// practice runs, the damaged file's spoken note, and every new text in Polish and English.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "files/files_fixture.h"
#include "files/records.h"
#include "files/settings.h"
#include "game/bot.h"
#include "game/history.h"
#include "game/match_records.h"
#include "game/rules.h"
#include "match/runner.h"
#include "match_fixture.h"
#include "speech/speech_pacer.h"
#include "support/speech_record.h"

using namespace korvel;

namespace {

// A player who returns every ball it means to, and keeps its own count of what happened.
struct Player {
  bool returns = true;  // false: never strikes a ball that comes at it
  bool finished = false, left = false;
  int last_going = 0;
  int rally = 0, longest = 0;
  double fastest = 0.0;
  long frames = 0;
};

Player* g_player = nullptr;
media::SimMedia* g_sim = nullptr;

void watch_the_ball() {
  Player& p = *g_player;
  const Ball& b = g_match.ball;
  if (b.going != p.last_going) {
    if (p.last_going == 0)
      p.rally = 0;  // a serve
    else if (b.going != 0)
      p.longest = std::max(p.longest, ++p.rally);  // the ball turned: a return
    p.last_going = b.going;
  }
  if (b.going != 0) p.fastest = std::max(p.fastest, b.speed);
}

void scripted_input() {
  Player& p = *g_player;
  media::SimMedia& sim = *g_sim;
  const uint32_t now = sim.now();
  ++p.frames;
  watch_the_ball();
  if (!p.finished && g_match.GameActive == 0) p.finished = true;
  if ((p.finished || p.frames > 400000) && !p.left) {
    p.left = true;
    sim.tap_at(now, media::key::Escape);
  } else if (g_match.GameActive && !p.left) {
    const Ball& b = g_match.ball;
    if (b.going == 0 && g_match.ServeActive == 1) {
      sim.tap_at(now, media::key::Up);
    } else if (b.going == 1 && p.returns) {
      const double dx = b.x - g_match.Me.x;
      if (std::fabs(dx) >= 1) sim.tap_at(now, dx < 0 ? media::key::Left : media::key::Right);
      if (b.y < 6 && std::fabs(dx) < 3) sim.tap_at(now, media::key::Up);
    }
  }
  HandleInput();
  watch_the_ball();
}

std::string seconds_text(double speed) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", Config_BoardDepth / speed * 18.0 / 1000.0);
  return buf;
}

bool says_new_record(const std::vector<std::string>& said) {
  return std::any_of(said.begin(), said.end(),
                     [](const std::string& s) { return s.find("new record") != std::string::npos; });
}

class MatchRecordsTest : public MatchTest {
 protected:
  TempFolder folder;
  fs::path file() const { return folder / "records.json"; }

  void SetUp() override {
    MatchTest::SetUp();
    PACE.enabled = false;  // the order of the lines is what matters here; paced, see below
    ASSERT_EQ(load_records(file().string()).outcome, RecordsLoad::fresh);
  }
  void TearDown() override {
    g_player = nullptr;
    g_sim = nullptr;
    MatchTest::TearDown();
  }

  // One whole match to 7 against the computer at `level`, from the main menu's start to the verdict.
  Player play(int level, bool returns) {
    Player player;
    player.returns = returns;
    g_player = &player;
    g_sim = &sim;
    FRAME.HandleInput = &scripted_input;
    set_bot_difficulty(level);
    _apply_match_length(7, false);
    StartVsBotGame();
    FRAME = default_frame_steps();
    EXPECT_TRUE(player.finished) << "no verdict after " << player.frames << " frames";
    return player;
  }

  Records on_disk() const {
    const auto r = parse_records(slurp(file()));
    EXPECT_TRUE(r) << "the file is a records file";
    return r.value_or(Records{});
  }
};

TEST_F(MatchRecordsTest, AMatchAgainstTheComputerIsCountedAndItsNewRecordsAreSaidAfterTheFinalScore) {
  const std::size_t titles = sim.titles.size();
  const Player first = play(1, true);
  ASSERT_GT(first.longest, 1) << "the player returned some balls";
  auto said = spoken_since(titles);
  auto verdict =
      std::find_if(said.begin(), said.end(), [](const std::string& s) { return s == "You won" || s == "You lost"; });
  ASSERT_GE(said.end() - verdict, 4);
  const bool won = *verdict == "You won";
  const RecordKey key{RecordOpponent::computer, 7, 1};

  ASSERT_EQ(RECS.records.matches.count(key), 1u);
  const RecordEntry e = RECS.records.matches.at(key);
  EXPECT_EQ(e.won, won ? 1 : 0);
  EXPECT_EQ(e.lost, won ? 0 : 1);
  EXPECT_EQ(e.longest_rally, first.longest);
  EXPECT_DOUBLE_EQ(e.fastest_ball, first.fastest);
  EXPECT_FALSE(e.has_best) << "the best result is kept against Impossible only";
  EXPECT_EQ(on_disk(), RECS.records) << "saved at once";

  // After the verdict and the final score, before the match stops: one line.
  const std::string line =
      "Longest rally: " + std::to_string(first.longest) + (first.longest == 1 ? " return" : " returns") +
      ", a new record. Fastest ball: " + seconds_text(first.fastest) + " seconds across the table, a new record.";
  EXPECT_EQ((verdict + 1)->rfind("You: ", 0), 0u) << "the final score: " << *(verdict + 1);
  EXPECT_EQ(*(verdict + 2), line);
  EXPECT_EQ(*(verdict + 3), "Match ended – press F1 to restart or adjust settings");
  EXPECT_NE(std::find(HIST.EventBuffer.begin(), HIST.EventBuffer.end(), line), HIST.EventBuffer.end())
      << "the history keeps it";

  // A second match that beats nothing: counted, and no record is announced.
  const std::size_t before_second = sim.titles.size();
  const Player second = play(1, false);
  EXPECT_LE(second.longest, 1) << "only the computer returns a ball";
  EXPECT_FALSE(says_new_record(spoken_since(before_second)));
  const RecordEntry after = RECS.records.matches.at(key);
  EXPECT_EQ(after.won + after.lost, 2);
  EXPECT_EQ(after.longest_rally, first.longest);
  EXPECT_DOUBLE_EQ(after.fastest_ball, first.fastest);
  EXPECT_EQ(on_disk(), RECS.records);
}

// The match's end with the scores set: what a decided match adds, by whom it was played against.
void decide(bool vs_bot, int level, int points, int me, int op) {
  g_match.VsBot = vs_bot ? 1 : 0;
  if (vs_bot)
    set_bot_difficulty(level);
  else
    g_run.NetDifficulty = level;
  _apply_match_length(points, false);
  g_match.GameActive = 1;
  g_match.Me.score = me;
  g_match.Oponent.score = op;
  ShowScores();
}

TEST_F(MatchRecordsTest, TheBestResultAgainstImpossibleIsKeptAndNetworkMatchesCountApart) {
  struct Case {
    bool vs_bot;
    int level, points, me, op;
    std::string line;  // the new-record line, or "" for none
  };
  const Case cases[] = {
      {true, 5, 7, 3, 7, "Best result against Impossible: 3 to 7, a new record."},
      {true, 5, 7, 2, 7, ""},
      {true, 5, 7, 5, 7, "Best result against Impossible: 5 to 7, a new record."},
      {true, 5, 7, 3, 7, ""},
      {false, 5, 11, 11, 4, ""},  // the network's Impossible is another player: no best result kept
      {false, 3, 11, 9, 11, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.me) + " : " + std::to_string(c.op));
    const std::size_t titles = sim.titles.size();
    decide(c.vs_bot, c.level, c.points, c.me, c.op);
    const auto said = spoken_since(titles);
    std::vector<std::string> heard{c.me > c.op ? "You won" : "You lost",
                                   "You: " + std::to_string(c.me) + " Computer " + std::to_string(c.op)};
    if (!c.line.empty()) heard.push_back(c.line);
    heard.push_back(c.vs_bot ? "Match ended – press F1 to restart or adjust settings" : "Match ended");
    EXPECT_EQ(said, heard);
  }
  EXPECT_EQ(
      records_menu_lines(RECS.records),
      (std::vector<std::string>{"Short (7), Impossible: 0 won, 4 lost, longest rally 0 returns, best result 5 to 7",
                                "Network match, Standard (11), Hardcore: 0 won, 1 lost, longest rally 0 returns",
                                "Network match, Standard (11), Impossible: 1 won, 0 lost, longest rally 0 returns"}));
  EXPECT_EQ(on_disk(), RECS.records);
}

TEST_F(MatchRecordsTest, PracticeKeepsOnlyItsBestRun) {
  struct Case {
    int returns;
    bool is_new;
  };
  const Case cases[] = {{0, false}, {5, true}, {5, false}, {3, false}, {22, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.returns);
    const std::size_t titles = sim.titles.size();
    EXPECT_EQ(records_note_practice_run(c.returns), c.is_new);
    EXPECT_EQ(spoken_since(titles), c.is_new
                                        ? std::vector<std::string>{"Best practice run: " + std::to_string(c.returns) +
                                                                   " returns, a new record."}
                                        : std::vector<std::string>{});
  }
  EXPECT_EQ(RECS.records.practice_best, 22);
  EXPECT_TRUE(RECS.records.matches.empty()) << "practice is no match";
  EXPECT_EQ(on_disk().practice_best, 22);
  EXPECT_EQ(records_menu_lines(RECS.records), std::vector<std::string>{"Practice: best run 22 returns"});
}

// Paced as a player hears it: the new records wait behind the verdict and the final score, and a key
// whose answer is spoken (S, the score) while they wait does not drop them, as it drops the "Match ended" line after
// them.
TEST_F(MatchRecordsTest, TheNewRecordLineWaitsBehindTheFinalScoreAndNoKeyDropsIt) {
  PACE.enabled = true;
  g_match.longest_rally = 14;
  const std::size_t titles = sim.titles.size();
  decide(true, 2, 11, 11, 6);
  sim.tap_at(sim.now() + 50, media::key::S);  // while the final score is still being said
  frames(300);
  const Timed t = timed(sim);
  const Timed since(t.begin() + static_cast<std::ptrdiff_t>(titles), t.end());
  std::vector<std::string> order;
  for (const auto& p : since) order.push_back(p.first);
  EXPECT_EQ(order, (std::vector<std::string>{"You won", "You: 11 Computer 6", "You: 0 Computer 0",
                                             "Longest rally: 14 returns, a new record."}));
  ASSERT_EQ(since.size(), 4u);
  EXPECT_GE(since[1].second - since[0].second, speech_hold_ms("You won")) << "the verdict stood its time";
}

class RecordsTextsTest : public FilesTest {
 protected:
  void SetUp() override {
    FilesTest::SetUp();
    PACE.enabled = false;  // the words, not their moments
  }
  std::vector<std::string> spoken_since(std::size_t from) const {
    const auto all = spoken();
    return {all.begin() + static_cast<std::ptrdiff_t>(std::min(from, all.size())), all.end()};
  }
};

// Every text of the records, in English and in Polish.
TEST_F(RecordsTextsTest, EveryTextIsInPolishAndEnglish) {
  Records r;
  r.matches[{RecordOpponent::computer, 11, 2}] = {3, 2, 14, 0.4, false, 0, 0};
  r.matches[{RecordOpponent::computer, 7, 5}] = {1, 12, 1, 0.25, true, 9, 11};
  r.matches[{RecordOpponent::network, 21, 3}] = {22, 5, 2, 0.0, false, 0, 0};
  r.practice_best = 5;
  const RecordKey impossible{RecordOpponent::computer, 21, 5};
  struct Lang {
    const char* code;
    std::vector<std::string> menu;
    std::string none, news, note_set_aside, note_kept_away;
  };
  const Lang langs[] = {
      {"en",
       {"Short (7), Impossible: 1 won, 12 lost, longest rally 1 return, fastest ball 1.44 seconds across the table, "
        "best result 9 to 11",
        "Standard (11), Normal: 3 won, 2 lost, longest rally 14 returns, fastest ball 0.90 seconds across the table",
        "Network match, Long (21), Hardcore: 22 won, 5 lost, longest rally 2 returns", "Practice: best run 5 returns"},
       "No records yet",
       "Longest rally: 12 returns, a new record. Fastest ball: 0.72 seconds across the table, a new record. Best "
       "result against Impossible: 21 to 19, a new record.",
       "The records file was damaged; it was set aside as records.json.bad. The records start again.",
       "The records file cannot be used; the records of this run will not be kept."},
      {"pl",
       {"Krótki (7), Niemożliwy: 1 wygrana, 12 przegranych, najdłuższa wymiana 1 odbicie, najszybsza piłka 1,44 "
        "sekundy przez stół, najlepszy wynik 9 do 11",
        "Standardowy (11), Normalny: 3 wygrane, 2 przegrane, najdłuższa wymiana 14 odbić, najszybsza piłka 0,90 "
        "sekundy przez stół",
        "Mecz sieciowy, Długi (21), Hardcore: 22 wygrane, 5 przegranych, najdłuższa wymiana 2 odbicia",
        "Trening: najlepsza seria 5 odbić"},
       "Brak rekordów",
       "Najdłuższa wymiana: 12 odbić, nowy rekord. Najszybsza piłka: 0,72 sekundy przez stół, nowy rekord. "
       "Najlepszy wynik na poziomie Niemożliwy: 21 do 19, nowy rekord.",
       "Plik rekordów był uszkodzony; odłożono go jako records.json.bad. Rekordy zaczynają się od nowa.",
       "Nie można użyć pliku rekordów; rekordy z tego uruchomienia nie zostaną zapisane."},
  };
  for (const Lang& l : langs) {
    SCOPED_TRACE(l.code);
    CFG.config_Language = l.code;
    EXPECT_EQ(records_menu_lines(r), l.menu);
    EXPECT_EQ(records_menu_lines(Records{}), std::vector<std::string>{l.none});
    EXPECT_EQ(new_record_line(impossible, RecordEntry{}, 12, 0.5, std::make_pair(21, 19)), l.news);

    // At start-up: a damaged file is set aside with a note; one that cannot be moved is left with another.
    std::error_code ec;
    fs::remove(work / "records.json.bad", ec);
    work.write("records.json", "{\"v\":1,");
    std::size_t titles = sim.titles.size();
    records_start(build::Kind::development);
    EXPECT_EQ(spoken_since(titles), std::vector<std::string>{l.note_set_aside});
    EXPECT_TRUE(fs::exists(work / "records.json.bad"));
    work.mkdir("records.json");  // there, but no file to read
    titles = sim.titles.size();
    records_start(build::Kind::development);
    EXPECT_EQ(spoken_since(titles), std::vector<std::string>{l.note_kept_away});
    fs::remove(work / "records.json", ec);
  }
}

}  // namespace
