// Real loopback connections for the network tests: only 127.0.0.1, every wait bounded.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "net/socket.h"

namespace korvel {

namespace nettest {

// A connected pair over 127.0.0.1: `client` made by connecting, `server` by accepting.
inline bool make_pair(netsock::Socket& client, netsock::Socket& server) {
  std::string err;
  netsock::Socket listener = netsock::listen_tcp(0, err, "127.0.0.1");
  if (!listener.valid()) return false;
  const uint16_t port = netsock::local_port(listener);
  client = netsock::connect_tcp("127.0.0.1", port, err);
  if (client.valid() && netsock::wait_readable(listener, 2000) == 1) server = netsock::accept_one(listener);
  netsock::close(listener);
  if (!client.valid() || !server.valid()) {
    netsock::close(client);
    netsock::close(server);
    return false;
  }
  netsock::set_blocking(server, true);
  return true;
}

// Everything the socket delivers until it has been quiet for `quiet_ms` (at most `max_rounds` reads).
inline std::string read_all(netsock::Socket s, int quiet_ms = 100, int max_rounds = 200) {
  std::string out;
  char buf[4096];
  for (int i = 0; i < max_rounds; ++i) {
    if (netsock::wait_readable(s, quiet_ms) != 1) break;
    std::size_t got = 0;
    if (netsock::recv_some(s, buf, sizeof buf, got) != netsock::Recv::Data) break;
    out.append(buf, got);
  }
  return out;
}

// Sends text on a socket from a test's side.
inline void put(netsock::Socket s, const std::string& text) {
  ASSERT_TRUE(netsock::send_all(s, text.data(), text.size()));
}

// A free port on 127.0.0.1 at this moment.
inline uint16_t free_port() {
  std::string err;
  netsock::Socket l = netsock::listen_tcp(0, err, "127.0.0.1");
  uint16_t p = netsock::local_port(l);
  netsock::close(l);
  return p;
}

}  // namespace nettest

}  // namespace korvel
