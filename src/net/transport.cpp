#include "net/transport.h"

#include <utf8proc.h>

#include <charconv>

#include "game/state.h"
#include "net/session_state.h"
#include "report/diag.h"

namespace {

constexpr std::string_view kLineStart = "_P_";

}  // namespace

void net_log(const std::string&) {}
void net_log(std::string_view, std::string_view) {}
void auto_log(const std::string&) {}

std::string decode_chunk(std::string_view bytes) {
  std::string out;
  decode_chunk_into(bytes, out);
  return out;
}

void decode_chunk_into(std::string_view bytes, std::string& out) {
  out.reserve(out.size() + bytes.size());
  const auto* p = reinterpret_cast<const utf8proc_uint8_t*>(bytes.data());
  std::size_t i = 0;
  while (i < bytes.size()) {
    utf8proc_int32_t cp = 0;
    utf8proc_ssize_t n = utf8proc_iterate(p + i, static_cast<utf8proc_ssize_t>(bytes.size() - i), &cp);
    if (n <= 0) {
      // A byte that starts no valid character here (a stray continuation byte, a truncated or
      // overlong sequence, a surrogate) is dropped alone; what follows is tried afresh.
      ++i;
      continue;
    }
    out.append(bytes.substr(i, static_cast<std::size_t>(n)));
    i += static_cast<std::size_t>(n);
  }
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
    SESS.NTW_String.erase(tail);
    SESS.NTW_Skipping = true;
    _diag("net: dropped an overlong line from the peer");
    net_log("recv: overlong line dropped");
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
    if (line.substr(0, kLineStart.size()) == kLineStart) {
      payload.assign(line.substr(kLineStart.size()));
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
  SESS.NTW_String.clear();
  SESS.NTW_Skipping = false;
}

void SendString(const std::string& line) {
  // A match against the computer sends nothing, whatever the game core asks.
  if (M.VsBot) return;
  std::optional<netsock::Socket> c = role_connection();
  if (!c) return;
  // Kept from line to line: sends happen in the middle of frames.
  static std::string wire;
  wire.clear();
  decode_chunk_into(line, wire);
  wire.push_back('$');
  if (!netsock::send_all(*c, wire.data(), wire.size())) {
    // The line is lost; the session goes on.
    net_log("send failed: ", wire);
    return;
  }
  net_log("send: ", wire);
}

void HandleReceived() {
  if (M.VsBot) {
    clear_received();
    return;
  }
  std::optional<netsock::Socket> conn = role_connection();
  if (!conn) return;
  const netsock::Socket c = *conn;
  // Never wait here: the frame must not stand still on the network.
  if (netsock::wait_readable(c, 0) != 1) return;
  char buf[kReadChunk];
  std::size_t got = 0;
  switch (netsock::recv_some(c, buf, sizeof buf, got)) {
    case netsock::Recv::Data: {
      static std::string text;  // kept from frame to frame
      text.clear();
      decode_chunk_into(std::string_view(buf, got), text);
      append_received(text);
      char count[24];
      const auto n = std::to_chars(count, count + sizeof count, got);
      net_log("recv: bytes ", std::string_view(count, static_cast<std::size_t>(n.ptr - count)));
      break;
    }
    case netsock::Recv::Closed:
      net_log("recv: end of stream");
      ClearGame(0);
      break;
    case netsock::Recv::WouldBlock:
    case netsock::Recv::Error:
      // Tried again next frame.
      break;
  }
}
