// The records file: its text read back equal, what is not ours refused, a damaged or oversized file
// set aside (never deleted), and every save whole or not at all.
#include <string>
#include <vector>

#include "files/config.h"
#include "files/files_fixture.h"
#include "files/records.h"

using namespace korvel;

namespace {

// Exercises the records text format, the load and save built on it, and the rule that ranks one
// match result above another. Records go either straight through records_body and parse_records,
// or through the shared RECS with save_records and load. A save needs an earlier load: one that
// found no file or set a damaged one aside allows it, while no load, or one that had to leave the
// damaged file in place, makes it refuse.
Records sample() {
  Records r;
  r.practice_best = 12;
  // The key is opponent, points and level. The value starts with won, lost and longest rally, and
  // ends with a flag for a best result and its own and opposing points, so this entry has no best
  // result while the next has 5 to 7.
  r.matches[{RecordOpponent::computer, 11, 2}] = {3, 2, 14, 0.31, false, 0, 0};
  r.matches[{RecordOpponent::computer, 7, 5}] = {0, 4, 2, 0.25, true, 5, 7};
  r.matches[{RecordOpponent::network, 21, 3}] = {1, 0, 9, 0.5, true, 21, 19};
  return r;
}

class RecordsFileTest : public FilesTest {
 protected:
  fs::path file() const { return work / "records.json"; }
  // Loads from the working folder's file.
  RecordsLoadResult load() { return load_records(file().string()); }
};

TEST_F(RecordsFileTest, TheTextReadsBackEqualAndIsCompactJson) {
  const Records r = sample();
  const std::string body = records_body(r);
  EXPECT_EQ(body.back(), '\n');
  EXPECT_EQ(body.find(": "), std::string::npos) << "compact";
  EXPECT_NE(body.find(R"("against":"network","points":21,"level":3,"won":1,"lost":0,"longest_rally":9)"),
            std::string::npos)
      << body;
  const auto back = parse_records(body);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, r);
  // A file of nothing but the version holds no records.
  const auto empty = parse_records(R"({"v":1})");
  ASSERT_TRUE(empty);
  EXPECT_EQ(*empty, Records{});
}

TEST_F(RecordsFileTest, WhatIsNotARecordsFileOfOursIsRefused) {
  // Left without its closing brace so that a case can append one bad field and then close it.
  const std::string table = R"({"against":"computer","points":11,"level":2)";
  // The lost count of 2000000000 still fits a 32-bit int, so its refusal shows a limit below that
  // of the type.
  const std::vector<std::string> cases{
      "",
      "not json",
      "[]",
      R"({"v":1,"matches":{}})",
      R"({"practice_best_run":-1})",
      R"({"practice_best_run":1.5})",
      R"({"practice_best_run":"12"})",
      R"({"practice_best_run":99999999999999999999})",
      R"({"matches":[{"against":"friend","points":11,"level":2}]})",
      R"({"matches":[{"points":11,"level":2}]})",
      R"({"matches":[{"against":"computer","points":9,"level":2}]})",
      R"({"matches":[{"against":"computer","points":11,"level":6}]})",
      R"({"matches":[{"against":"computer","points":11}]})",
      R"({"matches":[)" + table + R"(,"won":-3}]})",
      R"({"matches":[)" + table + R"(,"lost":2000000000}]})",
      R"({"matches":[)" + table + R"(,"fastest_ball":-0.1}]})",
      R"({"matches":[)" + table + R"(,"fastest_ball":1e300}]})",
      R"({"matches":[)" + table + R"(,"fastest_ball":"fast"}]})",
      R"({"matches":[)" + table + R"(,"best":[11]}]})",
      R"({"matches":[)" + table + R"(,"best":[11,-2]}]})",
      R"({"matches":[)" + table + "}," + table + "}]}",  // one table named twice
      R"({"matches":[[[[[1]]]]]})",                      // deeper than the format goes
      std::string(100000, '['),
      R"({"v":1,"practice_best_run":3,"pad":")" + std::string(kMaxRecordsBytes, 'x') + "\"}",
  };
  for (const std::string& text : cases) {
    // Cut to 80 characters because the last cases are very long.
    SCOPED_TRACE(text.substr(0, 80));
    EXPECT_FALSE(parse_records(text));
  }
}

TEST_F(RecordsFileTest, TheFileLivesBesideTheSettingsFileInEveryKindOfBuild) {
  for (build::Kind kind : {build::Kind::development, build::Kind::portable, build::Kind::linux_package}) {
    const fs::path cfg = _cfg_path(kind);
    EXPECT_EQ(fs::path(records_path(kind)), cfg.parent_path() / "records.json");
  }
  // The loop only ties the two files together; this fixes the folder itself for a development
  // build.
  EXPECT_EQ(fs::path(records_path(build::Kind::development)), fs::current_path() / "records.json");
}

