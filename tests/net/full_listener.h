// A listener on 127.0.0.1 that never accepts, its backlog filled by the test's own connections: a
// further connection attempt to it neither succeeds nor fails (the system drops its packets), which
// is how a host that swallows packets looks to a joining guest.
#pragma once

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "net/socket.h"

namespace korvel {

class FullListener {
 public:
  FullListener() {
    std::string err;
    listener_ = netsock::listen_tcp(0, err, "127.0.0.1");
    port_ = netsock::local_port(listener_);
    if (!listener_.valid()) return;
    std::vector<netsock::Address> to = netsock::resolve("127.0.0.1", port_, true, err);
    if (to.empty()) return;
    // Connections are taken into the backlog until one hangs: from then on every attempt hangs.
    for (int i = 0; i < 16 && !full_; ++i) {
      netsock::Socket s = netsock::connect_start(to[0], err);
      if (!s.valid()) return;
      fillers_.push_back(s);
      full_ = true;
      for (int waited = 0; waited < 300; waited += 10) {
        if (netsock::connect_check(s, err) != 0) {
          full_ = false;
          break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    }
  }
  ~FullListener() {
    for (netsock::Socket& s : fillers_) netsock::close(s);
    netsock::close(listener_);
  }
  FullListener(const FullListener&) = delete;
  FullListener& operator=(const FullListener&) = delete;

  // True when a connection attempt to the port now hangs.
  bool full() const { return full_; }
  uint16_t port() const { return port_; }

 private:
  netsock::Socket listener_;
  uint16_t port_ = 0;
  std::vector<netsock::Socket> fillers_;
  bool full_ = false;
};

}  // namespace korvel
