// The settings file format checked against a second, independent implementation
// (tools/config_tool.py, on Python's hashlib and hmac): each side reads what the other wrote.
#include <cstdio>

#include "files/config.h"
#include "files/files_fixture.h"
#include "files/settings.h"

using namespace korvel;

namespace {

// Wraps the text in single quotes for the shell. A quote inside closes the string, adds an escaped
// quote and opens it again: it's becomes 'it'\''s'.
std::string quoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Runs the tool with the secrets of this build; its standard output, and whether it exited with 0.
std::pair<std::string, bool> config_tool(const std::string& args) {
  // The arguments go into the command as they are, so callers quote paths and bodies themselves
  // and may add a redirection.
  const std::string cmd = "python3 " + quoted(KORVEL_SOURCE_DIR "/tools/config_tool.py") + " " + args + " --header " +
                          quoted(KORVEL_BINARY_DIR "/generated/korvel_build.h");
  std::FILE* p = popen(cmd.c_str(), "r");
  if (!p) return {"", false};
  std::string out;
  char buf[4096];
  // Reads to the end before pclose, so the tool cannot block on a full pipe. Appending by length
  // keeps zero bytes.
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  return {out, pclose(p) == 0};
}

class ConfigInteropTest : public FilesTest {
 protected:
  void SetUp() override {
    FilesTest::SetUp();
    // The body and the saved settings below use "pl", which needs its language file to be
    // accepted.
    root.write("lang/en.lng", "x");
    root.write("lang/pl.lng", "x");
  }
  std::string cfg() const { return (work / "config.dat").string(); }
};

TEST_F(ConfigInteropTest, TheGameLoadsAFileThePythonToolWrote) {
  // No value here equals its default, so a member that was skipped would show.
  const std::string body = R"({"v":2,"music_volume":2.5,"host":"10.1.2.3","port":5555,"lang":"pl","intro_volume":9.0,)"
                           R"("master_volume":64,"audio_device":"G\u0142o\u015bniki"})";
  ASSERT_TRUE(config_tool("write " + quoted(cfg()) + " " + quoted(body)).second);
  load_config();
  EXPECT_EQ(CFG.Config_MusicVolume, 2.5);
  EXPECT_EQ(CFG.Config_IntroVolume, 9.0);
  EXPECT_EQ(CFG.Config_MasterVolume, 64);
  EXPECT_EQ(CFG.config_Language, "pl");
  EXPECT_EQ(CFG.PreferredAudioDevice, "Głośniki");
  EXPECT_EQ(CFG.ip, "10.1.2.3");
  EXPECT_EQ(CFG.port, 5555);
}

TEST_F(ConfigInteropTest, TheGameLoadsAFileThePythonToolWroteWithTheOlderKey) {
  ASSERT_TRUE(config_tool("write " + quoted(cfg()) + " '{\"port\":6000,\"audio_device\":\"\"}' --key v1").second);
  load_config();
  EXPECT_EQ(CFG.port, 6000);
}

TEST_F(ConfigInteropTest, ThePythonToolReadsAFileTheGameWrote) {
  CFG.Config_MusicVolume = 0.5;
  CFG.Config_MasterVolume = 7;
  CFG.config_Language = "PL";
  CFG.PreferredAudioDevice = "Haut-parleurs (Realtek\u00AE)";
  CFG.ip = "host.example";
  CFG.port = 1;
  save_config();
  // The tool is a separate process and sees just what is on the disk, so the background save has
  // to be over first.
  ASSERT_TRUE(finish_config_saves(std::chrono::seconds(20)));
  auto [out, ok] = config_tool("read " + quoted(cfg()));
  ASSERT_TRUE(ok);
  // The delimiter x is needed because the text holds a parenthesis followed by a quote, which
  // would end a plain raw string early.
  EXPECT_EQ(out, R"({"v":2,"music_volume":0.5,"host":"host.example","port":1,"lang":"pl","intro_volume":5.0,)"
                 R"x("master_volume":7,"audio_device":"Haut-parleurs (Realtek\u00ae)"})x");
}

TEST_F(ConfigInteropTest, ThePythonToolRefusesATamperedFile) {
  save_config();
  ASSERT_TRUE(finish_config_saves(std::chrono::seconds(20)));
  std::string bytes = slurp(work / "config.dat");
  // Magic and nonce fill the first 19 bytes, so offset 30 falls in the enciphered body.
  bytes[30] = static_cast<char>(bytes[30] ^ 1);
  work.write("config.dat", bytes);
  // A refusal is a nonzero exit; the tool's error output is dropped to keep the test log short.
  EXPECT_FALSE(config_tool("read " + quoted(cfg()) + " 2>/dev/null").second);
}

}  // namespace
