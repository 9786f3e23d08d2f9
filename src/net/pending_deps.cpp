// TEMPORARY stand-ins until the game core and the menus are merged.
#include "net/pending_deps.h"
#include "net/netdiff.h"

#include "game/state.h"
#include "io/speech.h"
#include "net/session_state.h"

void _push_event(const std::string& msg, bool speak) {
  if (speak) Speak(msg);
}
void _push_chat(const std::string& msg, bool speak, bool, bool) {
  if (speak) Speak(msg);
}
void CrowdControl(const std::string&) {}
void VoiceControl(const std::string&, int) {}
int _match_length_points_for_mode(long long mode) { return mode == 1 ? 7 : mode == 3 ? 21 : 11; }
std::string _match_length_label(std::string_view, long long points, bool) { return std::to_string(points); }
std::string _net_difficulty_label(std::string_view, long long level) { return std::to_string(level); }
void _apply_match_length(long long points, bool, bool) {
  R.Config_PointsToWin = static_cast<int>(points);
  R.GameMode = points == 7 ? 1 : points == 21 ? 3 : 2;
}
void _announce_network_match_settings(bool, bool) {}
bool _has_match_winner(int a, int b, int target) {
  return (a >= target || b >= target) && (a - b >= 2 || b - a >= 2);
}
void _advance_serve_rotation() {}
void ShowScores() { M.GameActive = 0; }
void _stop_current_match(bool) { M.GameActive = 0; }
void _reset_scores(bool, bool) {}
void _pause_toggle(bool to_pause, bool) { M.paused = to_pause ? 1 : 0; }
bool _net_active() {
  if (M.VsBot) return false;
  return SESS.AmServer ? SESS.OPID.has_value() : SESS.ConnectionHND.has_value();
}
std::string InputRequester(const std::string&, const std::string&, const std::string& def) { return def; }
int rand_int(int lo, int) { return lo; }
void start_rolling_sound() {}
void play_at_opponent(const std::string&) {}
void play_centred(const std::string&) {}
std::string _score_line() { return std::to_string(M.Me.score) + " " + std::to_string(M.Oponent.score); }
std::optional<int> GameModeMenu() { return 2; }
void NetDifficultyMenu() {}
DialogState DLG;
