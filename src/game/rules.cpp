/*
 * Turns lengths and levels into modes, points and names, and carries out what changes a match as a
 * whole: its length, the serve's turn, the verdict, stop, score reset and pause. It all works on
 * the shared g_match and g_run. The overloads that take text parse it and hand the number to the
 * numeric form, so both follow one set of rules. ShowScores needs the final scores still standing,
 * because it ends in stop_match, which zeroes them.
 */
#include "game/rules.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "audio/catalogue.h"
#include "audio/sound_mgr.h"
#include "files/lang.h"
#include "files/settings.h"
#include "game/ball.h"
#include "game/crowd.h"
#include "game/history.h"
#include "game/match_records.h"
#include "game/numbers.h"
#include "game/paddle.h"
#include "game/state.h"
#include "io/input.h"
#include "net/session_state.h"
#include "net/transport.h"
#include "net/wire.h"
#include "speech/speech.h"

namespace korvel {

namespace {

// Exactly two letters count: "PL" is Polish, "pl-PL" falls to English. The casts are needed
// because std::tolower is undefined for a negative char.
bool is_pl(std::string_view lang) {
  return lang.size() == 2 && std::tolower(static_cast<unsigned char>(lang[0])) == 'p' &&
         std::tolower(static_cast<unsigned char>(lang[1])) == 'l';
}

// The level's name from a table of five; outside 1..5 the name of level 2.
std::string level_name(const std::array<const char*, 5>& names, long long level) {
  if (level < 1 || level > 5) level = 2;
  return names[static_cast<std::size_t>(level - 1)];
}

}  // namespace

// Clamped while still a long long, so a huge value such as 5000000000 gives 3 instead of being cut
// down to an int first.
int _sanitize_match_mode(long long value) { return static_cast<int>(std::clamp<long long>(value, 1, 3)); }

// No value and unreadable text give 2, but a readable number is clamped: "abc" gives 2, "9" gives
// 3.
int _sanitize_match_mode(std::optional<std::string_view> value) {
  if (!value) return 2;
  auto n = parse_whole_number(*value);
  return n ? _sanitize_match_mode(*n) : 2;
}

// Not clamped, unlike _sanitize_match_mode: mode 4 gives the standard 11 points, not the 21 of
// mode 3.
int _match_length_points_for_mode(long long mode) {
  if (mode >= 1 && mode <= 3) return MATCH_LENGTH_POINTS[static_cast<std::size_t>(mode - 1)];
  return 11;
}

int _match_length_points_for_mode(std::string_view mode) {
  auto n = parse_whole_number(mode);
  return n ? _match_length_points_for_mode(*n) : 11;
}

// The index plus one is the mode: 21 stands at index 2 and gives 3, while 15 is not in the table
// and gives 2.
int _match_mode_for_points(long long points) {
  for (std::size_t i = 0; i < MATCH_LENGTH_POINTS.size(); ++i)
    if (MATCH_LENGTH_POINTS[i] == points) return static_cast<int>(i) + 1;
  return 2;
}

int _match_mode_for_points(std::string_view points) {
  auto n = parse_whole_number(points);
  return n ? _match_mode_for_points(*n) : 2;
}

// The number shown is the one passed in, even when the name had to fall back: 15 points read
// "Standard (15)".
std::string _match_length_label(std::string_view lang, long long points, bool include_word) {
  const bool pl = is_pl(lang);
  const auto& names = pl ? MATCH_LENGTH_NAMES_PL : MATCH_LENGTH_NAMES_EN;
  int mode = 2;
  for (std::size_t i = 0; i < MATCH_LENGTH_POINTS.size(); ++i)
    if (MATCH_LENGTH_POINTS[i] == points) mode = static_cast<int>(i) + 1;
  std::string out = names[static_cast<std::size_t>(mode - 1)];
  if (include_word) out += pl ? " mecz" : " match";
  out += " (" + std::to_string(points) + ")";
  return out;
}

std::string _net_difficulty_label(std::string_view lang, long long level) {
  return level_name(is_pl(lang) ? NET_DIFFICULTY_NAMES_PL : NET_DIFFICULTY_NAMES_EN, level);
}

// Only unreadable text becomes 2 here; a number out of range, such as "9", goes on as it is and
// level_name settles it.
std::string _net_difficulty_label(std::string_view lang, std::string_view level) {
  return _net_difficulty_label(lang, parse_whole_number(level).value_or(2));
}

std::string bot_difficulty_label(std::string_view lang, long long level) {
  return level_name(is_pl(lang) ? BOT_DIFFICULTY_NAMES_PL : BOT_DIFFICULTY_NAMES_EN, level);
}

void _apply_match_length(long long points, bool announce, bool broadcast) {
  // Settled before anything is stored, so that points and mode agree: 15 becomes 11, and the mode
  // is then 2.
  if (points != 7 && points != 11 && points != 21) points = 11;
  g_run.Config_PointsToWin = static_cast<int>(points);
  g_run.GameMode = _match_mode_for_points(points);
  // Only the host of an active session sends, and it sends the mode, not the points; on a guest
  // `broadcast` has no effect.
  if (broadcast && _net_active() && SESS.AmServer) SendString(wire::game_mode(g_run.GameMode));
  if (announce) {
    std::string text =
        std::string(tr("Długość meczu: ", "Match length: ")) + _match_length_label(CFG.config_Language, points);
    Speak(text);
    // Recorded without being said, since Speak has just said the same text.
    _push_event(text, false);
  }
}

void _apply_match_length(std::string_view points, bool announce, bool broadcast) {
  _apply_match_length(parse_whole_number(points).value_or(11), announce, broadcast);
}

std::string network_match_settings_text(bool short_) {
  const std::string length = _match_length_label(CFG.config_Language, g_run.Config_PointsToWin);
  if (short_) return std::string(tr("Długość: ", "Match length: ")) + length;
  return std::string(tr("Ustawienia hosta: trudność ", "Host settings: difficulty ")) +
         _net_difficulty_label(CFG.config_Language, g_run.NetDifficulty) + tr(", długość ", ", length ") + length;
}

void _announce_network_match_settings(bool speak, bool short_) {
  if (!_net_active()) return;
  const std::string text = network_match_settings_text(short_);
  if (speak) Speak(text, say::kMatchSettings);
  _push_event(text, false);
}

void _announce_local_match_settings() {
  // In a network session the host's settings hold, not the computer's level, so the call is passed
  // on.
  if (_net_active()) {
    _announce_network_match_settings(true);
    return;
  }
  std::string text = std::string(tr("Tryb bot: trudność ", "Bot mode: difficulty ")) +
                     bot_difficulty_label(CFG.config_Language, g_run.BotDifficulty) + tr(", długość ", ", length ") +
                     _match_length_label(CFG.config_Language, g_run.Config_PointsToWin);
  Speak(text);
  _push_event(text, false);
}

void _announce_current_server() { Speak(L_Text[g_match.ServeActive == 1 ? 15 : 14], say::kServe); }

std::string score_line() {
  return L_Text[18] + ": " + std::to_string(g_match.Me.score) + " " + L_Text[19] + " " +
         std::to_string(g_match.Oponent.score);
}

void _speak_score() { Speak(score_line(), say::kScore); }

// One side must have reached the target and the lead must be two or more. With a target of 11,
// 11:9 wins, 11:10 plays on and 12:10 wins. It does not tell which side won.
bool _has_match_winner(int a, int b, int target) {
  if (a < target && b < target) return false;
  return std::abs(a - b) >= 2;
}

// Counts a serve as used and hands the serve over after every second one: ServeTurnUsed goes 0, 1,
// then 2, which switches ServeActive and starts again from 0. Call it after the point has been
// added to the score, because the check for a decided match reads the scores.
void _advance_serve_rotation() {
  g_match.ServeTurnUsed += 1;
  if (g_match.ServeTurnUsed >= 2) {
    g_match.ServeActive = g_match.ServeActive == 1 ? 0 : 1;
    g_match.ServeTurnUsed = 0;
  }
  // The point that decided the match is followed by the verdict, not by a serve that never comes.
  if (g_match.GameActive && _has_match_winner(g_match.Me.score, g_match.Oponent.score, g_run.Config_PointsToWin))
    return;
  _announce_current_server();
}

// Tells the verdict, then the score, and ends the match. Level scores get no verdict, but the
// score line, the records and the stop still follow.
void ShowScores() {
  if (g_match.Me.score < g_match.Oponent.score) {
    PlaySound(SFX_Lost);
    Speak(L_Text[16], say::kVerdict);
    CrowdControl("lost");
    VoiceControl("theywin", 0);
  } else if (g_match.Me.score > g_match.Oponent.score) {
    PlaySound(SFX_Won);
    Speak(L_Text[17], say::kVerdict);
    CrowdControl("won");
    VoiceControl("youwin", 0);
  }
  // The score line and the records come before stop_match, which sets both scores to 0.
  CustomSleep(1000);
  Speak(score_line(), say::kFinalScore);
  records_at_match_end();
  // What comes next is said, not a stop the player never made; the history keeps both lines.
  _push_event(g_match.VsBot ? tr("Koniec meczu – użyj F1, aby rozpocząć ponownie lub zmienić ustawienia",
                                 "Match ended – press F1 to restart or adjust settings")
                            : tr("Koniec meczu", "Match ended"),
              true);
  // Local only: no stop message goes out from here.
  stop_match(true, false);
}

void _stop_current_match(bool local_only) { stop_match(local_only, true); }

// Puts the table back to rest, with no serve due and both scores at 0. VsBot stays, so what kind
// of match it was can still be asked afterwards.
void stop_match(bool local_only, bool speak_stop) {
  StopSound(SFX_Ballsound);
  _reset_game_positions(false);
  g_match.GameActive = 0;
  g_match.ServeActive = 0;
  g_match.ServeTurnUsed = 0;
  speech_forget(topic_bit(SpeechTopic::Serve));  // no serve follows
  _push_event(tr("Zatrzymano rozgrywkę", "Match stopped"), speak_stop);
  if (!local_only) SendString(wire::stop());
  // Silent and local whatever the arguments were: the other side gets the stop message alone, with
  // no score reset after it.
  _reset_scores(true, false);
}

// Touches the two scores and nothing else. The ball, the serve's turn and GameActive stay, so a
// match under way goes on from 0 : 0.
void _reset_scores(bool local_only, bool speak) {
  g_match.Me.score = 0;
  g_match.Oponent.score = 0;
  if (speak) _push_event(tr("Wyzerowano punktację", "Scores reset"), true);
  if (!local_only) SendString(wire::reset_scores());
}

// The message is spoken on both paths; `local_only` only keeps the change from being sent to the
// other side.
void _pause_toggle(bool to_pause, bool local_only) {
  g_match.paused = to_pause ? 1 : 0;
  const char* msg;
  if (to_pause) {
    StopSound(SFX_Ballsound);
    if (!local_only) SendString(wire::pause());
    msg = tr("Pauza", "Paused");
  } else {
    // A ball waiting for its serve (going 0) makes no rolling sound, so only one under way is
    // heard again.
    if (g_match.ball.going > 0) start_rolling_sound();
    if (!local_only) SendString(wire::resume());
    msg = tr("Wznowiono", "Resumed");
  }
  _push_event(msg, true);
}

}  // namespace korvel
