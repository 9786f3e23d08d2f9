// The records file's text: reading it (any bytes, safely) and writing it.
#include <nlohmann/json.hpp>

#include <cmath>
#include <exception>

#include "files/records.h"

namespace korvel {

using json = nlohmann::ordered_json;

namespace {

constexpr int kRecordsVersion = 1;
// The file nests three deep ({"matches":[{"best":[..]}]}); anything deeper is not ours, and is refused
// before the parser builds it.
constexpr int kMaxDepth = 4;

const char* against_name(RecordOpponent a) { return a == RecordOpponent::network ? "network" : "computer"; }

// Counts brackets outside strings and stops at the first one past kMaxDepth. The deepest thing
// records_body writes is a "best" pair: body 1, matches 2, table 3, pair 4, so it passes and a
// fifth level is refused. Text with unbalanced brackets is left for json::parse to turn down.
bool nests_too_deep(std::string_view text) {
  int depth = 0;
  bool in_string = false, escaped = false;
  for (char c : text) {
    if (in_string) {
      // The character after a backslash is skipped, so an escaped quote does not end the string
      // and brackets behind it stay uncounted.
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '"')
        in_string = false;
      continue;
    }
    if (c == '"') {
      in_string = true;
    } else if (c == '{' || c == '[') {
      if (++depth > kMaxDepth) return true;
    } else if (c == '}' || c == ']') {
      --depth;
    }
  }
  return false;
}

// A whole number within lo..hi, or nothing.
std::optional<int> whole_in(const json& v, long long lo, long long hi) {
  long long n = 0;
  // Unsigned comes first because is_number_integer is true for unsigned values as well. Comparing
  // with hi before the cast keeps a number above the long long range from turning negative. A
  // number written as 7.0 is neither kind and is refused.
  if (v.is_number_unsigned()) {
    const auto u = v.get<unsigned long long>();
    if (u > static_cast<unsigned long long>(hi)) return std::nullopt;
    n = static_cast<long long>(u);
  } else if (v.is_number_integer()) {
    n = v.get<long long>();
  } else {
    return std::nullopt;
  }
  if (n < lo || n > hi) return std::nullopt;
  return static_cast<int>(n);
}

// An absent member gives `missing` without a range check, while one that is present but wrong
// gives nothing.
std::optional<int> member_in(const json& obj, const char* name, long long lo, long long hi, int missing) {
  const auto it = obj.find(name);
  if (it == obj.end()) return missing;
  return whole_in(*it, lo, hi);
}

bool valid_points(int p) { return p == 7 || p == 11 || p == 21; }

std::optional<std::pair<RecordKey, RecordEntry>> parse_table(const json& t) {
  if (!t.is_object()) return std::nullopt;
  RecordKey k;
  const auto against = t.find("against");
  if (against == t.end() || !against->is_string()) return std::nullopt;
  const std::string& a = against->get_ref<const std::string&>();
  if (a == "computer")
    k.against = RecordOpponent::computer;
  else if (a == "network")
    k.against = RecordOpponent::network;
  else
    return std::nullopt;
  // Both are required: absent points come back as 0, which valid_points refuses, and an absent
  // level as 0, which the range 1 to 5 cannot yield.
  const auto points = member_in(t, "points", 0, 21, 0);
  const auto level = member_in(t, "level", 1, 5, 0);
  if (!points || !valid_points(*points) || !level || *level == 0) return std::nullopt;
  k.points = *points;
  k.level = *level;

  // From here on an absent member means zero or no best yet, but a bad one refuses the table and
  // so the whole file.
  RecordEntry e;
  const auto won = member_in(t, "won", 0, kMaxRecordCount, 0);
  const auto lost = member_in(t, "lost", 0, kMaxRecordCount, 0);
  const auto rally = member_in(t, "longest_rally", 0, kMaxRecordCount, 0);
  if (!won || !lost || !rally) return std::nullopt;
  e.won = *won;
  e.lost = *lost;
  e.longest_rally = *rally;
  if (const auto f = t.find("fastest_ball"); f != t.end()) {
    if (!f->is_number()) return std::nullopt;
    const double speed = f->get<double>();
    if (!std::isfinite(speed) || speed < 0.0 || speed > kMaxRecordSpeed) return std::nullopt;
    e.fastest_ball = speed;
  }
  if (const auto b = t.find("best"); b != t.end()) {
    if (!b->is_array() || b->size() != 2) return std::nullopt;
    const auto me = whole_in((*b)[0], 0, kMaxRecordCount);
    const auto them = whole_in((*b)[1], 0, kMaxRecordCount);
    if (!me || !them) return std::nullopt;
    e.has_best = true;
    e.best_me = *me;
    e.best_them = *them;
  }
  return std::make_pair(k, e);
}

}  // namespace

// Compares margins first, then own points: after 11:5 (margin 6), 11:4 wins with 7, 12:6 wins with
// more points, and a second 11:5 is not better. Subtracting in long long keeps the margin from
// overflowing an int.
bool better_result(const RecordEntry& e, int me, int them) {
  if (!e.has_best) return true;
  const long long margin = static_cast<long long>(me) - them;
  const long long best_margin = static_cast<long long>(e.best_me) - e.best_them;
  if (margin != best_margin) return margin > best_margin;
  return me > e.best_me;
}

// The map is walked in key order and ordered_json keeps members as inserted, so equal records give
// the same text.
std::string records_body(const Records& r) {
  json tables = json::array();
  for (const auto& [k, e] : r.matches) {
    json t = json::object();
    t["against"] = against_name(k.against);
    t["points"] = k.points;
    t["level"] = k.level;
    t["won"] = e.won;
    t["lost"] = e.lost;
    t["longest_rally"] = e.longest_rally;
    t["fastest_ball"] = e.fastest_ball;
    if (e.has_best) t["best"] = json::array({e.best_me, e.best_them});
    tables.push_back(std::move(t));
  }
  json body = json::object();
  body["v"] = kRecordsVersion;
  body["practice_best_run"] = r.practice_best;
  body["matches"] = std::move(tables);
  return body.dump() + "\n";
}

std::optional<Records> parse_records(std::string_view text) {
  if (text.size() > kMaxRecordsBytes || nests_too_deep(text)) return std::nullopt;
  try {
    // The final false makes bad JSON come back as a discarded value instead of an exception.
    const json body = json::parse(text.begin(), text.end(), nullptr, false);
    if (body.is_discarded() || !body.is_object()) return std::nullopt;
    Records r;
    const auto practice = member_in(body, "practice_best_run", 0, kMaxRecordCount, 0);
    if (!practice) return std::nullopt;
    r.practice_best = *practice;
    if (const auto m = body.find("matches"); m != body.end()) {
      if (!m->is_array()) return std::nullopt;
      for (const json& t : *m) {
        auto table = parse_table(t);
        // emplace reports false for a key already present, so a second table for, say, computer,
        // 11 points, level 2 refuses the file.
        if (!table || !r.matches.emplace(table->first, table->second).second) return std::nullopt;
      }
    }
    return r;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace korvel
