/*
 * Lists the keys that suit the match being played and lets the player step through them in a menu
 * loop laid over the match. Session, host and practice state pick the wording; the network test
 * also picks the title and decides whether the match runs on behind the list. Outside a network
 * match the loop simply stands in for the match's frames, with the rolling sound silenced; in one,
 * it calls the frame's steps itself.
 */
#include "match/match_keys.h"

#include "audio/catalogue.h"
#include "audio/sound_mgr.h"
#include "files/settings.h"
#include "game/ball.h"
#include "game/paddle.h"
#include "game/practice.h"
#include "game/state.h"
#include "io/input.h"
#include "match/runner.h"
#include "menus/menu_engine.h"
#include "net/session_state.h"
#include "speech/speech.h"

namespace korvel {

// Built afresh on every call, so the lines suit the state at that moment. The host flag counts
// only together with an active session: AmServer left set without one still gives the lines for a
// match against the computer.
std::vector<std::string> match_key_lines() {
  const bool net = _net_active();
  const bool host = net && SESS.AmServer;
  const bool practice = practice_active();
  std::vector<std::string> lines{
      tr("Strzałka w lewo lub J: krok w lewo; przytrzymana powtarza.", "Left or J: a step left; held, it repeats."),
      tr("Strzałka w prawo lub L: krok w prawo; przytrzymana powtarza.", "Right or L: a step right; held, it repeats."),
      tr("Strzałka w górę, Ctrl lub lewy przycisk myszy: uderzenie, serw lub odbicie.",
         "Up, Ctrl or the left mouse button: strike, to serve or return."),
      tr("Ruch myszy w bok: rakietka idzie za nią.", "Moving the mouse sideways: the paddle follows it."),
      practice ? tr("S: odbicia z rzędu i najlepsza seria.", "S: speak the returns in a row and the best run.")
               : tr("S: podaj wynik.", "S: speak the score."),
      tr("F3: podaj ustawienia meczu.", "F3: speak the match settings."),
  };
  // The order decides: practice wins over the network cases, and the line for a match against the
  // computer is what remains when neither applies.
  if (practice)
    lines.push_back(tr("F1: poziom komputera i wyjście z treningu.", "F1: the computer's level and leaving practice."));
  else if (host)
    lines.push_back(tr("F1: sterowanie rozgrywką.", "F1: the match control menu."));
  else if (net)
    lines.push_back(tr("F1: tylko host zarządza rozgrywką.", "F1: only the host controls the match."));
  else
    lines.push_back(tr("F1: menu meczu, podczas Twojego serwu lub między meczami.",
                       "F1: the match menu, on your serve or between matches."));
  // A guest alone gets the refusal; for the host, practice and a match against the computer the
  // test is false, and they share the second line.
  if (net && !host)
    lines.push_back(tr("P: pauzę włącza tylko host.", "P: only the host pauses the match."));
  else
    lines.push_back(tr("P: pauza lub wznowienie.", "P: pause or resume."));
  if (net) lines.push_back(tr("F2: napisz wiadomość na czacie.", "F2: write a chat message."));
  lines.push_back(tr("Nawias kwadratowy: przełącz historię zdarzeń i czatu.",
                     "[ or ]: switch between the event and chat histories."));
  lines.push_back(tr("Przecinek i kropka: poprzedni i następny wpis historii; z Shiftem pierwszy i ostatni.",
                     "Comma and Full stop: the previous and next history entry; with Shift, the first and last."));
  lines.push_back(tr("Page Up i Page Down: głośność muzyki.", "Page Up and Page Down: the music volume."));
  lines.push_back(tr("Home i End: głośność ogólna.", "Home and End: the master volume."));
  lines.push_back(tr("H: ta lista klawiszy.", "H: this list of keys."));
  lines.push_back(practice
                      ? tr("Escape: koniec treningu.", "Escape: leave practice.")
                      : tr("Escape: wyjście z meczu do menu głównego.", "Escape: leave the match for the main menu."));
  return lines;
}

std::string match_keys_title() {
  return _net_active() ? tr("Klawisze meczu. Mecz toczy się dalej. Strzałki w górę i w dół czytają klawisze, "
                            "Escape wraca.",
                            "Match keys. The match goes on meanwhile. Up and Down read the keys, Escape goes back.")
                       : tr("Klawisze meczu. Mecz wstrzymany. Strzałki w górę i w dół czytają klawisze, Escape wraca.",
                            "Match keys. The match is paused. Up and Down read the keys, Escape goes back.");
}

void MatchKeysList() {
  const bool live = _net_active();
  // Noted before the sound stops and the menu runs, since the end of the list must know whether
  // there was a rolling ball to bring back.
  const bool rolling = g_match.ball.going > 0;
  if (!live) StopSound(SFX_Ballsound);
  const std::vector<std::string> lines = match_key_lines();
  MenuLoop m;
  m.sound_suffix = "Keys";
  m.title = match_keys_title();
  m.items = lines;
  m.escape_first = true;
  m.start = 0;  // before the first key: the first Down reads it
  m.help = [](const MenuLoop&) {
    return std::string(
        tr("To tylko opis klawisza; Escape wraca do meczu.", "This only tells a key; Escape goes back to the match."));
  };
  // run_menu keeps control until the list closes, so without these calls the peer's lines would
  // wait and the ball would stand still on this side alone. Received lines are handled before the
  // ball and server steps, so those two work on the latest state.
  if (live) {
    // The match goes on: every step of the frame but the keys, which are the list's.
    m.before_poll = [](MenuLoop&) {
      FRAME.HandleReceived();
      FRAME.HandleStrings();
      FRAME.HandleBall();
      FRAME.HandleServer();
      FRAME.HandleSpecials();
      FRAME.UpdateSounds();
    };
  }
  m.after_poll = [](MenuLoop& self) {
    // H again closes the list, like Escape; a session that ended closes it too.
    if (KeyboardPressed(media::key::H) || g_match.ExitToMenu) self.leave = true;
  };
  m.on_escape = [](MenuLoop&) { return MenuStep::Leave; };
  // Enter reads the key again.
  m.return_selects = [](MenuLoop&) { return false; };
  m.on_return = [](MenuLoop& self) {
    ReadMenu(self.items, self.pos);
    return MenuStep::EndPass;
  };
  run_menu(m);
  // All four must hold: a network match never had its sound stopped here, a ball at rest has none,
  // a paused match stays silent, and a ball no longer in play must not be heard rolling.
  if (!live && rolling && !g_match.paused && g_match.ball.going > 0) start_rolling_sound();
}

}  // namespace korvel
