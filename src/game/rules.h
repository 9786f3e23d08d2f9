// Match rules: lengths and their names, the winner rule, the serve rotation, the end of a match and the
// operations that change a match as a whole (stop, score reset, pause, start).
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace korvel {

inline constexpr std::array<int, 3> MATCH_LENGTH_POINTS{7, 11, 21};
inline constexpr std::array<const char*, 3> MATCH_LENGTH_NAMES_PL{"Krótki", "Standardowy", "Długi"};
inline constexpr std::array<const char*, 3> MATCH_LENGTH_NAMES_EN{"Short", "Standard", "Long"};

inline constexpr std::array<const char*, 5> NET_DIFFICULTY_NAMES_PL{"Łatwy", "Normalny", "Hardcore", "Szalony",
                                                                    "Niemożliwy"};
inline constexpr std::array<const char*, 5> NET_DIFFICULTY_NAMES_EN{"Easy", "Normal", "Hardcore", "Insane",
                                                                    "Impossible"};
inline constexpr std::array<const char*, 5> BOT_DIFFICULTY_NAMES_PL{"Łatwy", "Normalny", "Trudny", "Szalony",
                                                                    "Niemożliwy"};
inline constexpr std::array<const char*, 5> BOT_DIFFICULTY_NAMES_EN{"Easy", "Normal", "Hard", "Insane", "Impossible"};

// Any value to a match mode: what is not a whole number gives 2, the rest is clamped to 1..3.
int _sanitize_match_mode(std::optional<std::string_view> value);
int _sanitize_match_mode(long long value);

// Mode 1, 2, 3 to 7, 11, 21 points; anything else, a text that is no number included, to 11.
int _match_length_points_for_mode(long long mode);
int _match_length_points_for_mode(std::string_view mode);

// Points to their 1-based place in (7, 11, 21); anything else to 2.
int _match_mode_for_points(long long points);
int _match_mode_for_points(std::string_view points);

// "Standardowy (11)", "Long match (21)": the Polish names for the code "pl" (any case), else English.
std::string _match_length_label(std::string_view lang, long long points, bool include_word = false);

// The network level's name; a level that is no number counts as 2, one outside 1..5 names level 2.
std::string _net_difficulty_label(std::string_view lang, long long level);
std::string _net_difficulty_label(std::string_view lang, std::string_view level);
// The computer opponent's level name, by the same rules.
std::string bot_difficulty_label(std::string_view lang, long long level);

// Sets the match length (7, 11 or 21; anything else gives 11) and its mode.
void _apply_match_length(long long points, bool announce = true, bool broadcast = false);
void _apply_match_length(std::string_view points, bool announce = true, bool broadcast = false);

void _announce_network_match_settings(bool speak = true, bool short_ = false);
// What that says: the host's level and the length, or the length alone.
std::string network_match_settings_text(bool short_ = false);
void _announce_local_match_settings();
void _announce_current_server();
void _speak_score();

// The score line: language line 18, ": ", own score, line 19, the opponent's score.
std::string score_line();

bool _has_match_winner(int a, int b, int target);
void _advance_serve_rotation();
void ShowScores();
void _stop_current_match(bool local_only = false);
// The stop itself; `speak_stop` clear records "Match stopped" without saying it (after a verdict, which
// says what comes next instead).
void stop_match(bool local_only, bool speak_stop);
void _reset_scores(bool local_only = false, bool speak = true);
void _pause_toggle(bool to_pause, bool local_only = false);

}  // namespace korvel
