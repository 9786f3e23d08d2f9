// A game unpacked under a folder with letters beyond ASCII ("C:\Users\Michał\Gry"): it finds its language,
// keeps its settings, verifies and applies an update there. On Windows every path goes through the
// system's UTF-16 calls; a narrow C-runtime call would read it in the ANSI code page and miss the file.
// These run in the Windows unit test run under Wine as well as here.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <algorithm>
#include <chrono>
#include <memory>

#include "files/config.h"
#include "files/config_saver.h"
#include "files/files_fixture.h"
#include "files/lang.h"
#include "files/settings.h"
#include "platform/fileio.h"
#include "platform/os.h"
#include "update/kv_update.h"
#include "update/signature.h"

using namespace korvel;

namespace {

// A scratch folder named "Gry Michała", made the asset root and the working folder for the test.
class PolishFolder : public SimTest {
 protected:
  TempFolder tmp;
  fs::path dir;

  void SetUp() override {
    SimTest::SetUp();
    dir = tmp.path() / path_of_utf8("Gry Michała");
    fs::create_directories(dir);
    old_cwd_ = fs::current_path();
  }
  void TearDown() override {
    fs::current_path(old_cwd_);
    SimTest::TearDown();
  }

  // The UTF-8 text of a path inside the folder.
  std::string at(const std::string& rel) const { return utf8_of_path(dir / path_of_utf8(rel)); }

 private:
  fs::path old_cwd_;
};

std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(folder)) out.push_back(utf8_of_path(e.path().filename()));
  std::sort(out.begin(), out.end());
  return out;
}

TEST_F(PolishFolder, FilesAreWrittenReadAndReplacedThere) {
  const std::string file = at("zapis/żółw.txt");
  std::error_code ec;
  ASSERT_TRUE(write_file_replacing(file, "pierwszy", ec)) << ec.message();
  ASSERT_TRUE(write_file_replacing(file, "zażółć gęślą jaźń", ec)) << ec.message();
  EXPECT_EQ(read_file_bytes(file, 1024, ec), std::optional<std::string>("zażółć gęślą jaźń")) << ec.message();
  EXPECT_TRUE(path_exists_utf8(file));
  EXPECT_EQ(names_in(dir / path_of_utf8("zapis")), std::vector<std::string>{"żółw.txt"}) << "no stray temporary";

  std::FILE* f = fopen_utf8(at("zapis/żółw.txt"), "rb");
  ASSERT_NE(f, nullptr);
  char buf[8] = {};
  EXPECT_EQ(std::fread(buf, 1, 3, f), 3u);
  std::fclose(f);
  EXPECT_EQ(std::string(buf), "za\xC5");  // the first bytes of the UTF-8 text

  EXPECT_FALSE(path_exists_utf8(at("zapis/brak.txt")));
  EXPECT_EQ(fopen_utf8(at("zapis/brak.txt"), "rb"), nullptr);
  EXPECT_FALSE(read_file_bytes(at("zapis/brak.txt"), 1024, ec));
  EXPECT_TRUE(ec);
}

TEST_F(PolishFolder, TheLanguageFileThereIsFoundAndRead) {
  ROOT = utf8_of_path(dir);
  std::error_code ec;
  std::string lines;
  for (int i = 1; i <= 20; ++i) lines += "Zeile " + std::to_string(i) + "\n";
  ASSERT_TRUE(write_file_replacing(at("lang/de.lng"), lines, ec));
  ASSERT_TRUE(write_file_replacing(at("lang/pl.lng"), lines, ec));
  EXPECT_EQ(available_languages(), (std::vector<std::string>{"de", "pl"}));
  EXPECT_EQ(path_of_utf8(pjoin("lang", "de.lng")), dir / "lang" / "de.lng");
  ReadLang("de");
  EXPECT_EQ(L_Text[3], "Zeile 3");
  EXPECT_EQ(L_Text[19], "Zeile 19");
}

TEST_F(PolishFolder, SettingsSavedThereLoadBack) {
  ROOT = utf8_of_path(dir);
  std::error_code ec;
  ASSERT_TRUE(write_file_replacing(at("lang/en.lng"), "x\n", ec));
  ASSERT_TRUE(write_file_replacing(at("lang/pl.lng"), "x\n", ec));
  fs::current_path(dir);  // a development build keeps its settings in the working folder

  CFG = Settings{};
  CFG.Config_MasterVolume = 35;
  CFG.config_Language = "PL";
  CFG.PreferredAudioDevice = "Głośniki";
  save_config();
  ASSERT_TRUE(finish_config_saves(std::chrono::seconds(30)));  // the worker writes it
  ASSERT_TRUE(fs::exists(dir / "config.dat"));
  EXPECT_TRUE(fs::equivalent(path_of_utf8(_cfg_path()), dir / "config.dat")) << _cfg_path();

  CFG = Settings{};
  load_config();
  EXPECT_EQ(CFG.Config_MasterVolume, 35);
  EXPECT_EQ(CFG.config_Language, "pl");
  EXPECT_EQ(CFG.PreferredAudioDevice, "Głośniki");
}

// An Ed25519 key made here, so that the check needs no signing tool (there is none under Wine).
struct Signer {
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key{nullptr, EVP_PKEY_free};

