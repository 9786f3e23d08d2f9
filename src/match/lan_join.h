// The joining side of play on this network: the connect menu's "Games on this network" asks who hosts
// here, lists the answers, and joins the one the player takes as the Connect item would.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "match/session.h"
#include "net/discovery.h"

namespace korvel {

// A game that answered: where it was heard from and what it offers.
struct FoundGame {
  uint32_t address = 0;
  GameOffer offer;
};

// The most games one list holds.
inline constexpr std::size_t kMaxFoundGames = 32;

// "Game on NAME, port P, Standard (11), Normal", with ", needs version X" when its version is not ours.
std::string found_game_text(const FoundGame& game, const std::string& our_version);

// Adds the game an answer tells of, unless it is already listed (one computer heard both through its
// network and through loopback) or the list is full. False when the datagram is no answer.
bool note_answer(std::vector<FoundGame>& found, std::string_view datagram, uint32_t from);

// Asks, waits kListenForGamesMs for the answers with the window served, and lists them; Enter on a game
// of our version fills the address and port and joins. Nothing when no game was joined (none found,
// Escape); else how the join ended.
std::optional<JoinResult> join_from_network_list();

}  // namespace korvel
