// The update hand-off: its logic on a recording system, and real processes on this system.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <thread>

#include "platform/os_recording.h"
#include "report/tls_server.h"
#include "update/kv_update.h"

using namespace korvel;

namespace fs = std::filesystem;
using testing_tls::ScratchDir;
using testing_tls::slurp;
using testing_tls::spit;

namespace {

// The system recorded; the environment variables of the hand-off cleared.
class HandoffSeam : public ::testing::Test {
 protected:
  // The order of these two members matters: installed is given a reference to rec, so rec must be
  // built before it and destroyed after it.
  os::RecordingOs rec;
  os::ScopedOs installed{rec};
  // These are references into the recorder, not copies: a test that clears spawns or sets
  // copy_failures changes what the hand-off meets next. They must stay below rec, since members
  // are initialised in the order they are declared.
  std::vector<std::pair<std::string, std::string>>& copies = rec.copies;
  std::vector<os::SpawnRequest>& spawns = rec.spawns;
  std::vector<int>& sleeps = rec.sleeps;
  std::vector<std::string>& checks = rec.checks;
  std::vector<std::string>& removals = rec.removals;
  int& copy_failures = rec.copy_failures;      // the first this many copies fail
  int& spawn_failures = rec.spawn_failures;    // the first this many starts fail
  int& remove_failures = rec.remove_failures;  // the first this many deletions fail
  std::string& own = rec.executable;

  void SetUp() override {
    // Called before and after a test, so that settings changed by one test do not reach the next
    // one in the same process.
    reset_update_seams();
    ::unsetenv("KORVEL_DELETE_ON_START");
    ::unsetenv("KORVEL_FROM_UPDATER");
    // The start-up steps do nothing while this is false, so the fixture turns it on and the tests
    // give the same result on whatever system they run.
    rec.windows = true;
    // The path the hand-off takes for itself: the source of its copies and the value it puts into
    // KORVEL_DELETE_ON_START. An empty path stops the hand-off before its first copy.
    own = "/games/downloads/korvel.exe.new";
  }
  void TearDown() override {
    ::unsetenv("KORVEL_DELETE_ON_START");
    ::unsetenv("KORVEL_FROM_UPDATER");
    reset_update_seams();
  }
};

// Splits at the first '=', so a value may hold more of them: "A=b=c" gives the name A and the
// value "b=c". Of two entries with the same name the later one stays.
std::map<std::string, std::string> env_map(const std::vector<std::string>& env) {
  std::map<std::string, std::string> m;
  for (const std::string& e : env) m[e.substr(0, e.find('='))] = e.substr(e.find('=') + 1);
  return m;
}

}  // namespace

TEST_F(HandoffSeam, CopiesItselfOverTheTargetAndStartsItDetachedWithTheTwoVariables) {
  copy_failures = 2;
  ::setenv("KORVEL_TEST_INHERITED", "kept", 1);
  EXPECT_EQ(run_update_handoff({"--apply-update", "/games/Korvel/korvel.exe"}), 0);
  ::unsetenv("KORVEL_TEST_INHERITED");

  // Two refused copies and one that works make three tries, with a wait after each refusal and
  // none after the success.
  ASSERT_EQ(copies.size(), 3u);
  EXPECT_EQ(copies.back(), std::make_pair(own, std::string("/games/Korvel/korvel.exe")));
  EXPECT_EQ(sleeps, (std::vector<int>{250, 250}));
  ASSERT_EQ(spawns.size(), 1u);
  const os::SpawnRequest& s = spawns[0];
  // The target is the whole command line: --apply-update is not passed on to the new game.
  EXPECT_EQ(s.argv, std::vector<std::string>{"/games/Korvel/korvel.exe"});
  EXPECT_EQ(s.working_dir, "/games/Korvel");
  EXPECT_EQ(s.creation_flags, 0x208u);
  EXPECT_FALSE(s.null_output);
  // An assertion that stops the test, because the next lines read through the optional.
  ASSERT_TRUE(s.environment.has_value());
  auto env = env_map(*s.environment);
  EXPECT_EQ(env["KORVEL_FROM_UPDATER"], "1");
  EXPECT_EQ(env["KORVEL_DELETE_ON_START"], own);
  // Set in this process just before the call, so finding it here shows that the new game gets the
  // current environment with the two variables added, not a list of those two alone.
  EXPECT_EQ(env["KORVEL_TEST_INHERITED"], "kept");
}

