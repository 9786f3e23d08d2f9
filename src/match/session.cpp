#include "match/session.h"

#include <cctype>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "audio/music.h"
#include "files/lang.h"
#include "files/settings.h"
#include "game/crowd.h"
#include "game/history.h"
#include "game/numbers.h"
#include "game/rules.h"
#include "game/state.h"
#include "io/input.h"
#include "match/game_menus.h"
#include "match/joining.h"
#include "match/lan_host.h"
#include "match/netdiff.h"
#include "match/protocol.h"
#include "match/runner.h"
#include "menus/text_entry.h"
#include "net/port_forward.h"
#include "net/session_state.h"
#include "net/socket.h"
#include "net/transport.h"
#include "net/wire.h"
#include "platform/media.h"
#include "platform/os.h"
#include "report/diag.h"
#include "speech/speech.h"

namespace korvel {

std::string HOST_BIND_ADDRESS;

HostingState HOSTING;

void reset_hosting_state() {
  HOSTING = HostingState{};
  HOST_BIND_ADDRESS.clear();
}

std::string windows_firewall_text() {
  return tr(
      "Windows może zapytać, czy Korvel może przyjmować połączenia: wybierz \u201EZezwól na dostęp\u201D "
      "i tam, gdzie zapyta, zaznacz także sieci publiczne.",
      "Windows may ask whether Korvel may accept connections: choose \"Allow access\", and tick public "
      "networks where it asks.");
}

std::string internet_address_text(const std::string& address, uint16_t port, bool on_clipboard) {
  std::string text =
      std::string(tr("Znajomi z internetu mogą dołączyć pod adresem ", "Friends on the internet can join at ")) +
      address + tr(", port ", ", port ") + std::to_string(port) + ".";
  if (on_clipboard) text += tr(" Adres skopiowano do schowka.", " The address is copied to the clipboard.");
  return text;
}

std::string ipv6_address_text(const std::string& address, uint16_t port) {
  return std::string(tr("Przez IPv6 można dołączyć pod adresem ", "Over IPv6, friends can join at ")) + address +
         tr(", port ", ", port ") + std::to_string(port) + ".";
}

std::string port_not_opened_text() {
  return tr("Nie udało się automatycznie otworzyć portu.", "The port could not be opened automatically.");
}

namespace {

void music(const std::string& track) { ChangeMusicTrack(track, 1); }

// A port we can listen on or connect to, from what was typed or given on the command line.
std::optional<uint16_t> usable_port(long long value) {
  if (value < 1 || value > 65535) return std::nullopt;
  return static_cast<uint16_t>(value);
}

bool automatic() { return g_run.AUTO.mode.has_value(); }

// Asks for the port to host on; an answer that is not a whole number keeps the current one.
void ask_port() {
  if (g_run.AUTO.mode == "host" && g_run.AUTO.port) {
    if (auto n = parse_whole_number(*g_run.AUTO.port); n && *n >= INT32_MIN && *n <= INT32_MAX)
      CFG.port = static_cast<int>(*n);
    return;
  }
  std::string answer =
      InputRequester("Port", tr("Podaj numer portu do hostowania gry", "Enter port number to host the game on"),
                     std::to_string(CFG.port));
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

// Asks the home router, in the background, to forward the port to this computer; nothing when the
// player turned it off.
std::unique_ptr<PortForward> begin_port_forward(uint16_t port) {
  if (HOSTING.NoPortForward || !port_forward_enabled_from(std::getenv("KORVEL_UPNP"))) return nullptr;
  const char* root = std::getenv("KORVEL_UPNP_ROOT_URL");
  try {
    return std::make_unique<PortForward>(port, root ? root : "", make_router_client());
  } catch (const std::exception& e) {
    diag_absorbed("host: no port forwarding", e.what());
    return nullptr;
  }
}

// Tells the player, once, how the router answered: the address friends type (also put on the
// clipboard), or that the port could not be opened; this computer's IPv6 address goes to the history.
// An answer that comes once a guest has joined only goes to the history: the player is busy with the match.
void tell_port_forward(const PortForwardOutcome& outcome, uint16_t port, bool speak = true) {
  if (outcome.opened) {
    _diag("host: the router forwards port " + std::to_string(port) + " from " + outcome.external_address);
    bool copied = false;
    try {
      copied = media::get().set_clipboard_text(outcome.external_address);
    } catch (const std::exception& e) {
      diag_absorbed("host: clipboard", e.what());
    }
    _push_event(internet_address_text(outcome.external_address, port, copied), speak);
  } else {
    _diag("host: the router did not forward port " + std::to_string(port) + ": " + outcome.error);
    _push_event(port_not_opened_text(), speak);
  }
  const std::string v6 = netsock::global_ipv6_address();
  if (!v6.empty()) _push_event(ipv6_address_text(v6, port), false);
}

// The router's answer that had not come when the guest joined goes to the history when it comes: the
// address is still what a friend types next time. `told` says whether it has been given already.
void keep_late_router_answer(const PortForward* forward, uint16_t port, bool& told) {
  if (told || !forward) return;
  if (std::optional<PortForwardOutcome> outcome = forward->outcome()) {
    tell_port_forward(*outcome, port, false);
    told = true;
  }
}

// The wait for one guest. True with the guest's connection stored in OPID; false when the player
// pressed Escape. The router's answer is told as soon as it comes (`told` once it has been).
bool wait_for_guest(netsock::Socket& listener, const PortForward* forward, uint16_t port, bool& told) {
  told = forward == nullptr;
  uint32_t last_log = 0;
  bool logged = false;
  for (;;) {
    WaitWindowEvent(1);
    ExamineKeyboard();
    const uint32_t now = media::get().ticks();
    if (!logged || now - last_log >= 5000) {
      _diag("host: waiting for client...");
      last_log = now;
      logged = true;
    }
    if (KeyboardPressed(media::key::Escape)) return false;
    serve_lan_hosting();
    if (!told) {
      if (std::optional<PortForwardOutcome> outcome = forward->outcome()) {
        tell_port_forward(*outcome, port);
        told = true;
      }
    }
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

namespace {

// The match the host offers: its length and net difficulty, asked of a player, taken from the command
// line in an automatic run. False when the player left the choice of length.
bool choose_match_settings() {
  int mode;
  if (automatic()) {
    mode = std::clamp(g_run.AUTO.gamemode, 1, 3);
  } else {
    std::optional<int> chosen = GameModeMenu();
    if (!chosen) return false;
    mode = std::clamp(*chosen, 1, 3);
  }
  g_run.GameMode = mode;
  _apply_match_length(_match_length_points_for_mode(mode), false, false);
  if (!automatic()) NetDifficultyMenu();
  // The host plays with the ball of the level it sends and announces, whatever was in force before.
  set_net_difficulty(g_run.NetDifficulty);
  return true;
}

struct Listening {
  netsock::Socket listener;
  uint16_t port = 0;
};

// Before the first listen of a run, a Windows player hears how to answer the firewall's question, and
// the port opens only once that has been heard: the question takes the foreground as soon as the port
// opens, and Escape there would block the game for good.
void tell_firewall_question_first() {
  if (!os::is_windows() || HOSTING.FirewallTold) return;
  HOSTING.FirewallTold = true;
  _push_event(windows_firewall_text());
  const uint32_t start = media::get().ticks();
  while (speech_pacer_busy() && media::get().ticks() - start < kFirewallAdviceMaxWaitMs) WaitWindowEvent(10);
}

// Opens the port guests join at, saying so. Nothing when it cannot be opened (the player has been told).
std::optional<Listening> open_listener() {
  Speak(L_Text[3]);
  _push_event(std::string(tr("Nasłuchiwanie na porcie ", "Listening on port ")) + std::to_string(CFG.port), false);

  std::optional<uint16_t> port = usable_port(CFG.port);
  if (port) tell_firewall_question_first();
  std::string error = "port out of range";
  const char* bind_to = HOST_BIND_ADDRESS.empty() ? nullptr : HOST_BIND_ADDRESS.c_str();
  netsock::Socket listener = port ? netsock::listen_tcp(*port, error, bind_to) : netsock::Socket{};
  if (!listener.valid()) {
    report_listen_failure(error);
    return std::nullopt;
  }
  Speak(L_Text[4], say::kConnecting);
  auto_log("host: listening on port " + std::to_string(*port));
  begin_lan_hosting(*port, L_Text[4]);
  return Listening{listener, *port};
}

// The wait for a guest, after which the port is closed. True when one joined; false when the player
// pressed Escape.
bool take_guest(Listening& at, const PortForward* forward, bool& router_told) {
  const bool joined = wait_for_guest(at.listener, forward, at.port, router_told);
  end_lan_hosting();
  netsock::close(at.listener);
  // A guest has joined: "Waiting for a player to join" is no longer true, if it still waits its turn.
  if (joined) speech_forget(topic_bit(SpeechTopic::Connection));
  _diag("host: listener socket closed post-accept/cancel");
  if (!joined) {
    music("");
    ResetInputEdges({media::key::Escape});
    auto_log("host: cancelled");
  }
  return joined;
}

// The match's settings go to the guest at once, and its level again two seconds later, for a guest
// that was still busy with the connection.
void hand_over_settings() {
  Speak(L_Text[6], say::kConnecting);
  _push_event(tr("Połączono z klientem", "Client connected"), true, say::kConnecting);
  SendString(wire::settings(g_run.GameMode));
  SendString(wire::net_difficulty(g_run.NetDifficulty));
  _diag("host: client accepted, handshake sent");
  auto_log("host: client accepted, handshake sent");

  CustomSleep(2000);
  if (SESS.OPID) SendString(wire::net_difficulty(g_run.NetDifficulty));
}

// The table is set, the start countdown runs, and the session is played to its end.
void play_as_host() {
  music("InGame");
  CrowdControl("start");
  Speak(L_Text[7], say::kCountdown);
  _reset_game_positions(false);

  g_match.ReadyToStart = 1;
  g_match.GameStartTimer = media::get().ticks();
  arm_start_countdown(kStartCountdownMs);

  GameLoop();
  ResetInputEdges({media::key::Escape, media::key::Return});
}

}  // namespace

void CreateServer() {
  SESS.AmServer = 1;
  _close_network(false);
  music("connection");
  Speak(L_Text[2]);
  ask_port();
  if (!choose_match_settings()) return;
  std::optional<Listening> listening = open_listener();
  if (!listening) return;
  // Held until hosting ends, however it ends: then the router's forwarding is removed.
  std::unique_ptr<PortForward> forward = begin_port_forward(listening->port);
  bool router_told = false;
  if (!take_guest(*listening, forward.get(), router_told)) return;
  hand_over_settings();
  keep_late_router_answer(forward.get(), listening->port, router_told);
  play_as_host();
  keep_late_router_answer(forward.get(), listening->port, router_told);
}

bool take_host_settings() {
  static const std::string kVerified = wire::line(wire::kSettings);
  static const std::string kLevel = wire::line(wire::kNetDifficulty);
  std::string& buf = SESS.NTW_String;
  const std::size_t at = buf.find(kVerified);
  const std::size_t end = at == std::string::npos ? std::string::npos : buf.find('$', at);
  if (end == std::string::npos) {
    // Not whole yet: what has come of the settings line waits for the rest of it. Whole lines before
    // it are nobody's and go, so that a host that never sends its settings cannot fill the buffer.
    const std::size_t last = buf.rfind('$', at);
    if (last != std::string::npos) buf.erase(0, last + 1);
    return false;
  }
  const auto digit_at = [&](std::size_t i) -> std::optional<int> {
    if (i < buf.size() && std::isdigit(static_cast<unsigned char>(buf[i]))) return buf[i] - '0';
    return std::nullopt;
  };
  const int mode = std::clamp(digit_at(at + kVerified.size()).value_or(2), 1, 3);
  g_run.GameMode = mode;
  _apply_match_length(_match_length_points_for_mode(mode), false, false);
  // The level that came with the settings (the line before them or the whole line right after them)
  // is taken without a word; one that comes later is the parser's, which announces it.
  std::size_t taken_to = end + 1;
  std::optional<int> level;
  if (std::size_t nd = buf.rfind(kLevel, at); nd != std::string::npos && buf.find('$', nd) < at) {
    level = digit_at(nd + kLevel.size());
  } else if (buf.compare(taken_to, kLevel.size(), kLevel) == 0) {
    if (const std::size_t nd_end = buf.find('$', taken_to); nd_end != std::string::npos) {
      level = digit_at(taken_to + kLevel.size());
      taken_to = nd_end + 1;
    }
  }
  if (level) set_net_difficulty(*level);
  // Whatever followed the settings stays for the match's parser.
  buf.erase(0, taken_to);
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
  Speak(L_Text[10], say::kConnectionEnd);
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
  join_begin(attempt, host, port, media::get().ticks());
  for (;;) {
    netsock::Socket conn;
    const JoinStep step = join_poll(attempt, media::get().ticks(), conn);
    if (step == JoinStep::Connected) return conn;
    if (step == JoinStep::Failed) {
      error = attempt.error;
      return {};
    }
    // Still under way (the address was said as the attempt began): the player may give up at any moment.
    WaitWindowEvent(1);
    ExamineKeyboard();
    if (KeyboardPressed(media::key::Escape)) {
      cancelled = true;
      return {};
    }
    WaitWindowEvent(10);
  }
}

}  // namespace

namespace {

// Where the guest joins: the address and port of the settings, or those of an automatic run; the port
// as it is said (an automatic run's own text) and as a number.
struct JoinTarget {
  std::string host;
  long long port = 0;
  std::string port_text;
};

JoinTarget join_target() {
  JoinTarget t{CFG.ip, CFG.port, ""};
  const bool given = g_run.AUTO.mode == "client" && g_run.AUTO.ip && g_run.AUTO.port;
  if (given) {
    t.host = *g_run.AUTO.ip;
    t.port = parse_whole_number(*g_run.AUTO.port).value_or(0);
  }
  t.port_text = given ? *g_run.AUTO.port : std::to_string(t.port);
  return t;
}

void announce_target(const JoinTarget& t) {
  Speak(L_Text[8] + " " + t.host + " " + L_Text[9] + " " + t.port_text, say::kConnecting);
}

// The connection to the host, or nothing with `ended` saying why: a port out of range or a failed
// attempt (both told), or Escape during the attempt.
std::optional<netsock::Socket> connect_to_host(const JoinTarget& t, JoinResult& ended) {
  std::optional<uint16_t> port = usable_port(t.port);
  if (!port) {
    report_join_failure("port out of range");
    ended = JoinResult::Failed;
    return std::nullopt;
  }
  std::string error;
  bool cancelled = false;
  netsock::Socket conn = reach_host(t.host, *port, cancelled, error);
  if (cancelled) {
    music("");
    _wait_for_keys_release({media::key::Escape});
    ResetInputEdges({media::key::Escape});
    auto_log("client: cancelled while connecting");
    ended = JoinResult::Cancelled;
    return std::nullopt;
  }
  if (!conn.valid()) {
    report_join_failure(error);
    ended = JoinResult::Failed;
    return std::nullopt;
  }
  return conn;
}

// The connection becomes the session's, and the guest says which game it is.
void greet_host(netsock::Socket conn) {
  // A new connection starts from nothing that an earlier one left behind.
  clear_received();
  SESS.ConnectionHND = conn;
  _push_event(tr("Połączono z serwerem", "Connected to server"), true, say::kConnecting);
  SendString(wire::hello(g_run.Version));
  Speak(L_Text[11], say::kConnecting);
  auto_log("client: connected, greeting sent");

  // The time limit stays on the connection for the rest of the session.
  netsock::set_recv_timeout(conn, 10);
  netsock::set_send_timeout(conn, 10);
}

// The wait for the host's settings, answered with "ready". False when the player left with Escape
// (farewell sent, connection closed); an automatic run plays on without them after a while.
bool wait_for_host_settings(netsock::Socket conn) {
  const uint32_t started = media::get().ticks();
  for (;;) {
    WaitWindowEvent(1);
    ExamineKeyboard();
    if (KeyboardPressed(media::key::Escape) || KeyboardReleased(media::key::Escape)) {
      abandon_connection();
      _wait_for_keys_release({media::key::Escape});
      ResetInputEdges({media::key::Escape});
      auto_log("client: cancelled while waiting for the host");
      return false;
    }
    // Up to 10 ms for the host's settings, with the window served meanwhile. What a read brings waits
    // in the receive buffer until the settings line is whole, however the network cut it.
    const netsock::Recv read = receive_available(conn);
    if (take_host_settings()) {
      SendString(wire::ready());
      auto_log("client: settings received");
      return true;
    }
    if (read != netsock::Recv::Data) WaitWindowEvent(10);
    if (automatic() && media::get().ticks() - started >= kAutoSettingsWaitMs) {
      auto_log("client: no settings from the host, playing on");
      return true;
    }
  }
}

// The table is set, the guest is ready again, and the session is played to its end.
void play_as_guest() {
  CustomSleep(2000);
  _reset_game_positions(true);
  SendString(wire::ready());

  music("InGame");
  CrowdControl("start");
  Speak(L_Text[12], say::kCountdown);

  GameLoop();
  ResetInputEdges({media::key::Escape, media::key::Return});
}

}  // namespace

JoinResult ConnectToServer() {
  SESS.AmServer = 0;
  music("connection");
  const JoinTarget target = join_target();
  announce_target(target);
  JoinResult ended = JoinResult::Failed;
  const std::optional<netsock::Socket> conn = connect_to_host(target, ended);
  if (!conn) return ended;
  greet_host(*conn);
  if (!wait_for_host_settings(*conn)) return JoinResult::LeftWhileWaiting;
  play_as_guest();
  return JoinResult::Played;
}

}  // namespace korvel
