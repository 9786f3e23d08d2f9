// Practice: a match against the computer with no score and no end, in which the computer serves every
// ball and the player hears, after each ball missed, why it was missed. Nothing of it reaches a match's
// rules, its scores or the network: the ball's code asks here only while practice runs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace korvel {

// Lives for the run; a practice session starts it afresh. Reset by reset_practice_state.
struct PracticeState {
  bool active = false;
  int level = 1;         // the computer's level in practice; Easy to begin with
  int run = 0;           // returns in a row
  int best = 0;          // the best run of this session
  int last_best = 0;     // the best run of the latest session, kept after it ends
  int level_before = 2;  // the match level, given back when practice ends
  // The ball coming at the player: the latest stroke tried at it.
  bool struck = false;
  double stroke_y = 0;   // how far the ball still was
  double stroke_dx = 0;  // where it was across, from the paddle (positive: to the right)
  // A ball that passed with no stroke tried: told a moment later, so that a stroke just after it is
  // heard as too late.
  bool reason_pending = false;
  uint32_t reason_due = 0;
};
extern PracticeState PRACTICE;
void reset_practice_state();

inline constexpr const char* kPracticeMissSound = "SFX_Practice_Miss";
inline constexpr const char* kPracticeMissFile = "Sounds/Pong/miss.wav";

bool practice_active();
// The best run of returns of the practice session running, or else of the latest one (0 before any).
int practice_best_run();

// Why a ball was missed, from the latest stroke tried at it; `late` when the stroke came only after the
// ball had passed. N is in paddle steps.
enum class MissKind { NoStroke, TooEarly, TooLate, TooFarLeft, TooFarRight };
struct MissReason {
  MissKind kind;
  int steps;
};
MissReason practice_miss_reason(bool struck, double stroke_y, double stroke_dx, bool late);
std::string practice_miss_text(const MissReason& r);

// From the ball's code, in practice only.
void practice_returned();        // a stroke that returned the ball
void practice_no_ball();         // a stroke that found no ball: the soft miss sound, and noted for the reason
void practice_point(bool lost);  // the ball passed a paddle: instead of a point
void practice_frame();           // every frame: a miss whose reason is due is told

// S in practice: the returns in a row and the best run.
void practice_speak_runs();
std::string practice_runs_line();

// The other lines of practice: at its start, when the computer misses, and its F1 menu.
std::string practice_intro_line();
std::string practice_computer_missed_line();
std::vector<std::string> practice_menu_texts();  // title, level label, "Leave practice", the items' help

}  // namespace korvel
