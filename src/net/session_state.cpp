#include "net/session_state.h"

#include "audio/sound_mgr.h"
#include "game/state.h"
#include "platform/media.h"

SessionState SESS;

void reset_session_state() { SESS = SessionState{}; }

// Placeholder until network play lands: no connection is ever opened yet, so there is nothing to close
// and nothing to report.
void _close_network(bool) {}

void ClearGame(int StillGoing) {
  _close_network(StillGoing == 1);

  M.ball = Ball{};
  M.Me = Player{};
  M.Oponent = Player{};

  M.ServeActive = 0;
  M.ServeTurnUsed = 0;
  M.GameActive = 0;
  M.VsBot = 0;
  M.ReadyToStart = 0;
  M.paused = 0;
  M.BotServeCooldown = 0;

  try {
    StopSound(-1);
  } catch (const std::exception&) {
  }
  // The chant is already silent; its state goes back so the next match's first serve starts it.
  M.Crowd_ChantVol = 10;
  M.crowd_going = 0;

  if (SESS.CountdownTimer) {
    try {
      media::get().remove_timer(*SESS.CountdownTimer);
    } catch (const std::exception&) {
    }
    SESS.CountdownTimer.reset();
  }

  M.ExitToMenu = true;
  M.EndWaitTick = 0;
}