TEST_F(HandoffSeam, TheForegroundIsPassedOnBeforeTheOldGameCanBeGoneAndGivenToTheNewGame) {
  copy_failures = 1;  // the old game still holds its file at the first try
  EXPECT_EQ(run_update_handoff({"--apply-update", "/games/Korvel/korvel.exe"}), 0);
  // Passed on at once, while the old game (which let us take the foreground) still runs: before the first
  // try to copy, which only succeeds once it has gone.
  EXPECT_EQ(rec.order, (std::vector<std::string>{"foreground", "copy", "copy", "spawn"}));
  ASSERT_EQ(spawns.size(), 1u);
  EXPECT_TRUE(spawns[0].allow_foreground);

  // The retry without flags is allowed the foreground as well.
  rec.order.clear();
  // Emptied so that index 1 below is the retry of this second run and not a start left from the
  // first.
  spawns.clear();
  spawn_failures = 1;
  EXPECT_EQ(run_update_handoff({"--apply-update", "/games/Korvel/korvel.exe"}), 0);
  ASSERT_EQ(spawns.size(), 2u);
  EXPECT_TRUE(spawns[1].allow_foreground);
}

TEST_F(HandoffSeam, ATargetLockedForFortyTriesIsLeftAndNothingStarts) {
  // Far more failures than the hand-off has tries, so the number of copies shows where it stops by
  // itself.
  copy_failures = 1000;
  // The flag may stand anywhere: the argument right after it is the target, and "x" and "y" around
  // them change nothing.
  EXPECT_EQ(run_update_handoff({"x", "--apply-update", "/games/Korvel/korvel.exe", "y"}), 0);
  EXPECT_EQ(copies.size(), 40u);
  // Round brackets make forty elements of 250; braces would make a list of the two numbers 40 and
  // 250. Forty waits for forty tries mean that a wait follows the last failure too.
  EXPECT_EQ(sleeps, std::vector<int>(40, 250));
  EXPECT_TRUE(spawns.empty());
}

TEST_F(HandoffSeam, AStartThatFailsIsTriedOnceMoreWithoutFlagsThenGivenUp) {
  spawn_failures = 1;
  EXPECT_EQ(run_update_handoff({"--apply-update", "/games/Korvel/korvel.exe"}), 0);
  ASSERT_EQ(spawns.size(), 2u);
  EXPECT_EQ(spawns[0].creation_flags, 0x208u);
  // The retry drops the flags but keeps the command line and the environment, so a game started
  // this way still learns which file to delete.
  EXPECT_EQ(spawns[1].creation_flags, 0u);
  EXPECT_EQ(spawns[1].argv, spawns[0].argv);
  EXPECT_EQ(spawns[1].environment, spawns[0].environment);

  spawns.clear();
  // Five failures would allow more retries, yet two starts are recorded: the second try is the
  // last, and the status is 0 even then.
  spawn_failures = 5;
  EXPECT_EQ(run_update_handoff({"--apply-update", "/games/Korvel/korvel.exe"}), 0);
  EXPECT_EQ(spawns.size(), 2u);
}

TEST_F(HandoffSeam, WithoutATargetOrAnOwnPathNothingHappens) {
  EXPECT_EQ(run_update_handoff({"--apply-update"}), 0);
  EXPECT_EQ(run_update_handoff({"pl", "--apply-update"}), 0);
  // A target is given this time, but without a path of its own the hand-off has no file to copy.
  // The lists are not cleared between the three calls, so the checks below cover them together.
  own.clear();
  EXPECT_EQ(run_update_handoff({"--apply-update", "/games/Korvel/korvel.exe"}), 0);
  EXPECT_TRUE(copies.empty());
  EXPECT_TRUE(spawns.empty());
  EXPECT_TRUE(sleeps.empty());
}

TEST_F(HandoffSeam, ARelativeTargetIsTakenFromTheCurrentFolder) {
  EXPECT_EQ(run_update_handoff({"--apply-update", "sub/../korvel.exe"}), 0);
  // The folder "sub" need not exist: the target is made absolute and "sub/.." falls out of it.
  // From /tmp it would become /tmp/korvel.exe, and /tmp would be the folder the game starts in.
  const std::string full = (fs::current_path() / "korvel.exe").string();
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(copies[0].second, full);
  ASSERT_EQ(spawns.size(), 1u);
  EXPECT_EQ(spawns[0].working_dir, fs::current_path().string());
}

