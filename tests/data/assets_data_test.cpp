// Checks of the data that ships with the game: every sound decodes and is
// audible, the loops are seamless, the sounds that other sounds cut off are
// short enough, the ball stays the clearest sound of a match, and the text
// files (languages and menus) are complete, valid UTF-8 and in the right order.

#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path kAssets{KORVEL_SOURCE_ASSETS_DIR};
const fs::path kSounds = kAssets / "Sounds";

// The mixer is opened at the rate the sounds are made at, so that decoding
// does not resample and the first and last samples are the file's own.
constexpr int kMixRate = 22050;
constexpr int kMixChannels = 2;

std::string ReadBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

double ToDb(double ratio) { return 20.0 * std::log10(std::max(ratio, 1e-12)); }

// One decoded sound as the mixer holds it: interleaved 16-bit frames.
struct Pcm {
  std::vector<int16_t> samples;
  int channels = kMixChannels;

  std::size_t Frames() const { return samples.size() / static_cast<std::size_t>(channels); }
  double Seconds() const { return static_cast<double>(Frames()) / kMixRate; }
  int16_t At(std::size_t frame, int ch) const { return samples[frame * channels + ch]; }

  int Peak() const {
    int peak = 0;
    for (int16_t s : samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
    return peak;
  }
  double RmsDb() const {
    if (samples.empty()) return -240.0;
    double sum = 0.0;
    for (int16_t s : samples) sum += static_cast<double>(s) * s;
    return ToDb(std::sqrt(sum / static_cast<double>(samples.size())) / 32768.0);
  }
};

class AssetSounds : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      open_error_ = std::string("SDL audio: ") + SDL_GetError();
      return;
    }
    Mix_Init(MIX_INIT_OGG);
    if (Mix_OpenAudio(kMixRate, AUDIO_S16SYS, kMixChannels, 1024) != 0) {
      open_error_ = std::string("Mix_OpenAudio: ") + Mix_GetError();
      return;
    }
    int freq = 0;
    int channels = 0;
    Uint16 format = 0;
    if (Mix_QuerySpec(&freq, &format, &channels) == 0) {
      open_error_ = std::string("Mix_QuerySpec: ") + Mix_GetError();
    } else if (freq != kMixRate || format != AUDIO_S16SYS || channels != kMixChannels) {
      std::ostringstream msg;
      msg << "mixer opened as " << freq << " Hz, format " << format << ", " << channels << " channels";
      open_error_ = msg.str();
    } else {
      opened_ = true;
    }
  }

  static void TearDownTestSuite() {
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    opened_ = false;
  }

  void SetUp() override { ASSERT_TRUE(opened_) << open_error_; }

  // Decodes a file under assets/Sounds; fails the test when it cannot.
  static Pcm Load(const std::string& rel) {
    Pcm pcm;
    Mix_Chunk* chunk = Mix_LoadWAV((kSounds / rel).string().c_str());
    if (chunk == nullptr) {
      ADD_FAILURE() << rel << " does not decode: " << Mix_GetError();
      return pcm;
    }
    const auto* data = reinterpret_cast<const int16_t*>(chunk->abuf);
    pcm.samples.assign(data, data + chunk->alen / sizeof(int16_t));
    Mix_FreeChunk(chunk);
    return pcm;
  }

  static inline bool opened_ = false;
  static inline std::string open_error_;
};