TEST_F(RecordsFileTest, ASaveIsReadBackAndLeavesNothingStray) {
  // This load finds no file, and it must come first or the save below would be refused.
  EXPECT_EQ(load().outcome, RecordsLoad::fresh);
  RECS.records = sample();
  ASSERT_TRUE(save_records());
  EXPECT_EQ(entries(work.path()), std::vector<std::string>{"records.json"});
  // Without this, RECS would still hold the sample and the comparison could pass with nothing
  // read.
  reset_records_state();
  EXPECT_EQ(load().outcome, RecordsLoad::loaded);
  EXPECT_EQ(RECS.records, sample());
}

TEST_F(RecordsFileTest, NothingIsWrittenBeforeALoadNorOverAFileThatCouldNotBeSetAside) {
  RECS.records = sample();
  std::string why;
  EXPECT_FALSE(save_records(&why));
  EXPECT_FALSE(why.empty());
  EXPECT_TRUE(entries(work.path()).empty());

  // A damaged file whose every set-aside name is taken stays where it is, and is never replaced.
  work.write("records.json", "damaged");
  work.write("records.json.bad", "older");
  // With the plain .bad above, this takes 100 names, .bad to .bad100.
  for (int i = 2; i <= 100; ++i) work.write("records.json.bad" + std::to_string(i), "older");
  EXPECT_EQ(load().outcome, RecordsLoad::kept_away);
  RECS.records = sample();
  EXPECT_FALSE(save_records());
  EXPECT_EQ(slurp(file()), "damaged");
}

TEST_F(RecordsFileTest, AWriteThatFailsLeavesWhatWasThereAndNothingStray) {
  // Loading before the folder exists permits the save, so the failure below comes from the write
  // itself.
  EXPECT_EQ(load().outcome, RecordsLoad::fresh);
  // The name is taken by a folder, which no file can replace.
  work.mkdir("records.json/inside");
  RECS.records = sample();
  std::string why;
  EXPECT_FALSE(save_records(&why));
  EXPECT_FALSE(why.empty());
  EXPECT_TRUE(fs::is_directory(file() / "inside"));
  EXPECT_EQ(entries(work.path()), std::vector<std::string>{"records.json"});
}

TEST_F(RecordsFileTest, ADamagedOrOversizedFileIsSetAsideUnderAFreeNameAndTheRecordsStartAgain) {
  struct Case {
    std::string bytes, set_aside_as;
  };
  // The order matters: earlier set-aside files stay in the folder, so the first case takes .bad
  // and the next ones get .bad2 and .bad3.
  const Case cases[] = {
      {R"({"v":1,"practice_best_run":3,"matches":[)", "records.json.bad"},  // cut short
      {std::string(kMaxRecordsBytes + 1, ' '), "records.json.bad2"},        // far too large to be read
      {"\x89PNG\r\n", "records.json.bad3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.set_aside_as);
    work.write("records.json", c.bytes);
    // Filled anew for each case, so that empty records afterwards show that the load cleared them.
    RECS.records = sample();
    const RecordsLoadResult r = load();
    EXPECT_EQ(r.outcome, RecordsLoad::set_aside);
    EXPECT_EQ(r.set_aside_name, c.set_aside_as);
    EXPECT_EQ(RECS.records, Records{}) << "the records start again";
    EXPECT_FALSE(fs::exists(file()));
    EXPECT_EQ(slurp(work / c.set_aside_as), c.bytes) << "kept as it was";
  }
  // The new records go to the file's own name again.
  RECS.records.practice_best = 4;
  ASSERT_TRUE(save_records());
  const auto back = parse_records(slurp(file()));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->practice_best, 4);
}

TEST_F(RecordsFileTest, TheBestResultIsTheWidestMarginThenTheMostOwnPoints) {
  RecordEntry e;
  EXPECT_TRUE(better_result(e, 0, 7)) << "any result beats none";
  // The margin here is 5 - 7 = -2. 9 to 11 and 3 to 5 share it, so own points decide; 0 to 7 is -7
  // and loses, 7 to 5 is +2 and wins.
  e = {0, 1, 0, 0.0, true, 5, 7};
  EXPECT_TRUE(better_result(e, 9, 11)) << "the same margin, more points";
  EXPECT_FALSE(better_result(e, 3, 5));
  EXPECT_FALSE(better_result(e, 5, 7)) << "equal is no better";
  EXPECT_FALSE(better_result(e, 0, 7));
  EXPECT_TRUE(better_result(e, 7, 5));
}

}  // namespace