TEST_F(HandoffSeam, TheNewGameDeletesTheDownloadedBuildWithRetries) {
  ScratchDir dir("delete_on_start");
  const std::string file = dir / "korvel.exe.new";
  struct Case {
    const char* what;
    bool present;
    // Deletions that fail before one works; from 40 on the retries run out and the file stays.
    int remove_failures;
    std::vector<int> sleeps;
  };
  const Case cases[] = {
      {"deleted at once", true, 0, {}},
      {"still held twice by the ending hand-off", true, 2, {250, 250}},
      {"never deletable", true, 1000, std::vector<int>(40, 250)},
      {"already gone: one check, no wait", false, 0, {}},
  };
  for (const Case& c : cases) {
    // The last case relies on the file being absent, which is why the loop removes it itself after
    // each round, also when the code under test could not.
    if (c.present) spit(file, "downloaded");
    checks.clear();
    removals.clear();
    sleeps.clear();
    remove_failures = c.remove_failures;
    ::setenv("KORVEL_DELETE_ON_START", file.c_str(), 1);
    delete_downloaded_build_on_start();
    // The variable goes whatever became of the file, also after forty failures.
    EXPECT_EQ(::getenv("KORVEL_DELETE_ON_START"), nullptr) << c.what;
    EXPECT_EQ(sleeps, c.sleeps) << c.what;
    // With two failures the third try deletes the file; with 1000 it is still there after the
    // fortieth.
    EXPECT_EQ(fs::exists(file), c.remove_failures >= 40) << c.what;
    if (!c.present) {
      EXPECT_EQ(checks.size(), 1u) << c.what;
      EXPECT_TRUE(removals.empty()) << c.what;
    }
    fs::remove(file);
  }
}

TEST_F(HandoffSeam, TheStartUpStepsRunOnlyWhereTheHandOffIsUsed) {
  ScratchDir dir("delete_on_start");
  const std::string file = dir / "korvel.exe.new";
  spit(file, "downloaded");
  rec.windows = false;
  ::setenv("KORVEL_DELETE_ON_START", file.c_str(), 1);
  ::setenv("KORVEL_FROM_UPDATER", "1", 1);
  delete_downloaded_build_on_start();
  wait_after_update_handoff();
  EXPECT_TRUE(fs::exists(file));
  // Where the hand-off is not used the variable is not even consumed, and the file it names is
  // kept.
  EXPECT_NE(::getenv("KORVEL_DELETE_ON_START"), nullptr);
  // Covers both calls: neither the retries of the deletion nor the wait before the window took
  // place.
  EXPECT_TRUE(sleeps.empty());
}

TEST_F(HandoffSeam, OnlyFromUpdaterOneWaitsBeforeTheWindow) {
  struct Case {
    const char* value;  // null: unset
    std::vector<int> sleeps;
  };
  // The value is compared as it stands: " 1" is not trimmed and "true" does not count as set.
  const Case cases[] = {{"1", {700}}, {"0", {}}, {"true", {}}, {" 1", {}}, {"", {}}, {nullptr, {}}};
  for (const Case& c : cases) {
    sleeps.clear();
    if (c.value) {
      ::setenv("KORVEL_FROM_UPDATER", c.value, 1);
    } else {
      ::unsetenv("KORVEL_FROM_UPDATER");
    }
    wait_after_update_handoff();
    EXPECT_EQ(sleeps, c.sleeps) << (c.value ? c.value : "(unset)");
    if (c.value) {
      EXPECT_STREQ(::getenv("KORVEL_FROM_UPDATER"), c.value);  // the variable stays
    }
  }
}

// ---- real processes ----

namespace {

std::map<std::string, std::string> read_record(const std::string& path) {
  std::map<std::string, std::string> m;
  std::istringstream in(slurp(path));
  for (std::string line; std::getline(in, line);) m[line.substr(0, line.find('='))] = line.substr(line.find('=') + 1);
  return m;
}

// Looks every 20 ms on a clock that a change of the system time cannot move. The look after the
// loop catches a file that appeared during the last sleep.
bool wait_for(const std::string& path, double seconds) {
  auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < until) {
    if (fs::exists(path)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return fs::exists(path);
}

// Lets the shell take a path with a blank, such as ".../Korvel Game/korvel.exe", as one word. The
// path must not hold a single quote itself, which would end the quoting.
std::string q(const std::string& s) { return "'" + s + "'"; }

}  // namespace

TEST(HandoffProcess, ApplyUpdateAsTheLastArgumentDoesNothing) {
  ScratchDir dir("handoff_noop");
  auto t0 = std::chrono::steady_clock::now();
  // Started inside the empty scratch folder, so a file written to a relative path would show up in
  // the check below.
  int status = testing_tls::run("cd " + q(dir.path()) + " && " + q(KORVEL_GAME_EXE) + " pl --apply-update");
  EXPECT_EQ(status, 0);
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(), 5.0);
  EXPECT_TRUE(fs::is_empty(dir.path()));  // no log, no copy, nothing
}