std::vector<std::string> SoundFilesOnDisk() {
  std::vector<std::string> files;
  if (!fs::is_directory(kSounds)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(kSounds)) {
    if (entry.is_regular_file()) files.push_back(fs::relative(entry.path(), kSounds).generic_string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

TEST_F(AssetSounds, EverySoundDecodesAndIsAudible) {
  const auto files = SoundFilesOnDisk();
  ASSERT_FALSE(files.empty()) << "no sound files under " << kSounds;
  for (const auto& rel : files) {
    SCOPED_TRACE(rel);
    const std::string ext = fs::path(rel).extension().string();
    const std::string head = ReadBytes(kSounds / rel).substr(0, 12);
    // the mixer sniffs the content, so a file could play under a wrong
    // ending; the game's paths name the ending, so it has to be true
    if (ext == ".wav") {
      EXPECT_TRUE(head.size() == 12 && head.compare(0, 4, "RIFF") == 0 && head.compare(8, 4, "WAVE") == 0);
    } else if (ext == ".ogg") {
      EXPECT_EQ(head.substr(0, 4), "OggS");
    } else {
      ADD_FAILURE() << "unexpected file type";
    }
    const Pcm pcm = Load(rel);
    EXPECT_GT(pcm.Frames(), 0u);
    // -30 dBFS: anything quieter is lost under the rest of the game
    EXPECT_GT(pcm.Peak(), 1036);
  }
}

// Looped sounds: the last frame runs straight into the first. At the seam the
// jump between them must be no bigger than the steps the sound itself takes
// just before and just after it, or it clicks at every pass.
struct LoopCase {
  const char* file;
  double min_seconds;
  double max_seconds;
};

class AssetLoops : public AssetSounds, public ::testing::WithParamInterface<LoopCase> {};

TEST_P(AssetLoops, LoopsWithoutAClick) {
  const LoopCase& c = GetParam();
  const Pcm pcm = Load(c.file);
  ASSERT_GT(pcm.Frames(), 1000u);
  EXPECT_GE(pcm.Seconds(), c.min_seconds);
  EXPECT_LE(pcm.Seconds(), c.max_seconds);

  const std::size_t n = pcm.Frames();
  constexpr std::size_t kNeighbours = 32;
  for (int ch = 0; ch < pcm.channels; ++ch) {
    SCOPED_TRACE("channel " + std::to_string(ch));
    int local = 0;
    for (std::size_t k = 1; k <= kNeighbours; ++k) {
      local = std::max(local, std::abs(pcm.At(k, ch) - pcm.At(k - 1, ch)));
      local = std::max(local, std::abs(pcm.At(n - k, ch) - pcm.At(n - k - 1, ch)));
    }
    const int seam = std::abs(pcm.At(0, ch) - pcm.At(n - 1, ch));
    // 16 is a few steps of 16-bit rounding, for near-silent seams
    EXPECT_LE(seam, local + 16) << "first " << pcm.At(0, ch) << ", last " << pcm.At(n - 1, ch)
                                << ", largest neighbouring step " << local;
  }
}

std::string LoopName(const ::testing::TestParamInfo<LoopCase>& info) {
  std::string name = fs::path(info.param.file).stem().string();
  for (char& ch : name) {
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(
    Data, AssetLoops,
    ::testing::Values(LoopCase{"Pong/Rolling.wav", 1.0, 10.0}, LoopCase{"Crowd/loop.wav", 4.0, 30.0},
                      LoopCase{"Crowd/chant.wav", 4.0, 30.0}, LoopCase{"Music/title.wav", 20.0, 60.0},
                      LoopCase{"Music/Menu.wav", 20.0, 60.0}, LoopCase{"Music/connection.wav", 20.0, 60.0},
                      LoopCase{"Music/InGame.wav", 20.0, 60.0},
                      LoopCase{"Music/orange-current-music-orginal-high-quality.wav", 10.0, 60.0}),
    LoopName);

// Sounds that the game cuts off after a fixed time must be over by then.
struct SlotCase {
  const char* file;
  double max_seconds;
  const char* why;
};

TEST_F(AssetSounds, CutOffSoundsFitTheirSlots) {
  std::vector<SlotCase> cases = {
      // a held arrow steps every third frame, 54 ms at the quickest, and
      // each step restarts the sound on its own channel
      {"Pong/move.wav", 0.054, "paddle step repeat"},
      {"Pong/border.wav", 0.054, "paddle step repeat"},
      // the in-game menus free their sounds 200 ms after a choice
      {"menu/Select.wav", 0.2, "menu closes"},
      {"CharSelect/csexit.wav", 0.2, "menu closes"},
      // the point remark has 3 s before the score is read out
      {"announcer/score1.wav", 3.0, "score follows"},
      {"announcer/score2.wav", 3.0, "score follows"},
      {"announcer/score3.wav", 3.0, "score follows"},
      {"announcer/score4.wav", 3.0, "score follows"},
      // "score", then each number, 500 ms apart, each cutting off the last
      {"announcer/scores.wav", 0.5, "next announcer word"},
  };
  std::vector<std::string> numbers;
  for (int i = 0; i <= 40; ++i) numbers.push_back("announcer/" + std::to_string(i) + ".wav");
  for (const auto& f : numbers) cases.push_back({f.c_str(), 0.5, "next announcer word"});

  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " (" + c.why + ")");
    const Pcm pcm = Load(c.file);
    EXPECT_GT(pcm.Frames(), 0u);
    EXPECT_LE(pcm.Seconds(), c.max_seconds);
  }
}

// The player steers by the rolling ball. Even at the far end of the table,
// where it plays at 20 % volume, it must stand above the crowd murmur, the
// chant at its loudest and the match music at the default music volume.
TEST_F(AssetSounds, BallStaysTheClearestSoundOfAMatch) {
  const double far_ball = Load("Pong/Rolling.wav").RmsDb() + ToDb(0.2);
  struct Rival {
    const char* file;
    double gain;
    double margin_db;
  };
  const Rival rivals[] = {
      {"Crowd/loop.wav", 1.0, 6.0},    // plays at full volume all match long
      {"Crowd/chant.wav", 1.0, 0.0},   // full volume only after a long rally
      {"Music/InGame.wav", 0.5, 3.0},  // default music volume is half
  };
  for (const auto& r : rivals) {
    SCOPED_TRACE(r.file);
    const double level = Load(r.file).RmsDb() + ToDb(r.gain);
    EXPECT_GE(far_ball - level, r.margin_db) << "ball " << far_ball << " dB, rival " << level << " dB";
  }
}

TEST(AssetSize, WholeSetStaysUnderTwentyFiveMegabytes) {
  std::uintmax_t total = 0;
  for (const auto& entry : fs::recursive_directory_iterator(kAssets)) {
    if (entry.is_regular_file()) total += entry.file_size();
  }
  EXPECT_GT(total, 0u);
  EXPECT_LT(total, 25u * 1000u * 1000u);
}

// ---------------------------------------------------------------------------
// Text files

bool IsValidUtf8(const std::string& s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    int extra = 0;
    uint32_t cp = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      extra = 1;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3;
      cp = c & 0x07;
    } else {
      return false;
    }
    if (i + extra >= s.size()) return false;
    for (int k = 1; k <= extra; ++k) {
      const auto cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    static const uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += extra + 1;
  }
  return true;
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

bool HasEdgeBlanks(const std::string& s) {
  return !s.empty() &&
         (std::isspace(static_cast<unsigned char>(s.front())) || std::isspace(static_cast<unsigned char>(s.back())));
}

// Every text file: UTF-8 without a byte-order mark (which would be read into
// the first line), LF line ends. The game rewrites Polish files after reading
// them as UTF-8, LF, without a line end after the last line; shipping them in
// exactly that form leaves an installation unchanged by playing.
void CheckTextFile(const fs::path& p, const std::string& bytes) {
  SCOPED_TRACE(p.string());
  ASSERT_FALSE(bytes.empty());
  EXPECT_TRUE(IsValidUtf8(bytes));
  EXPECT_NE(bytes.compare(0, 3, "\xEF\xBB\xBF"), 0) << "byte-order mark";
  EXPECT_EQ(bytes.find('\r'), std::string::npos);
  if (p.parent_path().filename() == "pl" || p.stem() == "pl") {
    EXPECT_NE(bytes.back(), '\n');
  }
}

bool HasPolishLetter(const std::string& s) {
  static const char* const kLetters[] = {"ą", "ć", "ę", "ł", "ń", "ó", "ś", "ź", "ż",
                                         "Ą", "Ć", "Ę", "Ł", "Ń", "Ó", "Ś", "Ź", "Ż"};
  for (const char* l : kLetters) {
    if (s.find(l) != std::string::npos) return true;
  }
  return false;
}

struct LangCase {
  const char* code;
  const char* welcome;  // the welcome line the game speaks for this language
  bool polish;
};

class AssetLanguage : public ::testing::TestWithParam<LangCase> {};

TEST_P(AssetLanguage, HasTwentyUsableLines) {
  const LangCase& c = GetParam();
  const fs::path p = kAssets / "lang" / (std::string(c.code) + ".lng");
  const std::string bytes = ReadBytes(p);
  CheckTextFile(p, bytes);
  const auto lines = SplitLines(bytes);
  ASSERT_EQ(lines.size(), 20u);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE("line " + std::to_string(i + 1));
    EXPECT_FALSE(lines[i].empty());
    EXPECT_FALSE(HasEdgeBlanks(lines[i]));
  }
  // the score line is line 18, ": ", a number, so line 18 brings no colon
  EXPECT_NE(lines[17].back(), ':');
  // lines 7 and 12 have every "10" turned into "3" when read
  EXPECT_EQ(lines[6].find("10"), std::string::npos);
  EXPECT_EQ(lines[11].find("10"), std::string::npos);
  EXPECT_EQ(lines[19], c.welcome);
  if (c.polish) {
    EXPECT_TRUE(HasPolishLetter(bytes));
  }
}

INSTANTIATE_TEST_SUITE_P(Data, AssetLanguage,
                         ::testing::Values(LangCase{"en", "Welcome to Korvel!", false},
                                           LangCase{"pl", "Witaj w Korvel!", true}),
                         [](const ::testing::TestParamInfo<LangCase>& p) { return std::string(p.param.code); });

struct MenuCase {
  const char* lang;
  const char* menu;
  std::vector<const char*> items;  // a word each item must hold, in order
};

class AssetMenu : public ::testing::TestWithParam<MenuCase> {};

TEST_P(AssetMenu, HasTitleAndItemsInOrder) {
  const MenuCase& c = GetParam();
  const fs::path p = kAssets / "Menu" / c.lang / (std::string(c.menu) + ".mnu");
  const std::string bytes = ReadBytes(p);
  CheckTextFile(p, bytes);
  const auto lines = SplitLines(bytes);
  ASSERT_EQ(lines.size(), c.items.size() + 1) << "title and items";
  std::vector<char> initials;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE("line " + std::to_string(i + 1) + ": " + lines[i]);
    // blank lines are dropped by the menu and would shift the positions;
    // items are used exactly as read
    EXPECT_FALSE(lines[i].empty());
    EXPECT_FALSE(HasEdgeBlanks(lines[i]));
    if (i == 0) continue;
    EXPECT_NE(lines[i].find(c.items[i - 1]), std::string::npos);
    // each item can be reached with its own letter key
    const auto first = static_cast<unsigned char>(lines[i][0]);
    EXPECT_TRUE(std::isalnum(first) && first < 0x80);
    initials.push_back(static_cast<char>(std::tolower(first)));
  }
  std::sort(initials.begin(), initials.end());
  EXPECT_EQ(std::adjacent_find(initials.begin(), initials.end()), initials.end()) << "two items share a letter";
  if (std::string(c.lang) == "pl") {
    EXPECT_TRUE(HasPolishLetter(bytes));
  }
}

INSTANTIATE_TEST_SUITE_P(Data, AssetMenu,
                         ::testing::Values(MenuCase{"en", "main", {"Host", "Join", "Quit"}},
                                           MenuCase{"en", "connect", {"address", "Port", "Connect", "Back"}},
                                           MenuCase{"en", "feedback", {"bug", "suggestion", "Back"}},
                                           MenuCase{"pl", "main", {"Utwórz", "Dołącz", "Wyjdź"}},
                                           MenuCase{"pl", "connect", {"Adres", "port", "Połącz", "Wróć"}},
                                           MenuCase{"pl", "feedback", {"błąd", "sugesti", "Powrót"}}),
                         [](const ::testing::TestParamInfo<MenuCase>& p) {
                           return std::string(p.param.lang) + "_" + p.param.menu;
                         });

}  // namespace
