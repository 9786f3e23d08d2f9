/*
 * Turns the strokes of a match into lasting records and into the lines that announce them. Serves
 * and returns update running figures in g_match; the match's end compares these with the stored
 * entry for that opponent, length and level, then updates the entry, speaks the news and saves.
 * Practice runs follow the same path with a single number. The menu lines are built from a Records
 * value alone, using the same text helpers as the announcements.
 */
#include "game/match_records.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "files/settings.h"
#include "game/history.h"
#include "game/rules.h"
#include "game/state.h"
#include "report/diag.h"
#include "speech/speech.h"

namespace korvel {

namespace {

// A frame waits 1 ms for events and sleeps 16; with its own work it takes about 18 ms.
constexpr double kNominalFrameMs = 18.0;

// What a match has earned stays to be heard: no key brings it back.
constexpr SpeechTag kRecordNews{SpeechTopic::None, 0, true};

const std::string& lang() { return CFG.config_Language; }

// Polish counts take one of three forms: 1 odbicie, 2-4 (but not 12-14) odbicia, the rest odbić.
const char* polish_form(long long n, const char* one, const char* few, const char* many) {
  if (n == 1) return one;
  // 22 takes the "few" form, while 12 and 112 take "many" because their last two digits are 12. 21
  // also takes "many": only 1 itself is singular.
  const long long tens = n % 100, units = n % 10;
  if (units >= 2 && units <= 4 && (tens < 12 || tens > 14)) return few;
  return many;
}

std::string returns_text(long long n) {
  if (lang_is_pl()) return std::to_string(n) + " " + polish_form(n, "odbicie", "odbicia", "odbić");
  return std::to_string(n) + (n == 1 ? " return" : " returns");
}

std::string won_lost_text(int won, int lost) {
  if (lang_is_pl())
    return std::to_string(won) + " " + polish_form(won, "wygrana", "wygrane", "wygranych") + ", " +
           std::to_string(lost) + " " + polish_form(lost, "przegrana", "przegrane", "przegranych");
  return std::to_string(won) + " won, " + std::to_string(lost) + " lost";
}

// "0.52 seconds across the table" (Polish: "0,52 sekundy przez stół"; a fraction takes "sekundy").
std::string across_text(double speed) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", seconds_across_table(speed));
  std::string s = buf;
  if (lang_is_pl()) {
    std::replace(s.begin(), s.end(), '.', ',');
    return s + " sekundy przez stół";
  }
  return s + " seconds across the table";
}

std::string score_text(int me, int them) { return std::to_string(me) + tr(" do ", " to ") + std::to_string(them); }

std::string level_label(const RecordKey& k) {
  return k.against == RecordOpponent::network ? _net_difficulty_label(lang(), k.level)
                                              : bot_difficulty_label(lang(), k.level);
}

// Other opponents and levels keep wins, losses, rally and speed, but no best score.
bool best_result_kept(const RecordKey& k) { return k.against == RecordOpponent::computer && k.level == 5; }

std::string new_record(const std::string& what) { return what + tr(", nowy rekord.", ", a new record."); }

// Spoken here with its own tag, then stored with speech off, so the line is heard once and can
// still be browsed. An empty line means no news and does nothing.
void say_and_keep(const std::string& line) {
  if (line.empty()) return;
  Speak(line, kRecordNews);
  _push_event(line, false);
}

void save_absorbed() {
  absorb_failure("records: save", [] { save_records(); });
}

}  // namespace

void records_note_serve() {
  // No point has been played, so the figures still belong to the match before. Practice sets both
  // scores to 0 after each point, so there every serve starts them afresh.
  if (g_match.Me.score == 0 && g_match.Oponent.score == 0) {
    g_match.longest_rally = 0;
    g_match.fastest_ball = 0.0;
  }
  // The serve itself is not a return; the count starts at 0, though the serve's speed counts
  // toward the fastest ball.
  g_match.rally_returns = 0;
  const double speed = g_match.ball.speed;
  if (std::isfinite(speed) && speed > g_match.fastest_ball) g_match.fastest_ball = std::min(speed, kMaxRecordSpeed);
}

void records_note_return() {
  // Stops at the limit instead of counting on, so a very long rally cannot overflow the counter.
  if (g_match.rally_returns < kMaxRecordCount) ++g_match.rally_returns;
  g_match.longest_rally = std::max(g_match.longest_rally, g_match.rally_returns);
  const double speed = g_match.ball.speed;
  if (std::isfinite(speed) && speed > g_match.fastest_ball) g_match.fastest_ball = std::min(speed, kMaxRecordSpeed);
}

double seconds_across_table(double speed) {
  // Written as a negation so that NaN is caught together with zero and negative speeds.
  if (!(speed > 0.0)) return 0.0;
  // Depth over speed gives frames: a crossing of 30 frames takes 30 * 18 / 1000 = 0.54 seconds.
  return Config_BoardDepth / speed * kNominalFrameMs / 1000.0;
}

