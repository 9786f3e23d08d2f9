// Hosting and joining: from the main menu into a network match and back. Both flows return to
// their caller, the main menu's loop, when the session ends.
#pragma once

#include <cstdint>
#include <string>

namespace korvel {

// How long the guest waits for the host's settings in an automatic run before playing on.
inline constexpr uint32_t kAutoSettingsWaitMs = 2000;

// Where the host listens: empty for every local interface, IPv6 and IPv4 (the game), a literal
// address for tests.
extern std::string HOST_BIND_ADDRESS;

void CreateServer();

// What the guest's wait makes of one chunk from the host: the match mode right after "_P_VARIFIED"
// (a missing or non-digit character gives 2) and the level right after "_P_ND", applied. False when
// the chunk holds no settings.
bool take_host_settings(const std::string& text);

// How a join ended: the session was played (or the wait for the host's settings was left), the
// connection could not be made, or the player cancelled the attempt with Escape.
enum class JoinResult { Played, Failed, Cancelled };

// What the game says while it tries to reach `address`.
std::string connecting_text(const std::string& address);

JoinResult ConnectToServer();

}  // namespace korvel
