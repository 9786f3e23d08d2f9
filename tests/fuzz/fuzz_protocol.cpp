// Any bytes from the peer, cut into chunks of any size, into a network session of either role in any
// phase of a match: the real connection reads them (a socket pair stands for the TCP connection) and the
// frames act on them, with the match state, the histories and the sounds they touch, on the simulated
// media. Nothing may crash or hang; the receive buffer and the histories stay within their bounds; the
// table holds finite numbers; and every line the game sends back is one well-formed line.

#include <sys/socket.h>
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/all_state.h"
#include "files/lang.h"
#include "files/settings.h"
#include "files/text.h"
#include "fuzz_support.h"
#include "game/ball.h"
#include "game/history.h"
#include "game/state.h"
#include "game/table_sounds.h"
#include "io/input.h"
#include "match/protocol.h"
#include "match/runner.h"
#include "net/session_state.h"
#include "net/socket.h"
#include "net/transport.h"
#include "platform/media_sim.h"
#include "report/diag.h"

using namespace korvel;

namespace {

// Above this the simulated pauses of so many points would make one input take seconds.
constexpr std::size_t kMaxInput = 768;

// What the game sent, as the peer reads it: whole lines "_P_...$", each with one "$" at its end.
void check_sent(int peer, std::string& pending) {
  char buf[4096];
  for (;;) {
    const ssize_t n = ::recv(peer, buf, sizeof buf, MSG_DONTWAIT);
    if (n <= 0) break;
    pending.append(buf, static_cast<std::size_t>(n));
  }
  std::size_t end;
  while ((end = pending.find('$')) != std::string::npos) {
    const std::string_view line(pending.data(), end);
    if (line.substr(0, 3) != "_P_" || !is_valid_utf8(line)) __builtin_trap();
    pending.erase(0, end + 1);
  }
}

void check_state() {
  if (SESS.NTW_String.size() > kMaxLineBytes + kReadChunk) __builtin_trap();
  if (HIST.EventBuffer.size() > kHistoryLimit || HIST.ChatBuffer.size() > kHistoryLimit) __builtin_trap();
  const Ball& b = g_match.ball;
  if (!std::isfinite(b.x) || !std::isfinite(b.y) || !std::isfinite(b.speed) || !std::isfinite(b.speed2))
    __builtin_trap();
  if (g_match.Me.score < 0 || g_match.Oponent.score < 0) __builtin_trap();
  // The peer never moves our paddle (a cleared session puts it away).
  if (!g_match.ExitToMenu && (g_match.Me.x < 1 || g_match.Me.x > Config_BoardWidth - 1)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const uint8_t flags = data[0];
  uint32_t cut = data[1] * 2654435761u + 1;  // the chunk sizes follow from the second byte
  std::string_view stream(reinterpret_cast<const char*>(data + 2), std::min(size - 2, kMaxInput));

  reset_all_state();
  media::SimMedia sim;
  fuzz_bring_up(sim);
  sim.delay(1000);
  CFG.config_Language = flags & 8 ? "pl" : "en";
  L_Text[14] = "Opponent serves";
  L_Text[15] = "You serve";
  L_Text[18] = "You";
  L_Text[19] = "Opponent";

  int fds[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) return 0;
  const netsock::Socket ours{fds[0]};
  SESS.AmServer = flags & 1;
  if (SESS.AmServer) {
    SESS.OPID = ours;
  } else {
    SESS.ConnectionHND = ours;
    netsock::set_send_timeout(ours, 10);
  }
  g_match.VsBot = 0;
  _reset_game_positions(true);
  g_match.GameActive = (flags >> 1) & 1;
  g_match.paused = (flags >> 2) & 1;
  g_match.ServeActive = (flags >> 4) & 1;
  g_match.ReadyToStart = (flags >> 5) & 1;

  // The frame's own steps, but for the player's: nobody presses keys here.
  FRAME = default_frame_steps();
  FRAME.HandleInput = [] {};
  FRAME.HandleSpecials = [] {};

  std::string sent;
  try {
    while (!stream.empty() && !g_match.ExitToMenu) {
      cut = cut * 1103515245u + 12345u;
      const std::size_t n = std::min<std::size_t>(stream.size(), 1 + (cut >> 16) % 96);
      if (::send(fds[1], stream.data(), n, MSG_NOSIGNAL) != static_cast<ssize_t>(n)) break;
      stream.remove_prefix(n);
      // One frame as the loop runs it, the player's keys aside.
      RunFrameSteps();
      WaitWindowEvent(1);
      CustomSleep(16);
      check_state();
      check_sent(fds[1], sent);
    }
  } catch (const ProgramExit&) {
    __builtin_trap();  // nothing the peer sends ends the program
  }
  if (g_match.ExitToMenu && (SESS.OPID || SESS.ConnectionHND)) __builtin_trap();  // a cleared session is closed

  FRAME = default_frame_steps();
  reset_all_state();  // closes our end if the session is still open
  ::close(fds[1]);
  set_exit_handler(nullptr);
  media::set(nullptr);
  return 0;
}
