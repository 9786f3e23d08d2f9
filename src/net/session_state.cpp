#include "net/session_state.h"

#include "audio/sound_mgr.h"
#include "files/settings.h"
#include "game/state.h"
#include "io/input.h"
#include "net/history.h"
#include "net/transport.h"
#include "platform/media.h"

SessionState SESS;

namespace {

void close_conn(std::optional<netsock::Socket>& conn) {
  if (!conn) return;
  netsock::shutdown_both(*conn);
  netsock::close(*conn);
  conn.reset();
}

}  // namespace

void reset_session_state() {
  // Tests start afresh: nothing of an earlier session may stay open.
  close_conn(SESS.OPID);
  close_conn(SESS.ConnectionHND);
  SESS = SessionState{};
}

std::optional<netsock::Socket> role_connection() { return SESS.AmServer ? SESS.OPID : SESS.ConnectionHND; }

void _best_effort_bye(std::optional<netsock::Socket> conn) {
  if (!conn) return;
  // Whatever part of it the system takes at once is all that goes: the farewell never delays the player.
  // It follows whatever of the earlier lines is still unsent, never into the middle of one of them.
  send_farewell(*conn);
  net_log("send: _P_BYE$ (farewell)");
}

void _close_network(bool send_bye) {
  const bool had = SESS.OPID.has_value() || SESS.ConnectionHND.has_value();
  if (send_bye) _best_effort_bye(role_connection());
  close_conn(SESS.ConnectionHND);
  close_conn(SESS.OPID);
  if (had) {
    try {
      _push_event(tr("Rozłączono", "Disconnected"));
    } catch (const std::exception&) {
    }
  }
  clear_received();
}

void arm_start_countdown(uint32_t ms) {
  cancel_start_countdown();
  try {
    int id = media::get().add_timer(ms, START_COUNTDOWN_EVENT());
    if (id != 0) SESS.CountdownTimer = id;
  } catch (const std::exception&) {
  }
}

void cancel_start_countdown() {
  if (!SESS.CountdownTimer) return;
  try {
    media::get().remove_timer(*SESS.CountdownTimer);
  } catch (const std::exception&) {
  }
  SESS.CountdownTimer.reset();
}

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
  // Every sound already stopped; the chant's state goes back so the next match's first serve starts it.
  M.Crowd_ChantVol = 10;
  M.crowd_going = 0;

  cancel_start_countdown();

  M.ExitToMenu = true;
  M.EndWaitTick = 0;
}