// The entry passed as `before` must not yet contain this match, or nothing would look new.
// Equalling a record is not news. Each part that applies is added as a sentence of its own,
// separated by a blank; without a result the score part is left out.
std::string new_record_line(const RecordKey& key, const RecordEntry& before, int longest_rally, double fastest_ball,
                            std::optional<std::pair<int, int>> result) {
  std::string line;
  auto add = [&line](const std::string& part) {
    if (!line.empty()) line += " ";
    line += part;
  };
  if (longest_rally > before.longest_rally)
    add(new_record(tr("Najdłuższa wymiana: ", "Longest rally: ") + returns_text(longest_rally)));
  if (fastest_ball > before.fastest_ball)
    add(new_record(tr("Najszybsza piłka: ", "Fastest ball: ") + across_text(fastest_ball)));
  if (result && best_result_kept(key) && better_result(before, result->first, result->second))
    add(new_record(tr("Najlepszy wynik na poziomie ", "Best result against ") + level_label(key) + ": " +
                   score_text(result->first, result->second)));
  return line;
}

void records_at_match_end() {
  absorb_failure("records: match end", [] {
    const int me = g_match.Me.score, them = g_match.Oponent.score;
    RecordKey key;
    key.against = g_match.VsBot ? RecordOpponent::computer : RecordOpponent::network;
    key.points = g_run.Config_PointsToWin;
    key.level = std::clamp(g_match.VsBot ? g_run.BotDifficulty : g_run.NetDifficulty, 1, 5);
    // Only these three match lengths have records. Leaving before the lookup matters, since
    // indexing the table would create an entry for the odd length.
    if (key.points != 7 && key.points != 11 && key.points != 21) return;

    // Creates the entry when this is the first match of its kind.
    RecordEntry& e = RECS.records.matches[key];
    std::optional<std::pair<int, int>> result;
    // An undecided score gives no result, so it can set rally and speed records but no best score.
    if (me != them) result = std::make_pair(me, them);
    // Built before the entry is updated below, because it compares against the old figures.
    const std::string line = new_record_line(key, e, g_match.longest_rally, g_match.fastest_ball, result);

    if (me > them && e.won < kMaxRecordCount) ++e.won;
    if (me < them && e.lost < kMaxRecordCount) ++e.lost;
    e.longest_rally = std::max(e.longest_rally, g_match.longest_rally);
    e.fastest_ball = std::max(e.fastest_ball, g_match.fastest_ball);
    // The counts changed above, but the best score is still the old one here, so the comparison
    // agrees with the one in the spoken line.
    if (result && best_result_kept(key) && better_result(e, me, them)) {
      e.has_best = true;
      e.best_me = me;
      e.best_them = them;
    }
    say_and_keep(line);
    save_absorbed();
  });
}

bool records_note_practice_run(int returns) {
  bool is_new = false;
  absorb_failure("records: practice", [&] {
    // A run that only equals the best is not a record: with a best of 12, a run of 12 changes
    // nothing and 13 is news.
    if (returns <= RECS.records.practice_best) return;
    RECS.records.practice_best = std::min(returns, kMaxRecordCount);
    // Set as soon as the new best is in memory, before it is spoken and saved.
    is_new = true;
    say_and_keep(new_record(tr("Najlepsza seria na treningu: ", "Best practice run: ") +
                            returns_text(RECS.records.practice_best)));
    save_absorbed();
  });
  return is_new;
}

void records_start(build::Kind kind) {
  absorb_failure("records: start", [kind] {
    // Only the two outcomes that cost the player records are spoken; with the others the start
    // stays silent.
    const RecordsLoadResult r = load_records(records_path(kind));
    if (r.outcome == RecordsLoad::set_aside)
      say_and_keep(std::string(tr("Plik rekordów był uszkodzony; odłożono go jako ",
                                  "The records file was damaged; it was set aside as ")) +
                   r.set_aside_name + tr(". Rekordy zaczynają się od nowa.", ". The records start again."));
    else if (r.outcome == RecordsLoad::kept_away)
      say_and_keep(tr("Nie można użyć pliku rekordów; rekordy z tego uruchomienia nie zostaną zapisane.",
                      "The records file cannot be used; the records of this run will not be kept."));
  });
}

std::vector<std::string> records_menu_lines(const Records& r) {
  std::vector<std::string> out;
  for (const auto& [k, e] : r.matches) {
    // An entry can exist without a decided match, for instance after an equal score, and gets no
    // line.
    if (e.won == 0 && e.lost == 0) continue;
    std::string line;
    // Matches against the computer get no prefix, so their lines begin with the match length.
    if (k.against == RecordOpponent::network) line = tr("Mecz sieciowy, ", "Network match, ");
    line += _match_length_label(lang(), k.points) + ", " + level_label(k) + ": " + won_lost_text(e.won, e.lost);
    line += tr(", najdłuższa wymiana ", ", longest rally ") + returns_text(e.longest_rally);
    if (e.fastest_ball > 0) line += tr(", najszybsza piłka ", ", fastest ball ") + across_text(e.fastest_ball);
    if (best_result_kept(k) && e.has_best)
      line += tr(", najlepszy wynik ", ", best result ") + score_text(e.best_me, e.best_them);
    out.push_back(std::move(line));
  }
  if (r.practice_best > 0)
    out.push_back(tr("Trening: najlepsza seria ", "Practice: best run ") + returns_text(r.practice_best));
  // The list is never empty, so the menu has at least one line to read.
  if (out.empty()) out.push_back(tr("Brak rekordów", "No records yet"));
  return out;
}

}  // namespace korvel
