// Line transport between host and guest: each line is "_P_", a tag, its field and "$", in UTF-8 (the tags
// and the lines are net/wire.h's).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "net/socket.h"

namespace korvel {

// Chunks are read 4096 bytes at most, one read per frame.
inline constexpr std::size_t kReadChunk = 4096;
// A line still without its "$" after this many bytes is no line of ours: it is thrown away up to its
// terminator. A chat message of 16 KiB arrives whole with its frame, far above anything a person types
// (another game's entry may send more than our line editor takes), and the histories keep their own
// bound on what such lines add up to.
inline constexpr std::size_t kMaxLineBytes = 16 * 1024 + 64;

// Sent text that the system cannot take at once waits, in order, and goes first at the next send or
// frame: a send never holds the frame, and a line is never cut or run into the next. A peer that takes
// nothing of it for kSendStallMs, or lets more than kMaxUnsentBytes pile up, is gone: the next frame
// clears the session as if the connection had closed. A match sends a few hundred bytes a second.
inline constexpr std::size_t kMaxUnsentBytes = 64 * 1024;
inline constexpr uint32_t kSendStallMs = 2000;

// What the layers above hang into the transport, which includes none of them. Each is filled in by the
// code that owns it, as soon as that code is part of the program.
struct TransportHooks {
  // True while nothing goes out and nothing is read, whatever is asked: a match against the computer.
  bool (*offline)() = nullptr;
  // The peer closed the connection or stopped taking lines: the session and the match end.
  void (*peer_lost)() = nullptr;
  // A chat message too long to keep was thrown away: the player is told that one came.
  void (*chat_too_long)() = nullptr;
};
TransportHooks& transport_hooks();

void HandleReceived();
void SendString(const std::string& line);

// The farewell "_P_BYE$" in one attempt that never waits, after whatever of the role's earlier lines
// is still unsent on that connection.
void send_farewell(netsock::Socket conn);

// The network and automation log hooks: called at every send, receive, handshake step and failure;
// they keep nothing.
void net_log(const std::string& line);
void auto_log(const std::string& line);
// The same hook for a line made of two parts, for the frame's own calls: nothing is put together.
void net_log(std::string_view what, std::string_view detail);

// The text of one chunk as UTF-8, with every byte that does not decode within it left out.
std::string decode_chunk(std::string_view bytes);
// The same, appended to `out`: a frame decodes into a buffer it keeps, and allocates nothing.
void decode_chunk_into(std::string_view bytes, std::string& out);

// The same for a chunk that continues a stream: a character that the end of the chunk leaves unfinished
// (bytes that can still become a valid character) is not decoded; the answer is where it begins, so that
// the caller puts it before the next chunk. Bytes that can never be valid are dropped as above.
std::size_t decode_stream_into(std::string_view bytes, std::string& out);

// One read of the connection without waiting: whatever it brings is decoded (a character cut between
// two reads waits for the rest of it) and appended to the receive buffer. Recv::Data also when the read
// brought only the start of a character.
netsock::Recv receive_available(netsock::Socket c);

// Appends one decoded chunk to the receive buffer, keeping the unfinished line within its bound.
void append_received(std::string_view text);

// Cuts the next complete line off the front of the receive buffer. Lines that do not begin with
// "_P_" are dropped on the way. True with the payload (tag and field) when a line was cut.
bool take_line(std::string& payload);

// Forgets what the connection left behind: the received text not yet parsed, the sent text not yet
// taken, and the counts of the peer's faults (written to the log now).
void clear_received();

}  // namespace korvel