  Signer() {
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr),
                                                                    EVP_PKEY_CTX_free);
    EVP_PKEY* k = nullptr;
    if (ctx && EVP_PKEY_keygen_init(ctx.get()) == 1 && EVP_PKEY_keygen(ctx.get(), &k) == 1) key.reset(k);
  }
  std::string public_base64() const {
    unsigned char raw[32];
    std::size_t n = sizeof raw;
    if (!key || EVP_PKEY_get_raw_public_key(key.get(), raw, &n) != 1 || n != 32) return {};
    unsigned char b64[64] = {};
    int len = EVP_EncodeBlock(b64, raw, 32);
    return std::string(reinterpret_cast<char*>(b64), static_cast<std::size_t>(len));
  }
  std::string sign(const std::string& content) const {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    unsigned char sig[64];
    std::size_t n = sizeof sig;
    if (!key || !ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
        EVP_DigestSign(ctx.get(), sig, &n, reinterpret_cast<const unsigned char*>(content.data()), content.size()) != 1)
      return {};
    return std::string(reinterpret_cast<char*>(sig), n);
  }
};

TEST_F(PolishFolder, ADownloadThereIsVerifiedBeforeUse) {
  Signer signer;
  const std::string pub = signer.public_base64();
  ASSERT_EQ(pub.size(), 44u);
  const std::string content = "nowa wersja gry";
  // What a release signs: its version text, a line feed, then the build.
  const std::string signature = signer.sign("1.26\n" + content);
  ASSERT_EQ(signature.size(), 64u);
  std::error_code ec;
  const std::string file = at("korvel.exe.new");
  ASSERT_TRUE(write_file_replacing(file, content, ec));

  EXPECT_TRUE(verify_release_file(pub, signature, "1.26", file));
  std::string forged = signature;
  forged[10] = static_cast<char>(forged[10] ^ 1);
  EXPECT_FALSE(verify_release_file(pub, forged, "1.26", file));
  ASSERT_TRUE(write_file_replacing(file, content + "!", ec));
  EXPECT_FALSE(verify_release_file(pub, signature, "1.26", file));
}

TEST_F(PolishFolder, TheHandOffReplacesTheGameThereAndStartsItThere) {
  std::error_code ec;
  const fs::path downloads = tmp.path() / path_of_utf8("Pobrane Michała");
  const std::string own = utf8_of_path(downloads / "korvel.exe.new");
  const std::string target = at("korvel.exe");
  ASSERT_TRUE(write_file_replacing(own, "nowa", ec));
  ASSERT_TRUE(write_file_replacing(target, "stara", ec));

  // The real system, copy included, but for the start of the new game, which is only recorded.
  struct HandOffSystem : os::SystemOs {
    std::string own;
    std::vector<os::SpawnRequest> spawns;
    std::string executable_path() override { return own; }
    bool spawn_process(const os::SpawnRequest& r) override {
      spawns.push_back(r);
      return true;
    }
    void sleep_ms(int) override {}
  } sys;
  sys.own = own;
  os::ScopedOs installed{sys};
  std::vector<os::SpawnRequest>& spawns = sys.spawns;

  EXPECT_EQ(run_update_handoff({"--apply-update", target}), 0);
  EXPECT_EQ(read_file_bytes(target, 1024, ec), std::optional<std::string>("nowa"))
      << "the real copy, through wide calls";
  ASSERT_EQ(spawns.size(), 1u);
  ASSERT_EQ(spawns[0].argv.size(), 1u);
  EXPECT_TRUE(fs::equivalent(path_of_utf8(spawns[0].argv[0]), dir / "korvel.exe")) << spawns[0].argv[0];
  EXPECT_TRUE(fs::equivalent(path_of_utf8(spawns[0].working_dir), dir)) << spawns[0].working_dir;
  ASSERT_TRUE(spawns[0].environment);
  const auto& env = *spawns[0].environment;
  EXPECT_NE(std::find(env.begin(), env.end(), "KORVEL_DELETE_ON_START=" + own), env.end());
}

#ifdef _WIN32
TEST(CommandLine, TheUtf16CommandLineIsSplitIntoUtf8) {
  const std::wstring line =
      L"\"C:\\Gry Micha\u0142a\\korvel.exe\" --apply-update \"C:\\Users\\Micha\u0142\\Gry\\korvel.exe\" "
      L"a\\\\\\\"b \"\"";
  EXPECT_EQ(os::split_command_line(line),
            (std::vector<std::string>{"C:\\Gry Michała\\korvel.exe", "--apply-update",
                                      "C:\\Users\\Michał\\Gry\\korvel.exe", "a\\\"b", ""}));
  EXPECT_TRUE(os::split_command_line(L"").empty());
}
#else
TEST(CommandLine, TheArgumentsAfterTheProgramNameArePassedOnAsGiven) {
  char prog[] = "korvel";
  char flag[] = "--apply-update";
  char target[] = "/home/michał/Gry Michała/korvel";
  char* argv[] = {prog, flag, target, nullptr};
  EXPECT_EQ(os::command_line_args(3, argv),
            (std::vector<std::string>{"--apply-update", "/home/michał/Gry Michała/korvel"}));
  EXPECT_TRUE(os::command_line_args(1, argv).empty());
  EXPECT_TRUE(os::command_line_args(0, nullptr).empty());
}
#endif

}  // namespace
