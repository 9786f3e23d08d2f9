#include "net/transport.h"

#include <utf8proc.h>

#include <algorithm>
#include <charconv>

#include "net/session_state.h"
#include "net/wire.h"
#include "platform/media.h"
#include "report/diag.h"

namespace korvel {

namespace {

bool offline() { return transport_hooks().offline && transport_hooks().offline(); }

void peer_lost() {
  if (transport_hooks().peer_lost) transport_hooks().peer_lost();
}

}  // namespace

TransportHooks& transport_hooks() {
  static TransportHooks hooks;
  return hooks;
}

void net_log(const std::string&) {}
void net_log(std::string_view, std::string_view) {}
void auto_log(const std::string&) {}

std::string decode_chunk(std::string_view bytes) {
  std::string out;
  decode_chunk_into(bytes, out);
  return out;
}

void decode_chunk_into(std::string_view bytes, std::string& out) {
  const std::size_t decoded = decode_stream_into(bytes, out);
  (void)decoded;  // an unfinished character at the end is dropped like any byte that does not decode
}

namespace {

// What a chat line begins with: "_P_" and its tag.
std::string_view chat_line_start() {
  static const std::string start = std::string(wire::kLineStart) + std::string(wire::kChat);
  return start;
}

// How many bytes the character that begins with `lead` has; 0 when no valid character begins so.
std::size_t sequence_length(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// True when `bytes` (fewer than its lead byte asks for) can still become a valid character: the
// continuation bytes present are in the ranges that exclude overlong forms, surrogates and code
// points beyond Unicode.
bool unfinished_character(std::string_view bytes) {
  const auto lead = static_cast<unsigned char>(bytes[0]);
  const std::size_t need = sequence_length(lead);
  if (need == 0 || bytes.size() >= need) return false;
  for (std::size_t k = 1; k < bytes.size(); ++k) {
    const auto b = static_cast<unsigned char>(bytes[k]);
    unsigned char lo = 0x80, hi = 0xBF;
    if (k == 1) {
      if (lead == 0xE0)
        lo = 0xA0;
      else if (lead == 0xED)
        hi = 0x9F;
      else if (lead == 0xF0)
        lo = 0x90;
      else if (lead == 0xF4)
        hi = 0x8F;
    }
    if (b < lo || b > hi) return false;
  }
  return true;
}

}  // namespace

std::size_t decode_stream_into(std::string_view bytes, std::string& out) {
  out.reserve(out.size() + bytes.size());
  const auto* p = reinterpret_cast<const utf8proc_uint8_t*>(bytes.data());
  std::size_t i = 0;
  while (i < bytes.size()) {
    utf8proc_int32_t cp = 0;
    utf8proc_ssize_t n = utf8proc_iterate(p + i, static_cast<utf8proc_ssize_t>(bytes.size() - i), &cp);
    if (n <= 0) {
      // The start of a character whose rest has not come yet: it waits for the next chunk.
      if (unfinished_character(bytes.substr(i))) return i;
      // A byte that starts no valid character here (a stray continuation byte, a truncated or
      // overlong sequence, a surrogate) is dropped alone; what follows is tried afresh.
      ++i;
      continue;
    }
    out.append(bytes.substr(i, static_cast<std::size_t>(n)));
    i += static_cast<std::size_t>(n);
  }
  return i;
}

void append_received(std::string_view text) {
  if (SESS.NTW_Skipping) {
    std::size_t end = text.find('$');
    if (end == std::string_view::npos) return;
    text.remove_prefix(end + 1);
    SESS.NTW_Skipping = false;
  }
  SESS.NTW_String.append(text);
  std::size_t last = SESS.NTW_String.rfind('$');
  std::size_t tail = last == std::string::npos ? 0 : last + 1;
  if (SESS.NTW_String.size() - tail > kMaxLineBytes) {
    // A peer that never ends its line must not grow the buffer without end: drop the unfinished
    // line, and the rest of it as it comes, up to its "$". Complete lines before it stay.
    const bool chat = std::string_view(SESS.NTW_String).substr(tail).starts_with(chat_line_start());
    SESS.NTW_String.erase(tail);
    SESS.NTW_Skipping = true;
    if (DIAG_ENABLED) diag_peer("overlong", "net: dropped an overlong line from the peer", media::get().ticks());
    net_log("recv: overlong line dropped");
    if (chat && transport_hooks().chat_too_long) transport_hooks().chat_too_long();
  }
}

bool take_line(std::string& payload) {
  std::string& buf = SESS.NTW_String;
  std::size_t start = 0;
  bool found = false;
  while (!found) {
    std::size_t end = buf.find('$', start);
    if (end == std::string::npos) break;
    std::string_view line(buf.data() + start, end - start);
    if (line.substr(0, wire::kLineStart.size()) == wire::kLineStart) {
      payload.assign(line.substr(wire::kLineStart.size()));
      found = true;
    } else {
      net_log("recv: dropped a line without the line start");
    }
    start = end + 1;
  }
  buf.erase(0, start);
  return found;
}

void clear_received() {
  static_cast<WireState&>(SESS) = WireState{};
  if (DIAG_ENABLED) diag_peer_flush(media::get().ticks(), true);
}

namespace {

// Hands the system as much of the waiting text as it takes now. True when nothing is left waiting.
bool flush_unsent(netsock::Socket c) {
  std::string& out = SESS.NTW_Unsent;
  while (!out.empty()) {
    const long n = netsock::send_nowait(c, out.data(), out.size());
    if (n < 0) {
      // A broken connection: what waited is lost, as a failed send always was; the reads find the end.
      net_log("send failed: ", out);
      out.clear();
      break;
    }
    if (n == 0) return false;
    out.erase(0, static_cast<std::size_t>(n));
    SESS.NTW_UnsentSince = media::get().ticks();
  }
  return true;
}

}  // namespace

void SendString(const std::string& line) {
  // A match against the computer sends nothing, whatever the game core asks.
  if (offline()) return;
  std::optional<netsock::Socket> c = role_connection();
  if (!c) return;
  // A peer that stopped taking lines gets no more; the next frame ends the session.
  if (SESS.NTW_PeerGone) return;
  // Kept from line to line: sends happen in the middle of frames.
  static std::string framed;
  framed.clear();
  decode_chunk_into(line, framed);
  framed.push_back(wire::kLineEnd);
  std::string& out = SESS.NTW_Unsent;
  if (out.size() + framed.size() > kMaxUnsentBytes) {
    SESS.NTW_PeerGone = true;
    net_log("send: the peer is too far behind; dropped ", framed);
    return;
  }
  if (out.empty()) SESS.NTW_UnsentSince = media::get().ticks();
  out += framed;
  flush_unsent(*c);
  net_log("send: ", framed);
}

void send_farewell(netsock::Socket conn) {
  const std::string_view bye = wire::farewell();
  if (role_connection() == conn && !SESS.NTW_Unsent.empty()) {
    // Over the bound if need be: it is the last line of the session.
    SESS.NTW_Unsent += bye;
    flush_unsent(conn);
    return;
  }
  netsock::send_nowait(conn, bye.data(), bye.size());
}

void HandleReceived() {
  if (offline()) {
    clear_received();
    return;
  }
  std::optional<netsock::Socket> conn = role_connection();
  if (!conn) return;
  const netsock::Socket c = *conn;
  // What the peer has not taken yet goes before anything new.
  if (!flush_unsent(c) && (SESS.NTW_PeerGone || media::get().ticks() - SESS.NTW_UnsentSince >= kSendStallMs)) {
    SESS.NTW_PeerGone = true;
  }
  if (SESS.NTW_PeerGone) {
    // Like a closed connection: one "Disconnected", and the frame loop ends.
    _diag("net: the peer took nothing of what was sent for too long; session ended");
    net_log("send: the peer stopped taking lines");
    peer_lost();
    return;
  }
  // Lines still wait from an earlier frame (a handler paused): the rest stays with the system until
  // the parse has caught up, so the buffer stays within its bound.
  if (SESS.NTW_String.size() > kMaxLineBytes) return;
  // Never waits: the frame must not stand still on the network.
  switch (receive_available(c)) {
    case netsock::Recv::Data: break;
    case netsock::Recv::Closed:
      net_log("recv: end of stream");
      peer_lost();
      break;
    case netsock::Recv::WouldBlock:
    case netsock::Recv::Error:
      // Tried again next frame.
      break;
  }
}

netsock::Recv receive_available(netsock::Socket c) {
  if (netsock::wait_readable(c, 0) != 1) return netsock::Recv::WouldBlock;
  // The start of a character that the last read cut off goes first, then what this read brings.
  char buf[kReadChunk + 4];
  std::string& unfinished = SESS.NTW_Unfinished;
  const std::size_t carried = std::min(unfinished.size(), std::size_t{4});
  std::copy_n(unfinished.data(), carried, buf);
  std::size_t got = 0;
  const netsock::Recv r = netsock::recv_some(c, buf + carried, kReadChunk, got);
  if (r != netsock::Recv::Data) return r;
  static std::string text;  // kept from read to read: a frame allocates nothing here
  text.clear();
  const std::string_view bytes(buf, carried + got);
  const std::size_t decoded = decode_stream_into(bytes, text);
  unfinished.assign(bytes.substr(decoded));
  append_received(text);
  char count[24];
  const auto n = std::to_chars(count, count + sizeof count, got);
  net_log("recv: bytes ", std::string_view(count, static_cast<std::size_t>(n.ptr - count)));
  return r;
}

}  // namespace korvel
