// The match protocol between host and guest: the parser of received lines, the per-frame start and
// end decisions of both roles, and the host's match start.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace korvel {

// The host's countdown from the guest's "ready" to the match start.
inline constexpr uint32_t kStartCountdownMs = 3000;
// How long a guest that has asked for the end waits for the host's verdict before giving it itself.
inline constexpr uint32_t kGuestEndWaitMs = 1500;

void server_start_match();
// Parses the complete lines received, in order, up to a handler that held the game in a pause (a point,
// a match start, a final result): the lines after it wait for the next frame.
void HandleStrings();
void HandleServer();
// The host's "Reset scores" in a network match. While its ball travels to the guest, the guest may have
// reported the point already, and that report would land on the fresh count while the guest zeroes its
// own: the reset waits until the rally has ended, so both counts stay alike.
void host_reset_scores();

// The tag a payload begins with, the longer tag first where one tag begins another ("GM" before
// "G"); empty when it begins with none.
std::string_view protocol_tag(std::string_view payload);

// Acts on one payload (the text between "_P_" and "$"), if the peer's role could send it now (a line
// from the wrong side, or one that cannot come in this state of the match, is dropped and counted in
// the log). False when parsing must stop: the session has been cleared.
bool handle_payload(std::string_view payload);

// The other player's message as it is said and kept: whole, each control character (a tab, a line break,
// a NUL and the like) a blank, so that the title shows all of it and the screen reader reads it plainly.
void append_chat_text(std::string& out, std::string_view text);
// A message too long to keep was thrown away (the transport's chat_too_long, installed by app/hooks.cpp).
void say_chat_too_long();

}  // namespace korvel
