// What a match adds to the player's records (files/records.h): the strokes are counted as they are
// played, the match's end compares them with the records and says the new ones, and the records menu
// reads them out. Nothing here changes how a ball flies or who wins a point.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "files/records.h"

namespace korvel {

// A serve or a return was just struck (by either side); the ball's speed is the one it flies at now.
// The first serve at 0 : 0 begins the match's own figures afresh.
void records_note_serve();
void records_note_return();

// The match has been decided (after the verdict and the final score are said, before the scores go
// back to 0): counts it, says the new records in one line, and saves the records.
void records_at_match_end();

// A run of returns in practice has ended: keeps it when it is the best one, saves, and says so. True
// when it was a new record.
bool records_note_practice_run(int returns);

// At start-up, once the language is known: reads the records; a damaged file is set aside with a
// spoken note.
void records_start(build::Kind kind = build::kKind);

// The ball's time across the table at `speed` (units per frame), at the frame loop's nominal pace.
double seconds_across_table(double speed);

// The new-record line for the figures of one match against `before` (empty when nothing is new).
std::string new_record_line(const RecordKey& key, const RecordEntry& before, int longest_rally, double fastest_ball,
                            std::optional<std::pair<int, int>> result);

// The spoken lines of the records menu: one for each table with a match, then practice; "No records
// yet" alone when there is nothing.
std::vector<std::string> records_menu_lines(const Records& r);

}  // namespace korvel
