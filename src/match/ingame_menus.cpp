/*
 * Builds the menus a player opens during a match and starts new matches from them. Labels and
 * actions are collected in pairs in a ControlMenu according to the state of g_match, then
 * run_control_menu shows them and runs the action of the chosen entry. Actions that need a value
 * open a second chooser, apply the result, and announce or send it. A choice closes the menu, so
 * the labels are built anew from the current state at the next opening.
 */
#include "match/ingame_menus.h"

#include <functional>
#include <string>
#include <vector>

#include "files/lang.h"
#include "files/settings.h"
#include "game/bot.h"
#include "game/crowd.h"
#include "game/history.h"
#include "game/rules.h"
#include "game/state.h"
#include "match/learn_sounds.h"
#include "match/netdiff.h"
#include "match/protocol.h"
#include "match/runner.h"
#include "menus/menu_engine.h"
#include "net/session_state.h"
#include "net/transport.h"
#include "net/wire.h"
#include "speech/speech.h"

namespace korvel {

namespace {

const std::string& lang() { return CFG.config_Language; }

// A control menu: its labels and, in parallel, what each does. Built once when it opens.
struct ControlMenu {
  // An entry has the same position in labels and in actions, so both grow together through add. An
  // empty function marks an entry that just closes the menu.
  std::vector<std::string> labels;
  std::vector<std::function<void()>> actions;
  void add(std::string label, std::function<void()> action) {
    labels.push_back(std::move(label));
    actions.push_back(std::move(action));
  }
};

// The first part brings its own colon and space: "Match length: " with "Standard (11)" gives
// "Match length: Standard (11) (change)".
std::string change(const std::string& what, const std::string& value) {
  return what + value + tr(" (zmień)", " (change)");
}

std::string pause_label() { return g_match.paused ? tr("Wznów", "Resume") : tr("Pauza", "Pause"); }

// At 0:0 there is nothing to reset, so the reset entry is left out until either side has a point.
bool scores_shown() { return g_match.GameActive && (g_match.Me.score != 0 || g_match.Oponent.score != 0); }

// The match length chooser: the three lengths and "Back", from the length in force (the middle one
// when it is none of the three). The chosen points, or nothing.
std::optional<int> choose_length() {
  std::vector<std::string> entries;
  int start = 1;
  for (std::size_t i = 0; i < MATCH_LENGTH_POINTS.size(); ++i) {
    entries.push_back(_match_length_label(lang(), MATCH_LENGTH_POINTS[i]));
    // The chooser counts from 0: with 21 points in force, the third length, it opens at 2.
    if (MATCH_LENGTH_POINTS[i] == g_run.Config_PointsToWin) start = static_cast<int>(i);
  }
  entries.push_back(tr("Powrót", "Back"));
  auto choice = _inline_choice_menu(tr("Wybierz długość meczu", "Select match length"), entries, start);
  // "Back" sits one past the last length, so index 3 gives nothing, just as a chooser left without
  // a choice does.
  if (!choice || *choice < 0 || *choice >= static_cast<int>(MATCH_LENGTH_POINTS.size())) return std::nullopt;
  return MATCH_LENGTH_POINTS[static_cast<std::size_t>(*choice)];
}

// A level chooser over five names and "Back", from the level in force. The chosen level, or nothing.
std::optional<int> choose_level(const std::string& title, std::string (*name)(std::string_view, long long),
                                int current) {
  std::vector<std::string> entries;
  for (int l = 1; l <= 5; ++l) entries.push_back(name(lang(), l));
  entries.push_back(tr("Powrót", "Back"));
  // Levels run from 1 to 5 but the chooser counts from 0: level 3 opens at index 2, index 4 comes
  // back as level 5, and index 5 is "Back".
  auto choice = _inline_choice_menu(title, entries, current - 1);
  if (!choice || *choice < 0 || *choice > 4) return std::nullopt;
  return *choice + 1;
}

void run_control_menu(const std::string& suffix, ControlMenu& menu) {
  MenuLoop m;
  m.sound_suffix = suffix;
  m.title = tr("Sterowanie rozgrywką", "Match control");
  m.items = menu.labels;
  m.start = 1;
  m.return_pause_ms = 200;
  m.on_return = [&menu](MenuLoop& loop) {
    // Positions count from 1. A position of 0 would wrap to a huge unsigned index, fail the size
    // test and merely close the menu. The second test keeps the empty function of "Back" from
    // being called, which would throw.
    const auto i = static_cast<std::size_t>(loop.pos - 1);
    if (i < menu.actions.size() && menu.actions[i]) menu.actions[i]();
    return MenuStep::Leave;
  };
  run_menu(m);
}

}  // namespace

void InGameControlMenu() {
  ControlMenu menu;
  if (!g_match.GameActive) {
    menu.add(tr("Rozpocznij nowy mecz", "Start new match"), [] {
      _start_match_request();
      _confirm("ok");
    });
  } else {
    menu.add(pause_label(), [] {
      _pause_toggle(!g_match.paused);
      _confirm("ok");
    });
    menu.add(tr("Zatrzymaj", "Stop"), [] {
      _stop_current_match();
      _confirm("warn");
    });
    if (scores_shown()) {
      menu.add(tr("Reset punktacji", "Reset scores"), [] {
        host_reset_scores();
        _confirm("ok");
      });
    }
  }
  menu.add(
      change(tr("Trudność sieciowa: ", "Net difficulty: "), _net_difficulty_label(lang(), g_run.NetDifficulty)), [] {
        auto level = choose_level(tr("Wybierz trudność sieciową", "Select net difficulty"), _net_difficulty_label,
                                  g_run.NetDifficulty);
        if (!level) return;
        set_net_difficulty(*level);
        _push_event(std::string(tr("Trudność sieciowa: ", "Net difficulty: ")) + _net_difficulty_label(lang(), *level));
        // Built from g_run, not from *level, so it must follow set_net_difficulty for the other
        // player to get the new level.
        SendString(wire::net_difficulty(g_run.NetDifficulty));
        _confirm("ok");
      });
  menu.add(change(tr("Długość meczu: ", "Match length: "), _match_length_label(lang(), g_run.Config_PointsToWin)), [] {
    auto points = choose_length();
    if (!points) return;
    _apply_match_length(*points, true, true);
    _announce_network_match_settings(true, true);
    _confirm("ok");
  });
  menu.add(tr("Powrót", "Back"), nullptr);
  run_control_menu("F1", menu);
}

void InGameBotMenu() {
  ControlMenu menu;
  if (g_match.GameActive) {
    menu.add(pause_label(), [] {
      _pause_toggle(!g_match.paused, true);
      _confirm("ok");
    });
    menu.add(tr("Zatrzymaj", "Stop"), [] {
      _stop_current_match(true);
      _confirm("warn");
    });
  }
  // Offered during a match too, unlike in the network menu: choosing it wipes the running match
  // and begins again.
  menu.add(tr("Rozpocznij nowy mecz", "Start new match"), [] {
    _start_vsbot_match();
    _confirm("ok");
  });
  if (scores_shown()) {
    menu.add(tr("Reset punktacji", "Reset scores"), [] {
      _reset_scores(true);
      _confirm("ok");
    });
  }
  menu.add(change(tr("Trudność bota: ", "Bot difficulty: "), bot_difficulty_label(lang(), g_run.BotDifficulty)), [] {
    auto level =
        choose_level(tr("Wybierz poziom bota", "Select bot difficulty"), bot_difficulty_label, g_run.BotDifficulty);
    if (!level) return;
    set_bot_difficulty(*level);
    _push_event(std::string(tr("Poziom bota: ", "Bot difficulty: ")) + bot_difficulty_label(lang(), *level));
    _confirm("ok");
  });
  menu.add(change(tr("Długość meczu: ", "Match length: "), _match_length_label(lang(), g_run.Config_PointsToWin)), [] {
    auto points = choose_length();
    if (!points) return;
    _apply_match_length(*points, true, false);
    _announce_local_match_settings();
    _confirm("ok");
  });
  menu.add(tr("Powrót do menu głównego", "Return to main menu"), [] {
    ClearGame(0);
    _confirm("warn");
  });
  // Runs inside this menu's Return handler, so the sound menu opens on top of this one, which
  // closes once it returns.
  menu.add(tr("Poznaj dźwięki", "Learn the sounds"), LearnSoundsInMatch);
  menu.add(tr("Powrót", "Back"), nullptr);
  run_control_menu("F1B", menu);
}

// The host's start of a network match (match/protocol.cpp, server_start_match) differs on purpose: it
// draws the first server, tells the guest and announces the match settings; here the player always serves.
void _start_vsbot_match() {
  wipe_match_for_start();
  _reset_game_positions(true);
  // The flags are set after the wipe and the reset, so that neither can undo them.
  g_match.GameActive = 1;
  g_match.ServeActive = 1;
  g_match.ServeTurnUsed = 0;
  g_match.BotServeCooldown = 0;  // every match starts with no serve wait running
  Speak(L_Text[15], say::kFirstServe);
  VoiceControl("gamestart", 0);
}

void _start_match_request() {
  if (g_match.VsBot) return;
  if (SESS.AmServer) {
    server_start_match();
    return;
  }
  // The guest changes no match state here: it only asks, and hears the start voice without waiting
  // for the host's reply.
  SendString(wire::start_request());
  _push_event(tr("Żądanie startu", "Requested start"), true);
  VoiceControl("gamestart", 0);
}

}  // namespace korvel
