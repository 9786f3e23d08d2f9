#include "match/game_menus.h"

#include <string>
#include <vector>

#include "files/settings.h"
#include "game/bot.h"
#include "game/history.h"
#include "game/rules.h"
#include "io/input.h"
#include "match/runner.h"
#include "menus/menu_engine.h"
#include "platform/media.h"

namespace korvel {

namespace {

std::vector<std::string> length_labels(bool include_word) {
  std::vector<std::string> out;
  for (int points : MATCH_LENGTH_POINTS) out.push_back(_match_length_label(CFG.config_Language, points, include_word));
  return out;
}

// Presses made while the menu changes stage must not act in the new stage; everything else that arrived
// meanwhile (a released volume key, the window closing) still takes effect.
void drop_pending_presses() {
  media::Media& m = media::get();
  media::Event ev;
  while (m.poll_event(ev)) {
    if (ev.type != media::EventType::KeyDown) dispatch_event(ev);
  }
}

}  // namespace

void BotMenu() {
  const bool pl = lang_is_pl();
  std::vector<std::string> stage1 = length_labels(false);
  stage1.push_back(pl ? "Powrót" : "Go Back");
  std::vector<std::string> stage2;
  for (std::size_t i = 0; i < 5; ++i) stage2.push_back(pl ? BOT_DIFFICULTY_NAMES_PL[i] : BOT_DIFFICULTY_NAMES_EN[i]);
  stage2.push_back(pl ? "Powrót" : "Go Back");

  int stage = 1;
  bool swallow_next_arrow = false;
  bool speak_title_next_pass = false;
  bool start_match = false;

  MenuLoop m;
  m.sound_suffix = "2";
  m.title = pl ? "Tryb meczu" : "Match Mode";
  m.items = stage1;
  m.return_pause_ms = 300;
  m.after_poll = [&](MenuLoop& self) {
    if (!speak_title_next_pass) return;
    self.speak_title();
    speak_title_next_pass = false;
  };
  // The first arrow after the stage change is swallowed: the player is still hearing the new title.
  m.swallow_arrow = [&](MenuLoop&) {
    if (!swallow_next_arrow) return false;
    swallow_next_arrow = false;
    return true;
  };
  m.on_jump_key = [&](MenuLoop&) { swallow_next_arrow = false; };
  m.on_return = [&](MenuLoop& self) {
    if (stage == 1) {
      if (self.pos < 1 || self.pos > 3) return MenuStep::Leave;
      const int points = MATCH_LENGTH_POINTS[static_cast<std::size_t>(self.pos - 1)];
      _apply_match_length(points, false, false);
      stage = 2;
      self.pos = 1;
      self.title = pl ? "Poziom trudności" : "Difficulty";
      self.items = stage2;
      drop_pending_presses();
      _wait_for_keys_release({media::key::Return});
      ResetInputEdges({media::key::Return, media::key::Up, media::key::Down});
      swallow_next_arrow = true;
      speak_title_next_pass = true;
      _push_event(std::string(pl ? "Tryb meczu: " : "Match mode: ") + _match_length_label(CFG.config_Language, points));
      return MenuStep::EndPass;
    }
    if (self.pos >= 1 && self.pos <= 5) {
      set_bot_difficulty(self.pos);
      const std::size_t i = static_cast<std::size_t>(self.pos - 1);
      _push_event(pl ? std::string("Poziom bota: ") + BOT_DIFFICULTY_NAMES_PL[i]
                     : std::string("Bot difficulty: ") + BOT_DIFFICULTY_NAMES_EN[i]);
      start_match = true;
    }
    return MenuStep::Leave;
  };
  run_menu(m);
  // The menu's sounds are freed by now; the match returns here when it is left, and so to the main menu.
  if (start_match) StartVsBotGame();
}

std::optional<int> GameModeMenu() {
  const bool pl = lang_is_pl();
  std::optional<int> mode;
  MenuLoop m;
  m.sound_suffix = "GM";
  m.title = pl ? "Wybierz tryb meczu" : "Select match mode";
  m.items = length_labels(true);
  m.items.push_back(pl ? "Powrót" : "Back");
  m.return_pause_ms = 300;
  m.on_return = [&](MenuLoop& self) {
    if (self.pos >= 1 && self.pos <= 3) mode = self.pos;
    return MenuStep::Leave;
  };
  run_menu(m);
  return mode;
}

}  // namespace korvel
