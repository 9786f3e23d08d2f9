/*
 * Carries out one HTTPS request with libcurl, blocking the calling thread until it ends, and
 * returns the outcome as a Response. perform() configures an easy handle and run_transfer() drives
 * it, while the header, body and progress callbacks share one Transfer on perform()'s stack. A
 * callback can stop the transfer only by its return value, which libcurl turns into a general
 * error code, so it first leaves a flag in Transfer. perform() and describe() read those flags
 * afterwards to tell a deliberate stop from a failure. Through pointers in the Request, another
 * thread can cancel the transfer and follow its progress.
 */
#include "report/https.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <mutex>

namespace korvel {

namespace https {

namespace {

using Clock = std::chrono::steady_clock;

struct Transfer {
  const Request* req = nullptr;
  Response* resp = nullptr;
  CURL* curl = nullptr;
  // Body bytes accepted so far. It never passes max_body, so the subtraction in on_write cannot
  // wrap around.
  std::size_t received = 0;
  bool capped = false;          // stopped at max_body on purpose
  bool status_refused = false;  // an answer other than 200: its body is left unread
  bool sink_failed = false;
  bool idle_expired = false;
  curl_off_t last_down = 0;
  curl_off_t last_up = 0;
  Clock::time_point last_activity = Clock::now();
};

// Headers count as activity for the idle limit. Returning any number other than the full size
// would make libcurl abort.
std::size_t on_header(char*, std::size_t size, std::size_t nmemb, void* user) {
  static_cast<Transfer*>(user)->last_activity = Clock::now();
  return size * nmemb;
}

std::size_t on_write(char* data, std::size_t size, std::size_t nmemb, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const std::size_t n = size * nmemb;
  t->last_activity = Clock::now();
  long status = 0;
  curl_easy_getinfo(t->curl, CURLINFO_RESPONSE_CODE, &status);
  if (status != 200) {
    // The short return ends the transfer with CURLE_WRITE_ERROR; this flag lets perform() still
    // report an answer, with its status and an empty body.
    t->status_refused = true;
    return 0;
  }
  // With max_body 100, 90 bytes received and a chunk of 30, 10 are taken and the transfer is
  // capped. A body of exactly 100 bytes ends normally, since no chunk is cut.
  const std::size_t take = std::min(n, t->req->max_body - t->received);
  if (take > 0) {
    if (t->req->on_body) {
      if (!t->req->on_body(data, take)) {
        t->sink_failed = true;
        return 0;
      }
    } else {
      t->resp->body.append(data, take);
    }
    t->received += take;
    if (t->req->received) t->req->received->store(static_cast<std::int64_t>(t->received));
  }
  if (take < n) {
    t->capped = true;
    return 0;  // ends the transfer; the part wanted has arrived
  }
  return n;
}

int on_progress(void* user, curl_off_t down_total, curl_off_t down, curl_off_t, curl_off_t up) {
  auto* t = static_cast<Transfer*>(user);
  const auto now = Clock::now();
  if (t->req->cancel && t->req->cancel->load()) return 1;
  // The total is 0 while the length is unknown, so `expected` then keeps the -1 set by perform().
  if (t->req->expected && down_total > 0) t->req->expected->store(down_total);
  // Uploaded bytes count too, so a long POST body does not run into the idle limit while it is
  // still moving.
  if (down != t->last_down || up != t->last_up) {
    t->last_down = down;
    t->last_up = up;
    t->last_activity = now;
  }
  // Until the connection and the handshake are done, the connection time limit is the one that counts.
  curl_off_t pretransfer = 0;
  curl_easy_getinfo(t->curl, CURLINFO_PRETRANSFER_TIME_T, &pretransfer);
  if (pretransfer == 0) t->last_activity = now;
  if (t->req->idle_timeout_ms > 0 && now - t->last_activity > std::chrono::milliseconds(t->req->idle_timeout_ms)) {
    t->idle_expired = true;
    return 1;
  }
  return 0;
}

void global_init() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string build_url(const Server& server, const std::string& path) {
  std::string host = server.host;
  if (host.find(':') != std::string::npos && host.front() != '[') host = "[" + host + "]";
  std::string url = "https://" + host;
  if (server.port > 0) url += ":" + std::to_string(server.port);
  if (path.empty() || path.front() != '/') url += "/";
  return url + path;
}

// The library's words for a failure, with the request's path cut out should they ever quote it (a path
// can carry a secret such as the bot's token).
std::string describe(CURLcode code, const char* detail, const Request& req, const Transfer& t) {
  // The flags come first because libcurl's own text would only speak of an aborted callback or a
  // failed write.
  if (t.idle_expired) return "no data for " + std::to_string(req.idle_timeout_ms) + " ms";
  if (t.sink_failed) return "the body could not be stored";
  std::string text = curl_easy_strerror(code);
  if (detail && *detail) text += std::string(": ") + detail;
  // A path of a single "/" is left alone, as replacing it would cut every slash out of the
  // message.
  if (req.path.size() > 1) {
    for (std::size_t at; (at = text.find(req.path)) != std::string::npos;) text.replace(at, req.path.size(), "...");
  }
  return text;
}

// Runs the transfer to its end. The library's multi interface lets it wait in short slices, so that a
// request to give up (another thread sets Request::cancel) is seen within one slice, however silent the
// server is.
CURLcode run_transfer(CURL* curl, const Request& request, bool& cancelled) {
  constexpr int kSliceMs = 50;
  CURLM* multi = curl_multi_init();
  if (!multi) return curl_easy_perform(curl);
  if (curl_multi_add_handle(multi, curl) != CURLM_OK) {
    curl_multi_cleanup(multi);
    return curl_easy_perform(curl);
  }
  CURLcode rc = CURLE_OK;
  int running = 1;
  while (running) {
    if (curl_multi_perform(multi, &running) != CURLM_OK) {
      rc = CURLE_FAILED_INIT;
      break;
    }
    if (!running) break;
    if (request.cancel && request.cancel->load()) {
      cancelled = true;
      rc = CURLE_ABORTED_BY_CALLBACK;
      break;
    }
    if (curl_multi_poll(multi, nullptr, 0, kSliceMs, nullptr) != CURLM_OK) {
      rc = CURLE_FAILED_INIT;
      break;
    }
  }
  // curl_multi_perform reports only the state of the multi handle; the transfer's own result
  // arrives as a message. Without this loop a failed transfer would pass for CURLE_OK.
  if (!cancelled) {
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi, &left))
      if (msg->msg == CURLMSG_DONE && msg->easy_handle == curl) rc = msg->data.result;
  }
  // on_progress may see the cancel flag before the loop does. An expired idle limit gives the same
  // code, so the flag is read again to tell them apart.
  if (rc == CURLE_ABORTED_BY_CALLBACK && request.cancel && request.cancel->load()) cancelled = true;
  curl_multi_remove_handle(multi, curl);
  curl_multi_cleanup(multi);
  return rc;
}

}  // namespace