TEST(HandoffProcess, TheDownloadedBuildReplacesTheGameStartsItAndIsDeletedByIt) {
  ScratchDir dir("handoff");
  const std::string base = dir / "Korvel Game";
  fs::create_directories(base);
  fs::create_directories(dir / "downloads");
  const std::string target = base + "/korvel.exe";
  const std::string downloaded = dir / "downloads/korvel.exe.new";
  spit(target, "old build");
  // Narrow permissions on the old file, so the comparison with the probe's permissions further
  // down is not met by merely keeping what the target had.
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
  fs::copy_file(KORVEL_HANDOFF_PROBE, downloaded);
  const auto stamp = fs::file_time_type::clock::now() - std::chrono::hours(24 * 30);
  // Thirty days back, so a copy stamped with the current time could not pass for one that kept the
  // time.
  fs::last_write_time(downloaded, stamp);
  // Read before the hand-off runs, because the build it starts deletes this file.
  const std::string probe_bytes = slurp(downloaded);

  int status = testing_tls::run("cd " + q(dir.path()) + " && " + q(downloaded) + " --apply-update " + q(target));
  EXPECT_EQ(status, 0);
  auto handoff = read_record(dir / "handoff.txt");
  EXPECT_EQ(handoff["copied"], "1");
  EXPECT_EQ(handoff["started"], "1");
  // The command above returns when the hand-off ends, while the new game runs on by itself, so its
  // record has to be waited for. It lies in the game's folder, the hand-off's own record in the
  // folder that one was started in.
  ASSERT_TRUE(wait_for(base + "/started.txt", 20.0));

  // The target holds the new build, with its time and its permissions.
  EXPECT_TRUE(slurp(target) == probe_bytes);
  EXPECT_EQ(fs::last_write_time(target), stamp);
  EXPECT_EQ(fs::status(target).permissions(), fs::status(KORVEL_HANDOFF_PROBE).permissions());
  // It was started in its folder, without arguments, in a session of its own, with the two variables.
  auto rec = read_record(base + "/started.txt");
  EXPECT_EQ(rec["args"], "0");
  EXPECT_EQ(rec["cwd"], base);
  EXPECT_EQ(rec["from_updater"], "1");
  EXPECT_EQ(rec["delete_on_start"], downloaded);
  EXPECT_EQ(rec["own_session"], "1");
  // ... and deleted the downloaded build, and the variable with it.
  EXPECT_EQ(rec["delete_on_start_after"], "<unset>");
  EXPECT_FALSE(fs::exists(downloaded));
  for (const auto& e : fs::directory_iterator(base))
    EXPECT_TRUE(e.path().filename() == "korvel.exe" || e.path().filename() == "started.txt") << e.path();
}

TEST(HandoffProcess, ATargetThatCannotBeReplacedIsLeftAsItIs) {
  ScratchDir dir("handoff_locked");
  const std::string base = dir / "Korvel Game";
  const std::string target = base + "/korvel.exe";
  fs::create_directories(target);  // a folder where the game should be: no copy can replace it
  spit(target + "/inside", "untouched");
  const std::string downloaded = dir / "korvel.exe.new";
  fs::copy_file(KORVEL_HANDOFF_PROBE, downloaded);

  int status = testing_tls::run("cd " + q(dir.path()) + " && " + q(downloaded) + " --apply-update " + q(target));
  EXPECT_EQ(status, 0);
  // The hand-off has ended and says what it did: it started nothing, so nothing can appear later.
  auto handoff = read_record(dir / "handoff.txt");
  EXPECT_EQ(handoff["copied"], "0");
  EXPECT_EQ(handoff["started"], "0");
  EXPECT_TRUE(fs::is_directory(target));
  EXPECT_EQ(slurp(target + "/inside"), "untouched");
  EXPECT_FALSE(fs::exists(base + "/started.txt"));
  EXPECT_FALSE(fs::exists(dir / "started.txt"));
  // The deletion belongs to the started game, and as none was started the download stays.
  EXPECT_TRUE(fs::exists(downloaded));
  std::size_t entries = 0;
  // The target counts 1 and anything else 100, so a sum of 1 means the target alone; one leftover
  // file beside it would give 101.
  for (const auto& e : fs::directory_iterator(base)) entries += e.path() == target ? 1 : 100;
  EXPECT_EQ(entries, 1u);  // no half-written copy beside it
}
