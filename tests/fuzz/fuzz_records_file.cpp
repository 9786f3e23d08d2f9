// Any bytes as a records file. Nothing may crash, every figure the reader accepts stays in its range,
// and what it accepted survives a write and a read unchanged.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "files/records.h"

using namespace korvel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view in(reinterpret_cast<const char*>(data), size);
  const auto records = parse_records(in);
  if (!records) return 0;
  if (records->practice_best < 0 || records->practice_best > kMaxRecordCount) __builtin_trap();
  for (const auto& [k, e] : records->matches) {
    if (k.points != 7 && k.points != 11 && k.points != 21) __builtin_trap();
    if (k.level < 1 || k.level > 5) __builtin_trap();
    if (e.won < 0 || e.lost < 0 || e.longest_rally < 0 || e.best_me < 0 || e.best_them < 0) __builtin_trap();
    if (!std::isfinite(e.fastest_ball) || e.fastest_ball < 0 || e.fastest_ball > kMaxRecordSpeed) __builtin_trap();
  }
  const auto again = parse_records(records_body(*records));
  if (!again || !(*again == *records)) __builtin_trap();
  return 0;
}
