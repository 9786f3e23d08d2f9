// TEMPORARY: declarations of what the game core and the menus provide, until their work is merged.
#pragma once

#include <optional>
#include <string>
#include <string_view>

void _push_event(const std::string& msg, bool speak = true);
void _push_chat(const std::string& msg, bool speak = true, bool play_incoming = false, bool play_sent = false);

void CrowdControl(const std::string& action);
void VoiceControl(const std::string& action, int t);

int _match_length_points_for_mode(long long mode);
std::string _match_length_label(std::string_view lang, long long points, bool include_word = false);
std::string _net_difficulty_label(std::string_view lang, long long level);
void _apply_match_length(long long points, bool announce = true, bool broadcast = false);
void _announce_network_match_settings(bool speak = true, bool short_ = false);
bool _has_match_winner(int a, int b, int target);
void _advance_serve_rotation();
void ShowScores();
void _stop_current_match(bool local_only = false);
void _reset_scores(bool local_only = false, bool speak = true);
void _pause_toggle(bool to_pause, bool local_only = false);

bool _net_active();

std::string InputRequester(const std::string& title, const std::string& prompt, const std::string& def);

int rand_int(int lo, int hi);
void start_rolling_sound();
void play_at_opponent(const std::string& name);
void play_centred(const std::string& name);
std::string _score_line();

std::optional<int> GameModeMenu();

struct DialogState {
  bool USE_WX_DIALOGS = true;
  bool ChatGUIAvailable = true;
};
extern DialogState DLG;
