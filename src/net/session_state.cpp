#include "net/session_state.h"

#include "io/input.h"
#include "net/transport.h"
#include "net/wire.h"
#include "platform/media.h"
#include "report/diag.h"

namespace korvel {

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
  net_log("send (farewell): ", wire::farewell());
}

bool close_session_connection(bool send_bye) {
  const bool had = SESS.OPID.has_value() || SESS.ConnectionHND.has_value();
  if (send_bye) _best_effort_bye(role_connection());
  close_conn(SESS.ConnectionHND);
  close_conn(SESS.OPID);
  clear_received();
  return had;
}

void arm_start_countdown(uint32_t ms) {
  cancel_start_countdown();
  try {
    int id = media::get().add_timer(ms, START_COUNTDOWN_EVENT);
    if (id != 0) SESS.CountdownTimer = id;
  } catch (const std::exception& e) {
    diag_absorbed("net: start countdown not armed", e.what());
  }
}

void cancel_start_countdown() {
  if (!SESS.CountdownTimer) return;
  try {
    media::get().remove_timer(*SESS.CountdownTimer);
  } catch (const std::exception& e) {
    diag_absorbed("net: start countdown not removed", e.what());
  }
  SESS.CountdownTimer.reset();
}

}  // namespace korvel
