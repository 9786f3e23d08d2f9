// The one HTTPS client of the game (feedback reports and the update check), on libcurl.
// Certificate and host-name checks are always on and only HTTPS is spoken, redirects included.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace korvel {

namespace https {

// Where requests go. The game uses its build-time hosts and the system's trust store; tests point it at
// a local server with a CA file of their own.
struct Server {
  std::string host;     // name or address; the server's certificate must be issued for it
  int port = 0;         // 0: 443
  std::string ca_file;  // empty: the roots the system trusts
};

struct Request {
  std::string method = "GET";  // "GET" or "POST"
  std::string path = "/";
  std::string user_agent;
  std::vector<std::string> headers;  // "Name: value"
  std::string body;                  // POST only
  long connect_timeout_ms = 0;       // connection and secure handshake; 0: none
  long idle_timeout_ms = 0;          // longest wait for the next byte either way; 0: none
  long total_timeout_ms = 0;         // the whole exchange; 0: none
  // Reading stops quietly after this many bytes of the body (the answer still counts as complete).
  std::size_t max_body = SIZE_MAX;
  // Takes the body of a 200 answer as it arrives; returning false abandons the transfer as failed.
  // Without it the body is kept in Response::body.
  std::function<bool(const char* data, std::size_t size)> on_body;
  // Another thread may give the exchange up by setting this; it ends within about 50 ms, as failed, with
  // Response::cancelled set.
  const std::atomic<bool>* cancel = nullptr;
  // Kept up to date for another thread: the bytes of the body received so far, and its whole length as
  // the server announced it (-1 while unknown).
  std::atomic<std::int64_t>* received = nullptr;
  std::atomic<std::int64_t>* expected = nullptr;
};

struct Response {
  bool answered = false;  // an answer arrived in full (or up to max_body); its status is in `status`
  long status = 0;        // the final HTTP status, after redirects
  std::string body;       // the body of a 200 answer, when no on_body was given
  // Why the exchange failed. Built from the library's error only: it never carries the request's path.
  std::string error;
  bool cancelled = false;  // given up through Request::cancel
  bool stalled = false;    // the server went silent past the idle limit, or a time limit ran out
};

// The TLS options a request is made with (CURLOPT_SSL_OPTIONS). On Windows (Schannel) the system's own
// roots are trusted where no CA file is given, and a certificate whose revocation cannot be checked (a
// network that blocks the revocation lists, as some firms and schools do) is accepted rather than
// refused; a certificate that is known to be revoked is still refused. `windows_tls`: Schannel is used.
long tls_options(bool windows_tls, bool own_ca_file);

// Performs one request. Never throws; the body of an answer other than 200 is not read.
Response perform(const Server& server, const Request& request);

}  // namespace https

}  // namespace korvel
