/*
 * Runs https::perform against throwaway TLS servers on the loopback address and checks which
 * outcomes count as an answer. A test sets routes on its own server, builds a request with get(),
 * and passes it with server.endpoint(), which carries the port and the test CA. The result is
 * judged from the response, and in some tests also from the requests the server recorded or the
 * time taken. Routes have to be set before the request that uses them.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "files/settings.h"
#include "korvel_version.h"
#include "report/https.h"
#include "report/tls_server.h"

using namespace korvel;

using testing_tls::Route;
using testing_tls::TlsServer;

namespace {

// Both limits are 5 s, so a test that measures time either lowers one or expects to finish well
// below it.
https::Request get(const std::string& path) {
  https::Request r;
  r.path = path;
  r.user_agent = "Korvel-Test/1";
  r.connect_timeout_ms = 5000;
  r.idle_timeout_ms = 5000;
  return r;
}

// The steady clock keeps a change of the system time from bending the measured span.
double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

TEST(HttpsClient, FetchesFromATrustedServerWithTheGivenUserAgent) {
  TlsServer server;
  ASSERT_TRUE(server.running());
  server.route("/hello.txt", {200, "hello\nworld"});
  https::Response r = https::perform(server.endpoint(), get("/hello.txt"));
  EXPECT_TRUE(r.answered) << r.error;
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, "hello\nworld");
  auto reqs = server.requests();
  // This has to stop the test on a mismatch, because reqs[0] below would read past the end of an
  // empty list.
  ASSERT_EQ(reqs.size(), 1u);
  EXPECT_EQ(reqs[0].method, "GET");
  EXPECT_EQ(reqs[0].header("User-Agent"), "Korvel-Test/1");
}

TEST(HttpsClient, StopsReadingAtTheLimitAndStillCountsTheAnswer) {
  TlsServer server;
  server.route("/big", {200, std::string(5 * 1024 * 1024, 'x')});
  https::Request r = get("/big");
  // The body is 5,242,880 bytes, so a size of exactly 1024 shows that the client cut it, and doing
  // so must not turn the answer into a failure.
  r.max_body = 1024;
  https::Response resp = https::perform(server.endpoint(), r);
  EXPECT_TRUE(resp.answered) << resp.error;
  EXPECT_EQ(resp.status, 200);
  EXPECT_EQ(resp.body.size(), 1024u);
}

TEST(HttpsClient, TheBodyOfAnErrorAnswerIsNotRead) {
  TlsServer server;
  server.route("/gone", {404, "nothing to see"});
  int sink_calls = 0;
  https::Request r = get("/gone");
  // The first call would make the counter 1 and return true, so even a single delivered chunk
  // shows up in the count.
  r.on_body = [&](const char*, std::size_t) { return ++sink_calls > 0; };
  https::Response resp = https::perform(server.endpoint(), r);
  EXPECT_TRUE(resp.answered);
  EXPECT_EQ(resp.status, 404);
  EXPECT_EQ(sink_calls, 0);
}

TEST(HttpsClient, ServersItCannotTrustAreNeverAnswers) {
  struct Case {
    TlsServer::Cert cert;
    const char* what;
  };
  // Each certificate has one fault: Foreign names the right host but comes from another CA,
  // WrongHost comes from the known CA but names another host. Both checks are thus tested
  // separately.
  for (const Case& c : {Case{TlsServer::Cert::Foreign, "certificate from an unknown CA"},
                        Case{TlsServer::Cert::WrongHost, "certificate for another host"}}) {
    TlsServer server(c.cert);
    ASSERT_TRUE(server.running());
    server.route("/v", {200, kGameVersion});
    https::Response r = https::perform(server.endpoint(), get("/v"));
    EXPECT_FALSE(r.answered) << c.what;
    EXPECT_FALSE(r.error.empty()) << c.what;
    EXPECT_TRUE(r.body.empty()) << c.what;
  }
}

TEST(HttpsClient, WithoutAGivenCaTheSystemRootsDoNotVouchForATestServer) {
  TlsServer server;
  ASSERT_TRUE(server.running());
  server.route("/v", {200, kGameVersion});
  https::Server endpoint = server.endpoint();
  // Host and port stay as they were, so the missing CA file is the only thing that can make this
  // fetch fail.
  endpoint.ca_file.clear();
  EXPECT_FALSE(https::perform(endpoint, get("/v")).answered);
}

TEST(HttpsClient, RedirectsAreFollowedOnlyToHttps) {
  TlsServer server;
  const std::string base = "https://127.0.0.1:" + std::to_string(server.port());
  server.route("/moved", Route::redirect(base + "/here"));
  server.route("/here", {200, "arrived"});
  server.route("/downgrade", Route::redirect("http://127.0.0.1:" + std::to_string(server.port()) + "/here"));

  https::Response ok = https::perform(server.endpoint(), get("/moved"));
  EXPECT_TRUE(ok.answered) << ok.error;
  EXPECT_EQ(ok.body, "arrived");

  https::Response refused = https::perform(server.endpoint(), get("/downgrade"));
  // Either outcome passes, no answer at all or an answer with another status such as the 302
  // itself; only reaching the target's 200 is ruled out.
  EXPECT_FALSE(refused.answered && refused.status == 200);
  EXPECT_NE(refused.body, "arrived");
}

TEST(HttpsClient, ARefusedConnectionFailsAtOnce) {
  auto t0 = std::chrono::steady_clock::now();
  https::Response r = https::perform({"127.0.0.1", testing_tls::closed_port(), testing_tls::pki().ca}, get("/v"));
  EXPECT_FALSE(r.answered);
  // Well under the 5 s connect limit from get(), so the refusal itself ended the call and not the
  // timeout.
  EXPECT_LT(seconds_since(t0), 2.0);
}

TEST(HttpsClient, ASilentServerIsGivenUpAfterTheIdleLimit) {
  TlsServer server;
  ASSERT_TRUE(server.running());
  server.route("/slow", {200, "late", 4.0});
  https::Request r = get("/slow");
  r.idle_timeout_ms = 1000;
  auto t0 = std::chrono::steady_clock::now();
  https::Response resp = https::perform(server.endpoint(), r);
  // Taken before the checks so that they add nothing to the span. With a 1 s limit and a 4 s
  // silence, a result between 0.9 and 3 s means the client gave up before the reply was due.
  double took = seconds_since(t0);
  EXPECT_FALSE(resp.answered);
  EXPECT_EQ(server.requests().size(), 1u) << "the request reached the silent server";
  EXPECT_GE(took, 0.9);
  EXPECT_LT(took, 3.0);
}

TEST(HttpsClient, ADroppedConnectionMidBodyIsAFailure) {
  TlsServer server;
  ASSERT_TRUE(server.running());
  Route cut{200, std::string(200000, 'e')};
  // The server drops the connection after 70,000 of 200,000 bytes. The sink may already have taken
  // some of them when the failure is known, so whoever supplies on_body must discard partial data
  // if answered is false.
  cut.cut = 70000;
  server.route("/exe", cut);
  std::size_t got = 0;
  https::Request r = get("/exe");
  r.on_body = [&](const char*, std::size_t n) {
    got += n;
    return true;
  };
  https::Response resp = https::perform(server.endpoint(), r);
  EXPECT_FALSE(resp.answered);
  EXPECT_EQ(server.requests().size(), 1u) << "the request reached the server that dropped it";
  EXPECT_LE(got, 70000u);
}

TEST(HttpsClient, ErrorTextsNeverCarryThePath) {
  const std::string secret_path = "/bot1234567890:SECRET_secret-token_abcdefghijklmnopq/sendMessage";
  https::Request r = get(secret_path);
  r.method = "POST";
  r.body = "chat_id=1&text=x";
  // The first server refuses the connection and the other two have no usable host name, so error
  // texts from different kinds of failure are covered.
  for (const https::Server& s : {https::Server{"127.0.0.1", testing_tls::closed_port(), testing_tls::pki().ca},
                                 https::Server{"no host here", 0, ""}, https::Server{"", 0, ""}}) {
    https::Response resp = https::perform(s, r);
    EXPECT_FALSE(resp.answered);
    // The marker sits inside the path, so an error text quoting the full path or URL would contain
    // it.
    EXPECT_EQ(resp.error.find("SECRET"), std::string::npos) << resp.error;
  }
}
