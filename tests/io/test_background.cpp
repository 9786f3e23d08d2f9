// Waiting for the network with the window alive: the request runs on a worker while the game thread
// pumps events. The stand-in servers are real local sockets; the game's side runs on the simulated media.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/settings.h"
#include "io/background.h"
#include "io/input.h"
#include "report/tls_server.h"
#include "support/sim_fixture.h"

using namespace korvel;
using testing_tls::SilentServer;
using testing_tls::TlsServer;

namespace {

class PumpedWait : public SimTest {
 protected:
  // One limit serves as both the connect and the idle timeout. A test passes 60000 when something
  // else has to end the wait, and 300 when the stall itself is wanted.
  https::Request get(const std::string& path, long limit_ms) {
    https::Request r;
    r.path = path;
    r.connect_timeout_ms = limit_ms;
    r.idle_timeout_ms = limit_ms;
    return r;
  }
};

TEST_F(PumpedWait, EscapeGivesUpARequestToASilentServerAndIsSpent) {
  SilentServer silent;
  ASSERT_TRUE(silent.running());
  sim.tap_at(200, media::key::End);  // the master volume works on this screen as on every other
  sim.tap_at(400, media::key::Escape);
  PumpedRequest how;
  how.escape_cancels = true;
  // The minute-long limit keeps a timeout from being mistaken for the cancel. The End tap at 200
  // is due before the Escape at 400, so the volume can change only if events are handled during
  // the wait.
  const https::Response r = perform_while_pumping(silent.endpoint(), get("/", 60000), how);
  EXPECT_TRUE(r.cancelled);
  EXPECT_FALSE(r.answered);
  EXPECT_FALSE(r.stalled);
  EXPECT_LT(CFG.Config_MasterVolume, 100) << "events were pumped while waiting";
  // The clock must have reached the Escape, so the wait did not end early for some other reason.
  EXPECT_GE(sim.now(), 400u);
  EXPECT_FALSE(KeyboardPressed(media::key::Escape)) << "the screen that asked does not see the Escape again";
}

TEST_F(PumpedWait, WithoutEscapeCancellingTheKeyIsTheScreensAndTheServerIsGivenUpWhenItStalls) {
  SilentServer silent;
  ASSERT_TRUE(silent.running());
  sim.tap_at(100, media::key::Escape);
  // With the third argument left out, Escape does not cancel, and the request ends by its own 300
  // ms limit.
  const https::Response r = perform_while_pumping(silent.endpoint(), get("/", 300));
  EXPECT_FALSE(r.cancelled);
  EXPECT_TRUE(r.stalled) << r.error;
  EXPECT_FALSE(r.answered);
}

TEST_F(PumpedWait, ClosingTheWindowEndsTheGameAfterTheWorkerIsStopped) {
  SilentServer silent;
  ASSERT_TRUE(silent.running());
  sim.quit_at(300);
  // The quit comes out of the wait as a ProgramExit exception. A normal return would reach FAIL.
  try {
    perform_while_pumping(silent.endpoint(), get("/", 60000));
    FAIL() << "the game went on";
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.status, 0);
  }
}

TEST_F(PumpedWait, TheBodyIsFollowedQuarterByQuarter) {
  TlsServer server;
  ASSERT_TRUE(server.running());
  // 1 << 20 is 1048576 bytes, so one quarter is 262144 bytes.
  server.route("/big", {200, std::string(1 << 20, 'k')});
  std::vector<int> quarters;
  PumpedRequest how;
  how.on_quarter = [&](int q) { quarters.push_back(q); };
  std::string body;
  https::Request r = get("/big", 5000);
  r.on_body = [&](const char* d, std::size_t n) {
    body.append(d, n);
    return true;
  };
  const https::Response resp = perform_while_pumping(server.endpoint(), r, how);
  ASSERT_TRUE(resp.answered) << resp.error;
  EXPECT_EQ(resp.status, 200);
  EXPECT_EQ(body.size(), std::size_t{1} << 20);
  // The exact list is compared, so a quarter that is skipped, repeated or out of order fails, and
  // the last one must be reported too.
  EXPECT_EQ(quarters, (std::vector<int>{1, 2, 3, 4}));
}

}  // namespace
