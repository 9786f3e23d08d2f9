#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/all_state.h"
#include "report/diag.h"
#include "report/diag_state.h"
#ifndef _WIN32
#include <sys/wait.h>

#include <optional>
#endif

using namespace korvel;

namespace fs = std::filesystem;

namespace {

std::string slurp(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// The log's entries without their time stamps, in order.
std::vector<std::string> log_entries() {
  std::vector<std::string> entries;
  std::istringstream in(slurp("zt_diag.log"));
  for (std::string line; std::getline(in, line);) entries.push_back(line.substr(line.find("] ") + 2));
  return entries;
}

// A scratch working folder, since both files are bare names.
class DiagFolder : public ::testing::Test {
 protected:
  fs::path dir;
  std::optional<ScopedDiagState> log_state;
  void SetUp() override {
    reset_all_state();
    log_state.emplace();
    dir = fs::temp_directory_path() / ("korvel_diag_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::current_path(dir);
  }
  void TearDown() override {
    log_state.reset();
    fs::remove_all(dir);
  }
};

TEST(DiagStamp, LocalTimeWithMicroseconds) {
  std::string s = diag_stamp(1765767845123456LL);
  EXPECT_TRUE(std::regex_match(s, std::regex(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.123456)"))) << s;
  EXPECT_EQ(diag_stamp(1765767845000007LL).substr(20), "000007");
}

TEST(DiagEnabling, TheVariableOverridesTheBuildDefaultEitherWay) {
  struct Case {
    const char* value;
    bool packaged;
    bool on;
  };
  const Case cases[] = {
      {" Yes ", true, true}, {"1", true, true},       {"TRUE", true, true},   {"no", false, false},
      {"0", false, false},   {"False", false, false}, {"on", true, false},    {"on", false, true},
      {"", true, false},     {"", false, true},       {nullptr, true, false}, {nullptr, false, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(diag_enabled_from(c.value, c.packaged), c.on)
        << "value=" << (c.value ? c.value : "(unset)") << " packaged=" << c.packaged;
  }
}

TEST(DiagEnabling, TheLogsSwitchTurnsItOnWhateverTheVariableAndTheBuildSay) {
  for (const char* value : {static_cast<const char*>(nullptr), "", "0", "no", "false", "1"})
    for (bool packaged : {true, false})
      EXPECT_TRUE(diag_enabled_from(value, packaged, true))
          << "value=" << (value ? value : "(unset)") << " packaged=" << packaged;
}

TEST(DiagEnabling, TheSwitchIsTakenOutOfTheArguments) {
  struct Case {
    std::vector<std::string> args, rest;
    bool found;
  };
  const Case cases[] = {
      {{}, {}, false},
      {{"--logs"}, {}, true},
      {{"pl", "--logs"}, {"pl"}, true},
      {{"--auto-host", "--logs", "4000"}, {"--auto-host", "4000"}, true},
      {{"--logs", "en", "--logs"}, {"en"}, true},
      {{"--log", "-logs", "--LOGS", "logs"}, {"--log", "-logs", "--LOGS", "logs"}, false},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    EXPECT_EQ(take_logs_switch(args), c.found) << ::testing::PrintToString(c.args);
    EXPECT_EQ(args, c.rest);
  }
}

TEST_F(DiagFolder, AFolderOfItsOwnHoldsTheLogWhateverTheWorkingFolder) {
  const fs::path state = dir / "home/.local/state/korvel";
  set_diag_folder(state.string());
  EXPECT_EQ(fs::path(diag_log_path()), state / "zt_diag.log");
  EXPECT_EQ(fs::path(crash_report_path()), state / "zt_crash.log");
  DIAG_ENABLED = true;
  _diag("first");
  fs::create_directory("elsewhere");
  fs::current_path("elsewhere");
  _diag("second");
  fs::current_path(dir);
  close_diag_log();
  set_diag_folder("");
  EXPECT_EQ(log_entries(), std::vector<std::string>{}) << "nothing in the working folder";
  EXPECT_FALSE(fs::exists(dir / "elsewhere/zt_diag.log"));
  const std::string log = slurp(state / "zt_diag.log");
  EXPECT_NE(log.find("] first\n"), std::string::npos) << log;
  EXPECT_NE(log.find("] second\n"), std::string::npos) << log;
#if !defined(_WIN32)
  EXPECT_EQ(fs::status(dir / "home/.local").permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_EQ(fs::status(state).permissions() & fs::perms::all, fs::perms::owner_all);
#endif
  EXPECT_EQ(diag_log_path(), "zt_diag.log") << "back to the working folder";
}

TEST_F(DiagFolder, EntriesAreStampedAndAppendedOnlyWhenOn) {
  DIAG_ENABLED = false;
  _diag("hidden");
  EXPECT_FALSE(fs::exists("zt_diag.log"));
  DIAG_ENABLED = true;
  _diag("main: entry");
  _diag("two\nlines");
  std::string log = slurp("zt_diag.log");
  EXPECT_TRUE(std::regex_search(
      log, std::regex(R"(^\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{6}\] main: entry\n\[[^\]]+\] two\nlines\n$)")))
      << log;
}

TEST_F(DiagFolder, AnUnwritableLogIsLostSilently) {
  DIAG_ENABLED = true;
  fs::create_directory("zt_diag.log");  // a folder where the file should be: every open fails
  EXPECT_NO_THROW(_diag("lost"));
}

TEST_F(DiagFolder, OrderlyExitPassesTheGuardUntouched) {
  EXPECT_THROW(run_guarded([]() -> int { throw ProgramExit{0}; }), ProgramExit);
  EXPECT_EQ(run_guarded([] { return 0; }), 0);
  EXPECT_FALSE(fs::exists("zt_crash.log"));
}

// The open files of this process that are a "zt_diag.log", from Linux's /proc. Windows has no such list:
// there the tests below check what a reader of the log sees, without the count.
#if !defined(_WIN32)
int open_logs() {
  int n = 0;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator("/proc/self/fd", ec)) {
    std::error_code ec2;
    if (fs::read_symlink(e.path(), ec2).filename() == "zt_diag.log") ++n;
  }
  return n;
}
#endif

TEST_F(DiagFolder, TheLogStaysOpenAndEveryEntryIsOnDiskAtOnce) {
  DIAG_ENABLED = true;
  for (int i = 0; i < 100; ++i) {
    _diag("entry " + std::to_string(i));
#if !defined(_WIN32)
    ASSERT_EQ(open_logs(), 1) << "opened once, not per entry";
#endif
    // Flushed: another reader sees the entry at once (a crash right now would lose nothing).
    const std::string log = slurp("zt_diag.log");
    ASSERT_EQ(log.substr(log.size() - std::to_string(i).size() - 7), "entry " + std::to_string(i) + "\n");
  }
}

TEST_F(DiagFolder, TheLogFollowsTheWorkingFolderAndComesBackWhenDeleted) {
  DIAG_ENABLED = true;
  _diag("here");
  fs::create_directory("elsewhere");
  fs::current_path("elsewhere");
  _diag("there");
  EXPECT_EQ(slurp("zt_diag.log").find("] there\n") != std::string::npos, true);
  fs::current_path(dir);
  EXPECT_EQ(slurp("zt_diag.log").find("there"), std::string::npos);
#if defined(_WIN32)
  close_diag_log();  // Windows refuses to delete a file that is open
#endif
  fs::remove("zt_diag.log");
  _diag("again");
  EXPECT_NE(slurp("zt_diag.log").find("] again\n"), std::string::npos);
#if !defined(_WIN32)
  EXPECT_LE(open_logs(), 1);
#endif
}

// Entries the peer causes: the first of each kind, then a count at most once a second.
TEST_F(DiagFolder, ThePeersFaultsAreCountedOncePerSecond) {
  DIAG_ENABLED = true;
  for (uint32_t t = 0; t < 2500; ++t) diag_peer("malformed S", "net: first S", t);  // one a millisecond
  diag_peer("unexpected G", "net: first G", 2500);
  diag_peer_flush(2600);  // nothing due yet: the last S count was at 2000
  const std::string mid = slurp("zt_diag.log");
  diag_peer_flush(2600, true);
  const std::vector<std::string> entries = log_entries();
  // At 0 the first; 999 more by t = 1000 (counted there), 1000 more by 2000, 499 left at the end.
  EXPECT_EQ(entries, (std::vector<std::string>{"net: first S", "net: dropped 1000 malformed S lines",
                                               "net: dropped 1000 malformed S lines", "net: first G",
                                               "net: dropped 499 malformed S lines"}));
  EXPECT_EQ(mid.find("dropped 499"), std::string::npos);  // not "499": a time stamp may hold that
  // A new session starts afresh: its first entry is written whole again.
  diag_peer("unexpected G", "net: first G again", 5000);
  EXPECT_NE(slurp("zt_diag.log").find("net: first G again"), std::string::npos);
  diag_peer_flush(0, true);
}

// A failure absorbed where it happens leaves a line, but one that repeats every frame cannot fill the disk:
// the 1st, 2nd, 4th, 8th ... time at each place is written, with its count.
TEST_F(DiagFolder, AbsorbedFailuresAreLoggedAtPowersOfTwoPerPlace) {
  DIAG_ENABLED = true;
  int ran = 0;
  for (int i = 0; i < 10; ++i) {
    absorb_failure("test: often", [&] {
      ++ran;
      throw std::runtime_error("boom");
    });
  }
  absorb_failure("test: once", [] { throw std::runtime_error("bang"); });
  EXPECT_EQ(ran, 10);
  const std::vector<std::string> entries = log_entries();
  EXPECT_EQ(entries,
            (std::vector<std::string>{"test: often: boom", "test: often: boom (2 times)", "test: often: boom (4 times)",
                                      "test: often: boom (8 times)", "test: once: bang"}));
  // An orderly exit is not a failure to absorb.
  EXPECT_THROW(absorb_failure("test: exit", [] { throw ProgramExit{0}; }), ProgramExit);
}

// Every absorbed failure names the file and line it was absorbed at, inside the stamp, so the entry's own
// text stays as it was.
TEST_F(DiagFolder, AnAbsorbedFailureNamesTheFileAndLineOfItsCall) {
  DIAG_ENABLED = true;
  const int line = __LINE__ + 1;
  absorb_failure("test: placed", [] { throw std::runtime_error("boom"); });
  diag_absorbed("test: direct", "bang");
  const int direct_line = __LINE__ - 1;
  const std::string log = slurp("zt_diag.log");
  EXPECT_NE(log.find("test_diag.cpp:" + std::to_string(line) + "] test: placed: boom\n"), std::string::npos) << log;
  EXPECT_NE(log.find("test_diag.cpp:" + std::to_string(direct_line) + "] test: direct: bang\n"), std::string::npos)
      << log;
}

// The probe switched the Sticky Keys shortcut off first thing, and gave it back once, before it ended.
bool shortcut_switched_off_then_restored(std::string out) {
  out.erase(std::remove(out.begin(), out.end(), '\r'), out.end());  // Windows' line ends
  const auto restored = out.find("sticky[4]\n");
  return out.rfind("sticky[0]\n", 0) == 0 && restored != std::string::npos &&
         out.find("sticky[", restored + 1) == std::string::npos;
}

int run_probe(const std::string& args, std::string& out) {
  std::string cmd = std::string(KORVEL_CRASH_PROBE) + " " + args + " > probe.out 2> probe.err";
  int status = std::system(cmd.c_str());
  out = slurp("probe.out");
#ifdef _WIN32
  return status;  // the command's exit code itself
#else
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
}

TEST_F(DiagFolder, CrashWithLoggingLeavesReportNoticeAndEntriesInOrder) {
  std::string out;
  ::setenv("KORVEL_ENABLE_LOGS", "yes", 1);
  int status = run_probe("", out);
  ::setenv("KORVEL_ENABLE_LOGS", "0", 1);
  EXPECT_NE(status, 0);
  EXPECT_EQ(slurp("zt_crash.log"), "std::runtime_error: ball left the table\n");
  EXPECT_NE(out.find("title[CRASH: see zt_crash.log ] crash_report_exists=1"), std::string::npos) << out;
  std::string log = slurp("zt_diag.log");
  auto exc = log.find("] EXC: std::runtime_error: ball left the table\n");
  auto atexit_line = log.find("] main: process exiting (atexit)\n");
  ASSERT_NE(exc, std::string::npos) << log;
  ASSERT_NE(atexit_line, std::string::npos) << log;
  EXPECT_LT(exc, atexit_line);
  EXPECT_NE(slurp("probe.err").find("ball left the table"), std::string::npos);
  // The Sticky Keys shortcut, switched off for the run, came back as the process ended.
  EXPECT_TRUE(shortcut_switched_off_then_restored(out)) << out;
}

// The Linux package with --logs: the crash report and the log go to the player's state folder, never
// into the working folder.
TEST_F(DiagFolder, CrashWithTheLogsSwitchWritesIntoTheLogFolder) {
  std::string out;
  const fs::path state = dir / "state/korvel";
  ::unsetenv("KORVEL_ENABLE_LOGS");
  int status = run_probe("packaged --logs --folder " + state.string(), out);
  ::setenv("KORVEL_ENABLE_LOGS", "0", 1);
  EXPECT_NE(status, 0);
  EXPECT_EQ(slurp(state / "zt_crash.log"), "std::runtime_error: ball left the table\n");
  EXPECT_NE(out.find("title[CRASH: see zt_crash.log ] crash_report_exists=1"), std::string::npos) << out;
  const std::string log = slurp(state / "zt_diag.log");
  EXPECT_NE(log.find("] EXC: std::runtime_error: ball left the table\n"), std::string::npos) << log;
  EXPECT_NE(log.find("] main: process exiting (atexit)\n"), std::string::npos) << log;
  EXPECT_FALSE(fs::exists("zt_crash.log"));
  EXPECT_FALSE(fs::exists("zt_diag.log"));
}

// Without logging no file is written, but the crash is still heard: the notice is said whatever the log
// setting, and the description goes to the error stream.
TEST_F(DiagFolder, PackagedCrashWithoutLoggingIsHeardAndGoesToTheErrorStreamWithoutFiles) {
  std::string out;
  ::unsetenv("KORVEL_ENABLE_LOGS");
  int status = run_probe("packaged", out);
  ::setenv("KORVEL_ENABLE_LOGS", "0", 1);
  EXPECT_NE(status, 0);
  EXPECT_FALSE(fs::exists("zt_crash.log"));
  EXPECT_FALSE(fs::exists("zt_diag.log"));
  EXPECT_NE(out.find("title[CRASH: see zt_crash.log ] crash_report_exists=0"), std::string::npos) << out;
  EXPECT_NE(slurp("probe.err").find("std::runtime_error: ball left the table"), std::string::npos);
  EXPECT_TRUE(shortcut_switched_off_then_restored(out)) << "the shortcut came back: " << out;
}

#ifdef _WIN32
// A failure no handler can catch (here a write to an address that is not there) reaches the process's
// unhandled-exception filter: the report, a memory dump beside it, the notice, the "EXC: " entry, and the
// Sticky Keys shortcut back as it was.
TEST_F(DiagFolder, AnAccessViolationLeavesReportDumpNoticeAndEntry) {
  std::string out;
  ::setenv("KORVEL_ENABLE_LOGS", "yes", 1);
  int status = run_probe("fault", out);
  ::setenv("KORVEL_ENABLE_LOGS", "0", 1);
  EXPECT_NE(status, 0);
  const std::string report = slurp("zt_crash.log");
  EXPECT_TRUE(std::regex_match(report, std::regex("EXCEPTION_ACCESS_VIOLATION \\(0xC0000005\\) writing address 0x10 "
                                                  "at crash_probe\\.exe\\+0x[0-9a-f]+\n")))
      << report;
  // The notice came after the report was there.
  EXPECT_NE(out.find("title[CRASH: see zt_crash.log ] crash_report_exists=1"), std::string::npos) << out;
  const std::string dump = slurp("zt_crash.dmp");
  ASSERT_GT(dump.size(), 1000u);
  EXPECT_EQ(dump.substr(0, 4), "MDMP") << "a minidump";
  const std::vector<std::string> entries = log_entries();
  ASSERT_FALSE(entries.empty());
  EXPECT_EQ(entries.back(), report.substr(0, report.size() - 1).insert(0, "EXC: "));
  EXPECT_NE(slurp("probe.err").find("EXCEPTION_ACCESS_VIOLATION"), std::string::npos);
  EXPECT_TRUE(shortcut_switched_off_then_restored(out)) << out;
}

TEST_F(DiagFolder, APackagedAccessViolationWithoutLoggingIsHeardLeavesNoFileAndRestoresTheShortcut) {
  std::string out;
  ::unsetenv("KORVEL_ENABLE_LOGS");
  int status = run_probe("packaged fault", out);
  ::setenv("KORVEL_ENABLE_LOGS", "0", 1);
  EXPECT_NE(status, 0);
  EXPECT_FALSE(fs::exists("zt_crash.log"));
  EXPECT_FALSE(fs::exists("zt_crash.dmp"));
  EXPECT_FALSE(fs::exists("zt_diag.log"));
  EXPECT_NE(out.find("title[CRASH: see zt_crash.log ] crash_report_exists=0"), std::string::npos) << out;
  EXPECT_NE(slurp("probe.err").find("EXCEPTION_ACCESS_VIOLATION (0xC0000005) writing address 0x10"), std::string::npos);
  EXPECT_TRUE(shortcut_switched_off_then_restored(out)) << out;
}
#endif

}  // namespace
