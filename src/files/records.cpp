#include "files/records.h"

#include <exception>
#include <filesystem>
#include <system_error>

#include "files/config.h"
#include "platform/fileio.h"
#include "platform/user_dirs.h"
#include "report/diag.h"

namespace korvel {

RecordsState RECS;

void reset_records_state() { RECS = RecordsState{}; }

namespace {

// How many names a damaged file may try before it is left where it is.
constexpr int kSetAsideNames = 100;

// The first free name beside `path` for a damaged file: "records.json.bad", then "records.json.bad2" ...
std::optional<std::string> free_set_aside_name(const std::string& path) {
  for (int i = 1; i <= kSetAsideNames; ++i) {
    std::string candidate = path + ".bad" + (i == 1 ? std::string() : std::to_string(i));
    if (!path_exists_utf8(candidate)) return candidate;
  }
  return std::nullopt;
}

}  // namespace

std::string records_path(build::Kind kind) {
  return utf8_of_path(path_of_utf8(_cfg_path(kind)).parent_path() / "records.json");
}

RecordsLoadResult load_records(const std::string& path_in) {
  RecordsLoadResult result;
  try {
    RECS.records = Records{};
    RECS.path.clear();
    const std::string path = path_in.empty() ? records_path() : path_in;
    if (!path_exists_utf8(path)) {
      RECS.path = path;
      return result;
    }
    std::error_code ec;
    const auto bytes = read_file_bytes(path, kMaxRecordsBytes, ec);
    std::optional<Records> read;
    if (bytes) {
      read = parse_records(*bytes);
    } else if (ec != std::errc::file_too_large) {
      // There but unreadable (permissions, a folder of that name): not ours to replace.
      _diag("records: " + path + " cannot be read (" + ec.message() + "); left alone");
      result.outcome = RecordsLoad::kept_away;
      return result;
    }
    if (read) {
      RECS.records = std::move(*read);
      RECS.path = path;
      result.outcome = RecordsLoad::loaded;
      return result;
    }
    // Damaged or far too large: kept for whoever wants to look at it, out of the way of the new records.
    result.outcome = RecordsLoad::kept_away;
    if (const auto aside = free_set_aside_name(path)) {
      std::error_code rename_ec;
      std::filesystem::rename(path_of_utf8(path), path_of_utf8(*aside), rename_ec);
      if (!rename_ec) {
        RECS.path = path;
        result.outcome = RecordsLoad::set_aside;
        result.set_aside_name = utf8_of_path(path_of_utf8(*aside).filename());
        _diag("records: " + path + " is damaged; set aside as " + *aside);
        return result;
      }
      _diag("records: " + path + " is damaged and could not be set aside (" + rename_ec.message() + ")");
    }
  } catch (const std::exception& e) {
    diag_absorbed("records: load failed", e.what());
    RECS.path.clear();
    result.outcome = RecordsLoad::kept_away;
  }
  return result;
}

bool save_records(std::string* error) {
  const auto fail = [error](const std::string& why) {
    if (error) *error = why;
    _diag("records: not saved: " + why);
    return false;
  };
  if (RECS.path.empty()) return fail("no records file in use");
  try {
    make_private_folders(utf8_of_path(path_of_utf8(RECS.path).parent_path()));
    std::error_code ec;
    if (!write_file_replacing(RECS.path, records_body(RECS.records), ec)) return fail(ec.message());
    return true;
  } catch (const std::exception& e) {
    return fail(e.what());
  }
}

}  // namespace korvel
