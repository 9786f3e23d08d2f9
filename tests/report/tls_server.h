// A local HTTPS server for the tests (python3's http.server with ssl, tls_server.py) with a test CA made by
// openssl in a scratch folder. It stands in for the update server and the messaging service; it only
// ever listens on 127.0.0.1.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "report/https.h"

namespace korvel {

namespace testing_tls {

// The certificates, made once per test run.
struct Pki {
  std::string dir;
  std::string ca;                               // the CA the client is given
  std::string good_cert, good_key;              // issued by `ca` for 127.0.0.1
  std::string wrong_host_cert, wrong_host_key;  // issued by `ca` for another host name only
  std::string foreign_cert, foreign_key;        // issued for 127.0.0.1 by a CA the client does not know
};
const Pki& pki();

struct Route {
  Route(int s = 200, std::string b = {}, double delay = 0) : status(s), body(std::move(b)), delay_s(delay) {}
  static Route redirect(const std::string& to) {
    Route r(302);
    r.location = to;
    return r;
  }
  int status = 200;
  std::string body;
  double delay_s = 0;              // silence before anything is sent
  std::optional<std::size_t> cut;  // bytes of the body sent before the connection drops
  std::string location;            // a Location header
};

struct Recorded {
  std::string method;
  std::string path;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  std::string header(const std::string& name) const;  // empty when absent
};

class TlsServer {
 public:
  enum class Cert { Good, WrongHost, Foreign };
  explicit TlsServer(Cert cert = Cert::Good);
  ~TlsServer();
  TlsServer(const TlsServer&) = delete;
  TlsServer& operator=(const TlsServer&) = delete;

  bool running() const { return port_ > 0; }
  int port() const { return port_; }
  // What the client is given to reach this server.
  https::Server endpoint() const { return {"127.0.0.1", port_, pki().ca}; }

  void route(const std::string& path, const Route& r);
  std::vector<Recorded> requests() const;

 private:
  void write_routes() const;

  std::string dir_;
  pid_t pid_ = -1;
  int port_ = 0;
  std::vector<std::pair<std::string, Route>> routes_;
};

// A loopback port with nothing listening on it.
int closed_port();

// A server that takes every connection and never says a word: the connection is made, the secure
// handshake never comes. What a stalled or overloaded server looks like to the game.
class SilentServer {
 public:
  SilentServer();
  ~SilentServer();
  SilentServer(const SilentServer&) = delete;
  SilentServer& operator=(const SilentServer&) = delete;
  bool running() const { return port_ > 0; }
  https::Server endpoint() const { return {"127.0.0.1", port_, pki().ca}; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

// Runs a shell command; its exit status (-1 when it did not end normally).
int run(const std::string& command);

std::string slurp(const std::string& path);
void spit(const std::string& path, const std::string& content);

// A fresh scratch folder under the system's temporary folder, removed by the destructor.
class ScratchDir {
 public:
  explicit ScratchDir(const std::string& tag);
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

}  // namespace testing_tls

}  // namespace korvel
