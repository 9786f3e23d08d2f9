#include "match/session.h"

#include <cctype>
#include <optional>
#include <string>

#include "audio/music.h"
#include "files/lang.h"
#include "files/settings.h"
#include "game/crowd.h"
#include "game/numbers.h"
#include "game/rules.h"
#include "game/state.h"
#include "io/input.h"
#include "speech/speech.h"
#include "match/game_menus.h"
#include "menus/text_entry.h"
#include "game/history.h"
#include "match/joining.h"
#include "match/netdiff.h"
#include "match/protocol.h"
#include "match/runner.h"
#include "net/session_state.h"
#include "net/socket.h"
#include "net/transport.h"
#include "platform/media.h"
#include "report/diag.h"

namespace korvel {

std::string HOST_BIND_ADDRESS;

namespace {

media::Media& md() { return media::get(); }

// For the music: a failure of sound is absorbed where it happens.
template <typename F>
void quietly(F&& f) {
  try {
    f();
  } catch (const std::exception&) {
  }
}

void music(const std::string& track) {
  quietly([&] { ChangeMusicTrack(track, 1); });
}

// A port we can listen on or connect to, from what was typed or given on the command line.
std::optional<uint16_t> usable_port(long long value) {
  if (value < 1 || value > 65535) return std::nullopt;
  return static_cast<uint16_t>(value);
}

bool automatic() { return R.AUTO.mode.has_value(); }

// Asks for the port to host on; an answer that is not a whole number keeps the current one.
void ask_port() {
  if (R.AUTO.mode == "host" && R.AUTO.port) {
    if (auto n = parse_whole_number(*R.AUTO.port); n && *n >= INT32_MIN && *n <= INT32_MAX)
      CFG.port = static_cast<int>(*n);
    return;
  }
  std::string answer = InputRequester(
      "Port", tr("Podaj numer portu do hostowania gry", "Enter port number to host the game on"), std::to_string(CFG.port));
  if (auto n = parse_whole_number(answer); n && *n >= INT32_MIN && *n <= INT32_MAX) CFG.port = static_cast<int>(*n);
}

// The listener could not be opened: told like a failed connection, then back to the main menu.
void report_listen_failure(const std::string& why) {
  _diag("host: cannot listen on port " + std::to_string(CFG.port) + ": " + why);
  auto_log("host: listen failed: " + why);
  _push_event(std::string(tr("Błąd: nie można nasłuchiwać na porcie ", "Error: cannot listen on port ")) +
              std::to_string(CFG.port));
  CustomSleep(1000);
}

// The wait for one guest. True with the guest's connection stored in OPID; false when the player
// pressed Escape.
bool wait_for_guest(netsock::Socket& listener) {
  uint32_t last_log = 0;
  bool logged = false;
  for (;;) {
    WaitWindowEvent(1);
    ExamineKeyboard();
    const uint32_t now = md().ticks();
    if (!logged || now - last_log >= 5000) {
      _diag("host: waiting for client...");
      last_log = now;
      logged = true;
    }
    if (KeyboardPressed(SDLK_ESCAPE)) return false;
    // Up to 10 ms for a guest, with the window served meanwhile.
    if (netsock::wait_readable(listener, 0) != 1) {
      WaitWindowEvent(10);
      continue;
    }
    netsock::Socket guest = netsock::accept_one(listener);
    if (!guest.valid()) continue;  // gone before we took it: keep waiting
    netsock::set_blocking(guest, true);
    SESS.OPID = guest;
    return true;
  }
}

}  // namespace

void CreateServer() {
  SESS.AmServer = 1;
  _close_network(false);
  music("connection");
  speak_quietly(L_Text[2]);

  ask_port();

  int mode;
  if (automatic()) {
    mode = std::clamp(R.AUTO.gamemode, 1, 3);
  } else {
    std::optional<int> chosen = GameModeMenu();
    if (!chosen) return;
    mode = std::clamp(*chosen, 1, 3);
  }
  R.GameMode = mode;
  _apply_match_length(_match_length_points_for_mode(mode), false, false);
  if (!automatic()) NetDifficultyMenu();
  // The host plays with the ball of the level it sends and announces, whatever was in force before.
  set_net_difficulty(R.NetDifficulty);

  speak_quietly(L_Text[3]);
  _push_event(std::string(tr("Nasłuchiwanie na porcie ", "Listening on port ")) + std::to_string(CFG.port), false);

  std::optional<uint16_t> port = usable_port(CFG.port);
  std::string error = "port out of range";
  const char* bind_to = HOST_BIND_ADDRESS.empty() ? nullptr : HOST_BIND_ADDRESS.c_str();
  netsock::Socket listener = port ? netsock::listen_tcp(*port, error, bind_to) : netsock::Socket{};
  if (!listener.valid()) {
    report_listen_failure(error);
    return;
  }
  speak_quietly(L_Text[4]);
  auto_log("host: listening on port " + std::to_string(*port));

  const bool joined = wait_for_guest(listener);
  netsock::close(listener);
  _diag("host: listener socket closed post-accept/cancel");
  if (!joined) {
    music("");
    ResetInputEdges({SDLK_ESCAPE});
    auto_log("host: cancelled");
    return;
  }

  speak_quietly(L_Text[6], say::kConnecting);
  _push_event(tr("Połączono z klientem", "Client connected"), true, say::kConnecting);
  SendString("_P_VARIFIED" + std::to_string(R.GameMode));
  SendString("_P_ND" + std::to_string(R.NetDifficulty));
  _diag("host: client accepted, handshake sent");
  auto_log("host: client accepted, handshake sent");

  CustomSleep(2000);
  if (SESS.OPID) SendString("_P_ND" + std::to_string(R.NetDifficulty));

  music("InGame");
  CrowdControl("start");
  speak_quietly(L_Text[7], say::kCountdown);
  _reset_game_positions(false);

  M.ReadyToStart = 1;
  M.GameStartTimer = md().ticks();
  arm_start_countdown(kStartCountdownMs);

  GameLoop();
  ResetInputEdges({SDLK_ESCAPE, SDLK_RETURN});
}

bool take_host_settings(const std::string& text) {
  static constexpr std::string_view kVerified = "_P_VARIFIED";
  static constexpr std::string_view kLevel = "_P_ND";
  std::size_t at = text.find(kVerified);
  if (at == std::string::npos) return false;
  std::size_t digit = at + kVerified.size();
  int mode = 2;
  if (digit < text.size() && std::isdigit(static_cast<unsigned char>(text[digit])))
    mode = std::clamp(text[digit] - '0', 1, 3);
  R.GameMode = mode;
  _apply_match_length(_match_length_points_for_mode(mode), false, false);
  if (std::size_t nd = text.find(kLevel); nd != std::string::npos) {
    std::size_t d = nd + kLevel.size();
    if (d < text.size() && std::isdigit(static_cast<unsigned char>(text[d]))) set_net_difficulty(text[d] - '0');
  }
  return true;
}

namespace {

// Gives up the guest's wait: farewell, connection closed and forgotten.
void abandon_connection() {
  music("");
  _best_effort_bye(SESS.ConnectionHND);
  if (SESS.ConnectionHND) {
    netsock::shutdown_both(*SESS.ConnectionHND);
    netsock::close(*SESS.ConnectionHND);
    SESS.ConnectionHND.reset();
  }
  clear_received();
}

}  // namespace

std::string connecting_text(const std::string& address) {
  return std::string(tr("Łączenie z ", "Connecting to ")) + address + "\u2026";
}

namespace {

void report_join_failure(const std::string& why) {
  _diag("client: connection failed: " + why);
  auto_log("client: connection failed: " + why);
  speak_quietly(L_Text[10], say::kConnectionEnd);
  _push_event(tr("Błąd połączenia", "Connection failed"), true, say::kConnectionEnd);
  CustomSleep(1000);
}

// The connection attempt, with the window served between its steps. The established connection, or
// none when the attempt failed or the player pressed Escape (then `cancelled` is set).
netsock::Socket reach_host(const std::string& host, uint16_t port, bool& cancelled, std::string& error) {
  cancelled = false;
  JoinAttempt attempt;
  // Whatever ends the wait (the window's close included), nothing half-open is left behind.
  struct Cleanup {
    JoinAttempt& a;
    ~Cleanup() { join_cancel(a); }
  } cleanup{attempt};
  join_begin(attempt, host, port, md().ticks());
  for (;;) {
    netsock::Socket conn;
    const JoinStep step = join_poll(attempt, md().ticks(), conn);
    if (step == JoinStep::Connected) return conn;
    if (step == JoinStep::Failed) {
      error = attempt.error;
      return {};
    }
    // Still under way (the address was said as the attempt began): the player may give up at any moment.
    WaitWindowEvent(1);
    ExamineKeyboard();
    if (KeyboardPressed(SDLK_ESCAPE)) {
      cancelled = true;
      return {};
    }
    WaitWindowEvent(10);
  }
}

}  // namespace

JoinResult ConnectToServer() {
  SESS.AmServer = 0;
  music("connection");

  std::string host = CFG.ip;
  long long port_value = CFG.port;
  if (R.AUTO.mode == "client" && R.AUTO.ip && R.AUTO.port) {
    host = *R.AUTO.ip;
    port_value = parse_whole_number(*R.AUTO.port).value_or(0);
  }
  const std::string port_text = (R.AUTO.mode == "client" && R.AUTO.ip && R.AUTO.port) ? *R.AUTO.port
                                                                                       : std::to_string(port_value);
  speak_quietly(L_Text[8] + " " + host + " " + L_Text[9] + " " + port_text, say::kConnecting);

  std::optional<uint16_t> port = usable_port(port_value);
  if (!port) {
    report_join_failure("port out of range");
    return JoinResult::Failed;
  }
  std::string error;
  bool cancelled = false;
  netsock::Socket conn = reach_host(host, *port, cancelled, error);
  if (cancelled) {
    music("");
    _wait_for_keys_release({SDLK_ESCAPE});
    ResetInputEdges({SDLK_ESCAPE});
    auto_log("client: cancelled while connecting");
    return JoinResult::Cancelled;
  }
  if (!conn.valid()) {
    report_join_failure(error);
    return JoinResult::Failed;
  }

  SESS.ConnectionHND = conn;
  _push_event(tr("Połączono z serwerem", "Connected to server"), true, say::kConnecting);
  SendString("_P_HI" + R.Version);
  speak_quietly(L_Text[11], say::kConnecting);
  auto_log("client: connected, greeting sent");

  // The time limit stays on the connection for the rest of the session.
  netsock::set_recv_timeout(conn, 10);
  netsock::set_send_timeout(conn, 10);

  const uint32_t started = md().ticks();
  for (;;) {
    WaitWindowEvent(1);
    ExamineKeyboard();
    if (KeyboardPressed(SDLK_ESCAPE) || KeyboardReleased(SDLK_ESCAPE)) {
      abandon_connection();
      _wait_for_keys_release({SDLK_ESCAPE});
      ResetInputEdges({SDLK_ESCAPE});
      auto_log("client: cancelled while waiting for the host");
      return JoinResult::Played;
    }
    // Up to 10 ms for the host's settings, with the window served meanwhile.
    char buf[kReadChunk];
    std::size_t got = 0;
    const bool arrived = netsock::wait_readable(conn, 0) == 1 &&
                         netsock::recv_some(conn, buf, sizeof buf, got) == netsock::Recv::Data;
    if (arrived && take_host_settings(decode_chunk(std::string_view(buf, got)))) {
      SendString("_P_R");
      auto_log("client: settings received");
      break;
    }
    if (!arrived) WaitWindowEvent(10);
    if (automatic() && md().ticks() - started >= kAutoSettingsWaitMs) {
      auto_log("client: no settings from the host, playing on");
      break;
    }
  }

  CustomSleep(2000);
  _reset_game_positions(true);
  SendString("_P_R");

  music("InGame");
  CrowdControl("start");
  speak_quietly(L_Text[12], say::kCountdown);

  GameLoop();
  ResetInputEdges({SDLK_ESCAPE, SDLK_RETURN});
  return JoinResult::Played;
}

}  // namespace korvel
