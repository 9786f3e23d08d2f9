// Any bytes as a menu file, shown by the real menu engine on the simulated media in English or Polish,
// and played with keys the input also chooses (arrows, letter and digit jumps, Escape, then Return).
// Nothing may crash or hang; the menu offers the file's non-blank lines after its title (plus the four
// appended entries in the main menu); the choice is one of the offered positions; and a file the Polish
// reading rewrote reads back to the same lines.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/all_state.h"
#include "files/assets.h"
#include "files/settings.h"
#include "files/text.h"
#include "fuzz_support.h"
#include "game/state.h"
#include "menus/menu_engine.h"
#include "platform/media_sim.h"
#include "report/diag.h"

using namespace korvel;

namespace fs = std::filesystem;

namespace {

const fs::path& root() {
  static const fs::path dir = [] {
    fs::path d = fs::temp_directory_path() / ("korvel-fuzz-menu-" + std::to_string(::getpid()));
    fs::create_directories(d / "Menu" / "en");
    fs::create_directories(d / "Menu" / "pl");
    return d;
  }();
  return dir;
}

constexpr media::Keycode kKeys[] = {media::key::Up,     media::key::Down,   media::key::A,
                                    media::key::H,      media::key::P,      media::key::Z,
                                    media::key::Digit0, media::key::Digit7, media::key::Escape};

// What a menu makes of a file's lines: the first is the title, and the later ones that hold more than
// blanks are the items.
std::pair<std::string, std::vector<std::string>> menu_of(const std::vector<std::string>& lines) {
  std::pair<std::string, std::vector<std::string>> m;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i == 0)
      m.first = lines[i];
    else if (lines[i].find_first_not_of(" \t\r\n\f\v") != std::string::npos)
      m.second.push_back(lines[i]);
  }
  return m;
}

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const bool polish = data[0] & 1;
  const bool main_menu = data[0] & 2;
  const std::size_t key_count = data[1] % 8;
  if (size < 2 + key_count) return 0;
  const uint8_t* keys = data + 2;
  const std::string_view content(reinterpret_cast<const char*>(data + 2 + key_count), size - 2 - key_count);

  reset_all_state();
  ROOT = root().string();
  const char* lang = polish ? "pl" : "en";
  const char* name = main_menu ? "main" : "connect";
  const fs::path file = root() / "Menu" / lang / (std::string(name) + ".mnu");
  std::ofstream(file, std::ios::binary | std::ios::trunc)
      .write(content.data(), static_cast<std::streamsize>(content.size()));

  media::SimMedia sim;
  fuzz_bring_up(sim);
  CFG.config_Language = lang;

  uint32_t t = 50;
  for (std::size_t i = 0; i < key_count; ++i, t += 60) sim.tap_at(t, kKeys[keys[i] % std::size(kKeys)]);
  sim.tap_at(t, media::key::Return);

  int chosen = -1;
  try {
    chosen = ShowMenu(name);
  } catch (const ProgramExit&) {
    __builtin_trap();  // a menu never ends the program
  }

  const auto menu = menu_of(decode_text_lines(content));
  if (MENU.Menu_Last_Orig != static_cast<int>(menu.second.size())) __builtin_trap();
  if (MENU.Menu_Last_Total != MENU.Menu_Last_Orig + (main_menu ? 4 : 0)) __builtin_trap();
  if (MENU.Menu_Last_Total > 0 && (chosen < 1 || chosen > MENU.Menu_Last_Total)) __builtin_trap();
  if (MENU.Menu_Last_Total == 0 && chosen != 0 && chosen != 1) __builtin_trap();
  if (polish) {
    const std::string rewritten = read_file(file);
    if (!is_valid_utf8(rewritten) || menu_of(decode_text_lines(rewritten)) != menu) __builtin_trap();
  }

  set_exit_handler(nullptr);
  media::set(nullptr);
  return 0;
}
