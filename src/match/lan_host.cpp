/*
 * Keeps a waiting host reachable from its own network. begin_lan_hosting notes where the history
 * stands, says the local address and opens a UDP socket; serve_lan_hosting is then called on each
 * pass of the wait to answer questions and to repeat the hosting lines on K; end_lan_hosting
 * closes the socket. They share LAN_HOST, and hosting goes on without answers when the socket
 * cannot be opened.
 */
#include "match/lan_host.h"

#include <algorithm>
#include <array>

#include "files/settings.h"
#include "game/history.h"
#include "game/state.h"
#include "io/input.h"
#include "match/session.h"
#include "net/local_net.h"
#include "net/transport.h"
#include "net/udp.h"
#include "platform/media.h"
#include "report/diag.h"
#include "speech/speech.h"

namespace korvel {

LanHostState LAN_HOST;

void reset_lan_host_state() {
  // Closed first: a Socket is a plain handle, and overwriting it would leave the port open.
  netsock::close(LAN_HOST.Responder);
  LAN_HOST = LanHostState{};
}

std::optional<std::string> discovery_answer(std::string_view datagram, uint32_t asker, uint32_t now,
                                            const GameOffer& offer, AnswerLimiter& limiter) {
  const std::optional<std::size_t> allowance = parse_question(datagram);
  if (!allowance) return std::nullopt;
  std::optional<std::string> answer = build_answer(offer, *allowance);
  // The limiter is asked last, so a question whose answer does not fit is not counted against its
  // asker.
  if (!answer || !limiter.allow(asker, now)) return std::nullopt;
  return answer;
}

void begin_lan_hosting(uint16_t port, const std::string& listening_line) {
  end_lan_hosting();
  LAN_HOST.Port = port;
  LAN_HOST.ListeningLine = listening_line;
  // Taken before the address line is pushed, so that K repeats that line as well.
  LAN_HOST.LinesFrom = HIST.EventBuffer.size();
  const std::string line = lan_address_text(lan_addresses(local_ipv4_interfaces()), port);
  if (!line.empty()) _push_event(line, true, say::kHosting);
  if (LAN_HOST.DiscoveryOff) return;
  std::string error;
  LAN_HOST.Responder = netsock::udp_open(discovery_port(), false, error, discovery_bind_address(HOST_BIND_ADDRESS));
  if (!LAN_HOST.Responder.valid())
    _diag("host: not answering games-on-this-network questions: " + error);
  else
    auto_log("host: answering on UDP port " + std::to_string(discovery_port()));
}

void end_lan_hosting() {
  netsock::close(LAN_HOST.Responder);
  LAN_HOST.Limiter = AnswerLimiter{};
}

namespace {

void answer_questions() {
  if (!LAN_HOST.Responder.valid()) return;
  std::optional<GameOffer> offer;  // made when the first datagram of the pass comes
  std::array<char, kDatagramMax> buf{};
  // A bounded number per pass: a flood of questions cannot hold the wait.
  for (int i = 0; i < 16; ++i) {
    std::size_t got = 0;
    uint32_t from = 0;
    uint16_t from_port = 0;
    if (!netsock::udp_receive(LAN_HOST.Responder, buf.data(), buf.size(), got, from, from_port)) return;
    // Made at most once a pass and shared by its datagrams, so an idle pass does not ask for the
    // computer's name.
    if (!offer) offer = GameOffer{g_run.Version, computer_name(), LAN_HOST.Port, g_run.GameMode, g_run.NetDifficulty};
    const std::optional<std::string> answer =
        discovery_answer(std::string_view(buf.data(), got), from, media::get().ticks(), *offer, LAN_HOST.Limiter);
    if (!answer) continue;
    netsock::udp_send_to(LAN_HOST.Responder, from, from_port, answer->data(), answer->size());
    auto_log("host: answered a games-on-this-network question");
  }
}

}  // namespace

void repeat_hosting_lines() {
  std::string text = LAN_HOST.ListeningLine;
  // Clamped in case the history has become shorter since. With LinesFrom 12 and 14 events, events
  // 12 and 13 follow the listening line.
  const std::size_t from = std::min(LAN_HOST.LinesFrom, HIST.EventBuffer.size());
  for (std::size_t i = from; i < HIST.EventBuffer.size(); ++i) {
    if (!text.empty()) text += " ";
    text += HIST.EventBuffer[i];
  }
  if (!text.empty()) Speak(text, say::kHosting);
}

void serve_lan_hosting() {
  answer_questions();
  if (KeyboardPressed(media::key::K)) repeat_hosting_lines();
}

}  // namespace korvel
