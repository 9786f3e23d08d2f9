// A player in front of the menus: a scratch asset root with the menu files a test writes, an open
// (simulated) mixer so that menu sounds can be heard, and keys typed on the simulated clock.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "files/files_fixture.h"
#include "files/settings.h"
#include "menus/menu_engine.h"
#include "menus/text_entry.h"

namespace korvel {

class MenuTest : public FilesTest {
 protected:
  uint32_t t_ = 50;  // when the next scripted key goes down

  void SetUp() override {
    FilesTest::SetUp();
    g_dialog.USE_WX_DIALOGS = false;
    std::string err;
    sim.mix_open(media::MixerFormat{44100, 0x8010, 2}, 1024, nullptr, err);
    for (const char* f : {"Sounds/menu/Open.wav", "Sounds/menu/Click.wav", "Sounds/menu/Select.wav"})
      root.write(f, "RIFF");
  }

  void menu_file(const std::string& lang, const std::string& name, const std::string& text) {
    root.write("Menu/" + lang + "/" + name + ".mnu", text);
  }

  // Taps keys one after another, `gap` ms apart (a menu pass is about 18 ms).
  void keys(std::initializer_list<media::Keycode> ks, uint32_t gap = 100) {
    for (media::Keycode k : ks) {
      sim.tap_at(t_, k, 10);
      t_ += gap;
    }
  }
  void keys(const std::vector<media::Keycode>& ks, uint32_t gap = 100) {
    for (media::Keycode k : ks) keys({k}, gap);
  }
  // Lets `ms` go by before the next key.
  void pause(uint32_t ms) { t_ += ms; }

  // How often a sound file whose path ends in `suffix` has been started.
  int plays_of(const std::string& suffix) const {
    return static_cast<int>(std::count_if(sim.plays.begin(), sim.plays.end(), [&](const auto& p) {
      return p.path.size() >= suffix.size() &&
             p.path.compare(p.path.size() - suffix.size(), suffix.size(), suffix) == 0;
    }));
  }

  std::vector<std::string> spoken_since(std::size_t from) const {
    std::vector<std::string> s = spoken();
    return std::vector<std::string>(s.begin() + static_cast<std::ptrdiff_t>(std::min(from, s.size())), s.end());
  }
};

}  // namespace korvel
