/*
 * Holds the network difficulty and the menu that picks it. The menu, the F1 control menu and the
 * guest's on_nd handler share one setter, so the stored level and the ball preset change together.
 */
#include "match/netdiff.h"

#include <algorithm>
#include <string>

#include "files/settings.h"
#include "game/history.h"
#include "game/rules.h"
#include "game/state.h"
#include "menus/menu_engine.h"

namespace korvel {

void set_net_difficulty(long long level) {
  // Clamped before narrowing, since on_nd passes a number from the peer: 9000000000 becomes 5
  // instead of a truncated value.
  g_run.NetDifficulty = static_cast<int>(std::clamp<long long>(level, 1, 5));
  apply_ball_preset(g_run.NetDifficulty);
}

void NetDifficultyMenu() {
  const std::string& lang = CFG.config_Language;
  MenuLoop m;
  m.sound_suffix = "ND";
  m.title = tr("Wybierz tryb trudności", "Select difficulty");
  for (int level = 1; level <= 5; ++level) m.items.push_back(_net_difficulty_label(lang, level));
  m.items.push_back(tr("Powrót", "Back"));
  // Always offered from "Normal", whatever level is in force.
  m.start = 2;
  m.return_pause_ms = 300;
  m.on_return = [&](MenuLoop& loop) {
    // "Back" is position 6 and leaves the level unchanged.
    if (loop.pos >= 1 && loop.pos <= 5) {
      set_net_difficulty(loop.pos);
      _push_event(std::string(tr("Trudność sieciowa: ", "Net difficulty: ")) + _net_difficulty_label(lang, loop.pos));
    }
    return MenuStep::Leave;
  };
  run_menu(m);
}

}  // namespace korvel
