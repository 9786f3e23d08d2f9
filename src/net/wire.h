// The wire format between host and guest, in one place: each line is "_P_", a tag, its field and "$"
// (the transport adds the "$"). The tags below and the builders after them are all that writes a line;
// match/protocol.cpp reads them with one row per tag. Older builds are our peers: not one byte of a
// line may change.
#pragma once

#include <string>
#include <string_view>

namespace korvel::wire {

inline constexpr std::string_view kLineStart = "_P_";
inline constexpr char kLineEnd = '$';

// ---- the tags ----
// Several begin with another ("GM" with "G", "DRQ" with "D", "CMDRESETSCORE" ...): a reader tries
// the longer first.

// The connection's start.
inline constexpr std::string_view kHello = "HI";           // guest: its game version, the first line
inline constexpr std::string_view kSettings = "VARIFIED";  // host: the match mode (1-3), sent on accepting
inline constexpr std::string_view kNetDifficulty = "ND";   // host: its net difficulty level
inline constexpr std::string_view kGameMode = "GM";        // host: the match length changed (mode 1-3)
inline constexpr std::string_view kReady = "R";            // guest: ready for a match
inline constexpr std::string_view kMatchStart = "S";       // host: a match starts; 1 when the host serves
inline constexpr std::string_view kVoiceStart = "VG";      // host: the announcer's start, right after "S"

// The play. Either side sends these; numbers are whole, speeds in thousandths, directions 1 left,
// 2 right, 3 straight.
inline constexpr std::string_view kPaddle = "P";          // the sender's paddle
inline constexpr std::string_view kBallDirection = "BD";  // the stroke's direction
inline constexpr std::string_view kBallSpeed = "BS";      // the ball's speed
inline constexpr std::string_view kBallLateral = "BQ";    // its lateral speed
inline constexpr std::string_view kBallLaunch = "BE";     // the stroke is complete: the ball flies
inline constexpr std::string_view kPointWon = "G";        // the ball passed the sender: the reader's point

// The match's end, chat and the host's commands.
inline constexpr std::string_view kEndRequest = "DRQ";             // guest: its count shows a winner
inline constexpr std::string_view kEnd = "D";                      // host: the match is over
inline constexpr std::string_view kChat = "CHAT";                  // either: a chat message, no "$" in it
inline constexpr std::string_view kStartRequest = "CMDSTART";      // guest: asks the host to start
inline constexpr std::string_view kStop = "CMDSTOP";               // host: the match was stopped
inline constexpr std::string_view kPause = "CMDPAUSE";             // host: paused
inline constexpr std::string_view kResume = "CMDRESUME";           // host: resumed
inline constexpr std::string_view kResetScores = "CMDRESETSCORE";  // host: both scores back to 0
inline constexpr std::string_view kBye = "BYE";                    // either: the connection is closing

// ---- the builders: the line without its "$", for SendString ----

std::string line(std::string_view tag);
std::string line(std::string_view tag, long long number);
std::string line(std::string_view tag, std::string_view text);

inline std::string hello(std::string_view version) { return line(kHello, version); }
inline std::string settings(int mode) { return line(kSettings, mode); }
inline std::string net_difficulty(int level) { return line(kNetDifficulty, level); }
inline std::string game_mode(int mode) { return line(kGameMode, mode); }
inline std::string ready() { return line(kReady); }
inline std::string match_start(int host_serves) { return line(kMatchStart, host_serves); }
inline std::string voice_start() { return line(kVoiceStart); }
// A position travels cut to its whole part.
inline std::string paddle(double x) { return line(kPaddle, static_cast<long long>(x)); }
inline std::string ball_direction(int direction) { return line(kBallDirection, direction); }
// Speeds travel as whole thousandths, cut.
inline std::string ball_speed(double speed) { return line(kBallSpeed, static_cast<long long>(speed * 1000)); }
inline std::string ball_lateral(double speed2) { return line(kBallLateral, static_cast<long long>(speed2 * 1000)); }
inline std::string ball_launch() { return line(kBallLaunch); }
inline std::string point_won() { return line(kPointWon); }
inline std::string end_request() { return line(kEndRequest); }
inline std::string end() { return line(kEnd); }
inline std::string chat(std::string_view text) { return line(kChat, text); }
inline std::string start_request() { return line(kStartRequest); }
inline std::string stop() { return line(kStop); }
inline std::string pause() { return line(kPause); }
inline std::string resume() { return line(kResume); }
inline std::string reset_scores() { return line(kResetScores); }
inline std::string bye() { return line(kBye); }

// The farewell as it goes out in one attempt, terminator included.
std::string_view farewell();

}  // namespace korvel::wire
