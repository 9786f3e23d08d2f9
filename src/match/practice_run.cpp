/*
 * Runs a practice session as one blocking call, from borrowing the computer's level to giving it
 * back, and offers the menu that changes that level or ends the session. Both work on PRACTICE,
 * which holds the session's level and best run.
 */
#include "match/practice_run.h"

#include "audio/music.h"
#include "audio/sound_mgr.h"
#include "files/settings.h"
#include "game/bot.h"
#include "game/crowd.h"
#include "game/match_records.h"
#include "game/practice.h"
#include "game/rules.h"
#include "game/state.h"
#include "io/input.h"
#include "match/runner.h"
#include "menus/menu_engine.h"
#include "speech/speech.h"

namespace korvel {

void StartPractice() {
  // Wipes everything from an earlier session, last_best included, so that value lasts only until
  // practice starts again.
  PRACTICE = PracticeState{};
  PRACTICE.active = true;
  // The level of the matches is the player's; practice lends it out and gives it back.
  PRACTICE.level_before = g_run.BotDifficulty;
  set_bot_difficulty(PRACTICE.level);
  SND.load(kPracticeMissSound, kPracticeMissFile);
  g_match.VsBot = 1;
  ChangeMusicTrack("InGame", 1);
  CrowdControl("start");
  _reset_game_positions(true);
  g_match.GameActive = 1;
  g_match.ServeActive = 0;  // the computer serves every ball
  g_match.ServeTurnUsed = 0;
  g_match.BotServeCooldown = 0;
  Speak(practice_intro_line(), say::kFirstServe);
  // Returns once the session is over; the lines below then undo the setup. The level given back is
  // level_before, whatever PracticeMenu chose meanwhile.
  GameLoop();
  records_note_practice_run(PRACTICE.best);
  PRACTICE.last_best = PRACTICE.best;
  PRACTICE.active = false;
  set_bot_difficulty(PRACTICE.level_before);
  SND.free(kPracticeMissSound);
  ResetInputEdges({media::key::Escape, media::key::Return});
}

void PracticeMenu() {
  const std::vector<std::string> texts = practice_menu_texts();
  MenuLoop m;
  m.sound_suffix = "F1P";
  m.title = texts[0];
  m.items = {texts[1] + bot_difficulty_label(CFG.config_Language, PRACTICE.level) + tr(" (zmień)", " (change)"),
             texts[2], tr("Powrót", "Back")};
  m.return_pause_ms = 200;
  m.help = [texts](const MenuLoop& self) {
    // Positions count from 1 and their help texts start at index 3: position 1 reads texts[3],
    // position 3 reads texts[5]. Position 0 has no help.
    return self.pos >= 1 && self.pos <= 3 ? texts[static_cast<std::size_t>(self.pos + 2)] : std::string();
  };
  m.on_return = [](MenuLoop& self) {
    if (self.pos == 1) {
      std::vector<std::string> entries;
      for (int l = 1; l <= 5; ++l) entries.push_back(bot_difficulty_label(CFG.config_Language, l));
      entries.push_back(tr("Powrót", "Back"));
      auto choice =
          _inline_choice_menu(tr("Wybierz poziom bota", "Select bot difficulty"), entries, PRACTICE.level - 1);
      // Choices count from 0, levels from 1: choice 2 is level 3. "Back" is choice 5 and, like no
      // choice, leaves the level alone.
      if (choice && *choice >= 0 && *choice <= 4) {
        PRACTICE.level = *choice + 1;
        set_bot_difficulty(PRACTICE.level);
        Speak(std::string(tr("Poziom bota: ", "Bot difficulty: ")) +
              bot_difficulty_label(CFG.config_Language, PRACTICE.level));
        _confirm("ok");
      }
    } else if (self.pos == 2) {
      ClearGame(0);
      _confirm("warn");
    }
    // Each item closes the menu, "Back" by matching neither branch; the level in the first label
    // is read again at the next opening.
    return MenuStep::Leave;
  };
  run_menu(m);
}

}  // namespace korvel
