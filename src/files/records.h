// The player's records: matches won and lost, the longest rally, the fastest ball and the best result,
// for each match length and level, kept apart for matches against the computer and over the network,
// and the best run of returns in practice.
//
// They live in "records.json" beside config.dat. Nothing in them is secret, so the file is plain JSON;
// it is replaced whole on every save (platform/fileio.h), so a save broken off leaves the old file. A
// file that is not ours, or is damaged, or is far too large, is set aside under a name of its own
// (never deleted) and the records start again.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "korvel_build.h"

namespace korvel {

enum class RecordOpponent { computer, network };

// One table of records: who the matches were against, their length (7, 11 or 21 points) and the level
// (the computer's level, or the network difficulty), 1 to 5.
struct RecordKey {
  RecordOpponent against = RecordOpponent::computer;
  int points = 11;
  int level = 2;
  auto operator<=>(const RecordKey&) const = default;
};

struct RecordEntry {
  int won = 0;
  int lost = 0;
  int longest_rally = 0;      // returns in one rally, by both sides
  double fastest_ball = 0.0;  // the ball's speed along the table, units per frame; 0: none yet
  bool has_best = false;      // the best result so far: the widest margin, then the most own points
  int best_me = 0;
  int best_them = 0;
  bool operator==(const RecordEntry&) const = default;
};

struct Records {
  std::map<RecordKey, RecordEntry> matches;
  int practice_best = 0;  // the longest run of returns in practice
  bool operator==(const Records&) const = default;
};

// Far above any real file (30 tables of a few numbers); a larger one is not ours.
inline constexpr std::size_t kMaxRecordsBytes = 64 * 1024;
// Counts stop here: a file claiming more is not ours.
inline constexpr int kMaxRecordCount = 1000000000;
// Faster than this no ball of the game flies; a file claiming it is not ours.
inline constexpr double kMaxRecordSpeed = 1000.0;

// Whether a and b form a better result than the best one of `e` (or `e` has none yet).
bool better_result(const RecordEntry& e, int me, int them);

// The file's text: compact JSON, the tables in order.
std::string records_body(const Records& r);
// The records in `text`, or nothing when it is not a records file of ours: not JSON, deeper than the
// format ever goes, a member of the wrong type or out of its range, a table named twice.
std::optional<Records> parse_records(std::string_view text);

// Lives for the run. `path` is empty until load_records has run (nothing is written before: the tests
// that never load write no file), and again when the file on the disk must not be replaced.
struct RecordsState {
  Records records;
  std::string path;
};
extern RecordsState RECS;
void reset_records_state();

// "records.json" in the folder of config.dat.
std::string records_path(build::Kind kind = build::kKind);

enum class RecordsLoad {
  fresh,      // no file yet
  loaded,     // read
  set_aside,  // damaged or too large: renamed to `set_aside_name`, the records start again
  kept_away,  // damaged but it could not be renamed, or could not be read: left alone, not replaced this run
};
struct RecordsLoadResult {
  RecordsLoad outcome = RecordsLoad::fresh;
  std::string set_aside_name;  // the file name the damaged file now has
};

// Reads the records from `path` (records_path() when empty). Never throws.
RecordsLoadResult load_records(const std::string& path = {});
// Writes the records whole; false (with the reason in `error`) when the file stays as it was. Does
// nothing before a load. Never throws.
bool save_records(std::string* error = nullptr);

}  // namespace korvel
