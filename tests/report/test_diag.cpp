#include "report/diag.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#ifndef _WIN32
#include <sys/wait.h>
#endif

namespace fs = std::filesystem;

namespace {

std::string slurp(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// A scratch working folder, since both files are bare names.
class DiagFolder : public ::testing::Test {
 protected:
  fs::path dir, old;
  void SetUp() override {
    old = fs::current_path();
    dir = fs::temp_directory_path() / ("korvel_diag_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::current_path(dir);
  }
  void TearDown() override {
    DIAG_ENABLED = false;
    fs::current_path(old);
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
      {" Yes ", true, true}, {"1", true, true},     {"TRUE", true, true},   {"no", false, false},
      {"0", false, false},   {"False", false, false}, {"on", true, false},  {"on", false, true},
      {"", true, false},     {"", false, true},     {nullptr, true, false}, {nullptr, false, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(diag_enabled_from(c.value, c.packaged), c.on)
        << "value=" << (c.value ? c.value : "(unset)") << " packaged=" << c.packaged;
  }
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
}

TEST_F(DiagFolder, PackagedCrashWithoutLoggingGoesToTheErrorStreamOnly) {
  std::string out;
  ::unsetenv("KORVEL_ENABLE_LOGS");
  int status = run_probe("packaged", out);
  ::setenv("KORVEL_ENABLE_LOGS", "0", 1);
  EXPECT_NE(status, 0);
  EXPECT_FALSE(fs::exists("zt_crash.log"));
  EXPECT_FALSE(fs::exists("zt_diag.log"));
  EXPECT_EQ(out, "") << "nothing spoken";
  EXPECT_NE(slurp("probe.err").find("std::runtime_error: ball left the table"), std::string::npos);
}

}  // namespace