long tls_options(bool windows_tls, bool own_ca_file) {
  long options = 0;
  if (windows_tls) {
    options |= CURLSSLOPT_REVOKE_BEST_EFFORT;
    // The system's root certificates are added only when no CA file is given, so that a given file
    // is not widened by them.
    if (!own_ca_file) options |= CURLSSLOPT_NATIVE_CA;
  }
  return options;
}

Response perform(const Server& server, const Request& request) {
  Response resp;
  if (server.host.empty()) {
    resp.error = "no host configured";
    return resp;
  }
  global_init();
  CURL* curl = curl_easy_init();
  if (!curl) {
    resp.error = "the HTTPS client could not start";
    return resp;
  }

  Transfer t;
  t.req = &request;
  t.resp = &resp;
  t.curl = curl;
  char errbuf[CURL_ERROR_SIZE] = {};
  struct curl_slist* headers = nullptr;
  // A body would otherwise make the library wait for a "100 Continue" the server may never send.
  headers = curl_slist_append(headers, "Expect:");
  for (const std::string& h : request.headers) headers = curl_slist_append(headers, h.c_str());

  const std::string url = build_url(server, request.path);
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
  // Redirects are held to https as well: one that leads to plain http fails.
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!server.ca_file.empty()) {
    curl_easy_setopt(curl, CURLOPT_CAINFO, server.ca_file.c_str());
    // Clears the default certificate folder, so that the given file alone supplies the roots.
    curl_easy_setopt(curl, CURLOPT_CAPATH, nullptr);
  }
#if defined(_WIN32)
  constexpr bool kWindowsTls = true;
#else
  constexpr bool kWindowsTls = false;
#endif
  if (long options = tls_options(kWindowsTls, !server.ca_file.empty()); options != 0)
    curl_easy_setopt(curl, CURLOPT_SSL_OPTIONS, options);
  // Keeps libcurl from using signals for its timeouts, which does not suit a program with several
  // threads.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errbuf);
  curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, 65536L);
  if (!request.user_agent.empty()) curl_easy_setopt(curl, CURLOPT_USERAGENT, request.user_agent.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  if (request.method == "POST") {
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    // The explicit size lets a body contain zero bytes. libcurl does not copy the body, so the
    // request must stay unchanged until the transfer ends.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.c_str());
  } else {
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
  }
  if (request.connect_timeout_ms > 0) curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, request.connect_timeout_ms);
  if (request.total_timeout_ms > 0) curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, request.total_timeout_ms);
  // libcurl calls on_progress only with this option off; the idle limit depends on it.
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, on_progress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_write);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &t);

  t.last_activity = Clock::now();
  if (request.received) request.received->store(0);
  if (request.expected) request.expected->store(-1);
  bool cancelled = false;
  CURLcode rc = run_transfer(curl, request, cancelled);
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  // A write error counts as an answer only when on_write stopped on purpose; a failing sink takes
  // the error branch. A transfer that completed is reported as answered even if a cancel came
  // late.
  if (rc == CURLE_OK || (rc == CURLE_WRITE_ERROR && (t.capped || t.status_refused))) {
    resp.answered = true;
    resp.status = status;
  } else if (cancelled) {
    resp.cancelled = true;
    resp.error = "cancelled";
    resp.body.clear();
  } else {
    resp.error = describe(rc, errbuf, request, t);
    // CURLE_OPERATION_TIMEDOUT covers both the connection limit and the total limit, so a slow but
    // steady transfer can also end as stalled.
    resp.stalled = t.idle_expired || rc == CURLE_OPERATION_TIMEDOUT;
    resp.body.clear();
  }
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  return resp;
}

}  // namespace https

}  // namespace korvel
