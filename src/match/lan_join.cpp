/*
 * Finds hosts on the local network and joins the chosen one. look_for_games sends the question
 * over UDP and passes the replies to note_answer, which collects distinct games;
 * join_from_network_list turns them into menu entries and, on a choice with our version, stores
 * its address and port in CFG and calls ConnectToServer. The window and keyboard are served during
 * the search, so Escape can end it early.
 */
#include "match/lan_join.h"

#include <algorithm>
#include <array>

#include "files/config.h"
#include "files/settings.h"
#include "game/rules.h"
#include "game/state.h"
#include "io/input.h"
#include "menus/menu_engine.h"
#include "net/local_net.h"
#include "net/transport.h"
#include "net/udp.h"
#include "platform/media.h"
#include "report/diag.h"
#include "speech/speech.h"

namespace korvel {

std::string found_game_text(const FoundGame& g, const std::string& our_version) {
  const std::string& lang = CFG.config_Language;
  std::string text = std::string(tr("Gra na komputerze ", "Game on ")) + g.offer.name + tr(", port ", ", port ") +
                     std::to_string(g.offer.port) + ", " +
                     _match_length_label(lang, _match_length_points_for_mode(g.offer.mode)) + ", " +
                     _net_difficulty_label(lang, g.offer.level);
  if (g.offer.version != our_version) text += std::string(tr(", wymaga wersji ", ", needs version ")) + g.offer.version;
  return text;
}

bool note_answer(std::vector<FoundGame>& found, std::string_view datagram, uint32_t from) {
  std::optional<GameOffer> offer = parse_answer(datagram);
  if (!offer) return false;
  // Compared by name and port, not by address, because one computer may answer from several
  // addresses; the address heard first is kept.
  const bool known = std::any_of(found.begin(), found.end(), [&](const FoundGame& g) {
    return g.offer.name == offer->name && g.offer.port == offer->port;
  });
  if (!known && found.size() < kMaxFoundGames) found.push_back({from, std::move(*offer)});
  // True even for a duplicate or when the list is full: the result tells whether the datagram was
  // an answer, not whether a game was added.
  return true;
}

namespace {

// The question goes to every target; the answers are gathered for kListenForGamesMs. Empty when the
// player pressed Escape meanwhile (`cancelled`) or nobody answered.
std::vector<FoundGame> look_for_games(bool& cancelled) {
  cancelled = false;
  std::vector<FoundGame> found;
  std::string error;
  // Port 0 lets the system pick a free port; the hosts reply to it.
  netsock::Socket s = netsock::udp_open(0, true, error);
  if (!s.valid()) {
    _diag("client: cannot look for games on this network: " + error);
    return found;
  }
  const std::string question = build_question();
  const uint16_t port = discovery_port();
  // A target that the question cannot be sent to is only logged, and the others are still asked.
  for (uint32_t target : discovery_targets())
    if (!netsock::udp_send_to(s, target, port, question.data(), question.size()))
      _diag("client: the question did not go to " + ipv4_text(target));
  auto_log("client: looking for games on this network");
  std::array<char, kDatagramMax> buf{};
  const uint32_t started = media::get().ticks();
  while (media::get().ticks() - started < kListenForGamesMs) {
    WaitWindowEvent(1);
    ExamineKeyboard();
    if (KeyboardPressed(media::key::Escape)) {
      cancelled = true;
      found.clear();
      break;
    }
    std::size_t got = 0;
    uint32_t from = 0;
    uint16_t from_port = 0;
    bool any = false;
    // note_answer stands left of || so that it runs for every datagram; the other way round, the
    // first answer of a pass would keep later ones from being noted. The limit of 16 gives the
    // window and Escape their turn.
    for (int i = 0; i < 16 && netsock::udp_receive(s, buf.data(), buf.size(), got, from, from_port); ++i)
      any = note_answer(found, std::string_view(buf.data(), got), from) || any;
    if (!any) WaitWindowEvent(10);
  }
  netsock::close(s);
  return found;
}

}  // namespace

std::optional<JoinResult> join_from_network_list() {
  Speak(tr("Szukanie gier w tej sieci\u2026", "Looking for games on this network\u2026"));
  bool cancelled = false;
  const std::vector<FoundGame> found = look_for_games(cancelled);
  if (cancelled) {
    // Uses up the Escape press, so that the menu underneath does not take it as its own.
    ResetInputEdges({media::key::Escape});
    return std::nullopt;
  }
  auto_log("client: " + std::to_string(found.size()) + " games on this network");
  if (found.empty()) {
    Speak(tr("Nie znaleziono gier w tej sieci", "No games found on this network"));
    return std::nullopt;
  }
  std::vector<std::string> entries;
  for (const FoundGame& g : found) entries.push_back(found_game_text(g, g_run.Version));
  int at = 0;
  for (;;) {
    // The entries match found index for index and there is no "Back", so Escape is the way out.
    // The last choice is passed back in, which keeps the player's place when the list opens again.
    const std::optional<int> chosen = _inline_choice_menu(tr("Gry w tej sieci", "Games on this network"), entries, at);
    ResetInputEdges({media::key::Return, media::key::Escape});
    if (!chosen) return std::nullopt;
    at = *chosen;
    const FoundGame& g = found[static_cast<std::size_t>(*chosen)];
    // A game of another version would refuse us: the list says which one it needs, and stays.
    if (g.offer.version != g_run.Version) continue;
    // ConnectToServer gets no arguments, so the address and port go into CFG before it runs. They
    // are saved first too, which keeps them even when the join fails.
    CFG.ip = ipv4_text(g.address);
    CFG.port = g.offer.port;
    save_config();
    return ConnectToServer();
  }
}

}  // namespace korvel
