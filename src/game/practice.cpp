/*
 * Follows the player's run of returns in practice and explains each miss in words. A stroke that
 * meets no ball is noted with the ball's position; when the point is lost, that note becomes the
 * reason. Without a note the reason waits briefly, because a late stroke may still arrive:
 * practice_no_ball then answers "too late", otherwise practice_frame says that there was no
 * stroke. A return or the end of a point clears the note, so it cannot explain a later ball.
 */
#include "game/practice.h"

#include <cmath>

#include "audio/catalogue.h"
#include "audio/sound_mgr.h"
#include "files/settings.h"
#include "game/ball.h"
#include "game/crowd.h"
#include "game/random.h"
#include "game/state.h"
#include "platform/media.h"
#include "speech/speech.h"

namespace korvel {

PracticeState PRACTICE;

void reset_practice_state() { PRACTICE = PracticeState{}; }

namespace {

// A return is struck while the ball is nearer than this (ShootBall's reach along the table).
constexpr double kReachY = 6.0;
// A stroke this soon after the ball passed was meant for it.
constexpr uint32_t kLateStrokeMs = 400;

// Never 0, so a miss by a fraction is still spoken as one step: 0.3 gives 1, 2.4 gives 2.
int steps_of(double distance) { return std::max(1, static_cast<int>(std::lround(std::fabs(distance)))); }

// "kroki" after 2 to 4 (but not 12 to 14), "krok" after 1, "kroków" otherwise.
const char* steps_word(int n) {
  // 22 gives "kroki", 12 and 25 give "kroków". In English everything but 1 takes "steps".
  const int tens = n % 100, ones = n % 10;
  if (n == 1) return tr(" krok", " step");
  if (ones >= 2 && ones <= 4 && (tens < 12 || tens > 14)) return tr(" kroki", " steps");
  return tr(" kroków", " steps");
}

void forget_stroke() {
  PRACTICE.struck = false;
  PRACTICE.stroke_y = 0;
  PRACTICE.stroke_dx = 0;
}

}  // namespace

bool practice_active() { return PRACTICE.active; }

// During practice the best run so far; outside it the value held in last_best.
int practice_best_run() { return PRACTICE.active ? PRACTICE.best : PRACTICE.last_best; }

// The checks go from time to place: a stroke made too early is reported as such, even if the
// paddle also stood wrong. The sideways distance counts only when the ball was within reach along
// the table.
MissReason practice_miss_reason(bool struck, double stroke_y, double stroke_dx, bool late) {
  if (!struck) return {late ? MissKind::TooLate : MissKind::NoStroke, 0};
  // With the ball at 8.4 the excess is 2.4, rounded up to 3 steps. At exactly 6.0 the excess is 0,
  // raised to 1.
  if (stroke_y >= kReachY) return {MissKind::TooEarly, std::max(1, static_cast<int>(std::ceil(stroke_y - kReachY)))};
  // The ball passed to the right of the paddle: the paddle stood too far left.
  if (stroke_dx > 0) return {MissKind::TooFarLeft, steps_of(stroke_dx)};
  return {MissKind::TooFarRight, steps_of(stroke_dx)};
}

std::string practice_miss_text(const MissReason& r) {
  const std::string n = std::to_string(r.steps);
  switch (r.kind) {
    case MissKind::NoStroke: return tr("Nie było uderzenia.", "You did not strike.");
    case MissKind::TooEarly:
      return tr("Za wcześnie: piłka była jeszcze ", "Too early: the ball was still ") + n + steps_word(r.steps) +
             tr(" dalej.", " away.");
    case MissKind::TooLate: return tr("Za późno.", "Too late.");
    case MissKind::TooFarLeft:
      return tr("Za daleko w lewo: piłka minęła Cię ", "Too far left: the ball passed ") + n + steps_word(r.steps) +
             tr(" w prawo.", " to your right.");
    case MissKind::TooFarRight:
      return tr("Za daleko w prawo: piłka minęła Cię ", "Too far right: the ball passed ") + n + steps_word(r.steps) +
             tr(" w lewo.", " to your left.");
  }
  return {};
}

// The best is raised with each return, not at the end of the run, so a spoken summary is right in
// the middle of a run. The stroke note goes too: an earlier miss on this ball no longer matters.
void practice_returned() {
  if (!PRACTICE.active) return;
  PRACTICE.run += 1;
  PRACTICE.best = std::max(PRACTICE.best, PRACTICE.run);
  forget_stroke();
}

void practice_no_ball() {
  if (!PRACTICE.active) return;
  play_centred(kPracticeMissSound);
  // The ball has already passed and its reason is still open, so this stroke was late. Clearing
  // the flag first keeps practice_frame from giving a second reason.
  if (PRACTICE.reason_pending) {
    PRACTICE.reason_pending = false;
    Speak(practice_miss_text(practice_miss_reason(false, 0, 0, true)));
    return;
  }
  const Ball& b = g_match.ball;
  // Only a ball coming toward the player is noted. Several misses on one ball overwrite each
  // other, so the last one is explained.
  if (b.going == 1) {
    PRACTICE.struck = true;
    PRACTICE.stroke_y = b.y;
    PRACTICE.stroke_dx = b.x - g_match.Me.x;
  }
}

void practice_point(bool lost) {
  g_match.ball.going = 0;
  StopSound(SFX_Ballsound);
  CrowdControl("reset");
  play_centred(SFX_Goal[static_cast<std::size_t>(rand_int(1, g_run.T.Config_GoalSounds))]);
  if (lost) {
    CrowdControl("epicfail");
    if (PRACTICE.struck) {
      Speak(practice_miss_text(practice_miss_reason(true, PRACTICE.stroke_y, PRACTICE.stroke_dx, false)));
    } else {
      // No reason is spoken yet; the next stroke or the deadline decides between "too late" and no
      // stroke at all.
      PRACTICE.reason_pending = true;
      PRACTICE.reason_due = media::get().ticks() + kLateStrokeMs;
    }
    PRACTICE.run = 0;
  } else {
    // The computer missed: the player's run goes on.
    CrowdControl("cheer");
    Speak(practice_computer_missed_line());
  }
  // Has to come after the reason above was built from the noted stroke.
  forget_stroke();
  // The computer serves every ball, after its own wait; nothing is counted.
  g_match.Me.score = 0;
  // With both scores at 0, records_note_serve also restarts the match figures at the next serve.
  g_match.Oponent.score = 0;
  g_match.ServeActive = 0;
  g_match.ServeTurnUsed = 0;
  // Zero makes bot_serve draw a new delay for the next ball.
  g_match.BotServeCooldown = 0;
}

void practice_frame() {
  if (!PRACTICE.active || !PRACTICE.reason_pending) return;
  // The signed difference stays right when the tick counter wraps: a deadline of 100 seen from
  // 4294967200 gives -196, so it is still ahead.
  if (static_cast<int32_t>(media::get().ticks() - PRACTICE.reason_due) < 0) return;
  PRACTICE.reason_pending = false;
  Speak(practice_miss_text(practice_miss_reason(false, 0, 0, false)));
}

std::string practice_runs_line() {
  return tr("Odbicia z rzędu: ", "Returns in a row: ") + std::to_string(PRACTICE.run) +
         tr(". Najlepsza seria: ", ". Best run: ") + std::to_string(PRACTICE.best) + ".";
}

std::string practice_intro_line() {
  return tr("Trening. Komputer serwuje każdą piłkę. H podaje klawisze, Escape kończy trening.",
            "Practice. The computer serves every ball. H lists the keys, Escape leaves practice.");
}

std::string practice_computer_missed_line() { return tr("Komputer nie odbił.", "The computer missed."); }

std::vector<std::string> practice_menu_texts() {
  return {tr("Trening", "Practice"),
          tr("Poziom bota: ", "Bot difficulty: "),
          tr("Opuść trening", "Leave practice"),
          tr("Wybierz poziom komputera w treningu.", "Choose the computer's level in practice."),
          tr("Zakończ trening i wróć do menu głównego.", "End practice and go back to the main menu."),
          tr("Wróć do treningu.", "Go back to practice.")};
}

void practice_speak_runs() { Speak(practice_runs_line(), say::kScore); }

}  // namespace korvel
