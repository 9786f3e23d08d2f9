// The socket layer over real loopback connections.
#include <gtest/gtest.h>

#include <string>

#include "files/settings.h"
#include "korvel_version.h"
#include "net/socket.h"
#include "net_test_util.h"

using namespace korvel;

namespace {

struct Pair {
  netsock::Socket client, server;
  Pair() { EXPECT_TRUE(nettest::make_pair(client, server)); }
  ~Pair() {
    netsock::close(client);
    netsock::close(server);
  }
};

TEST(Socket, BytesTravelBothWays) {
  Pair p;
  const std::string greeting = std::string("_P_HI") + kGameVersion + "$";
  nettest::put(p.client, greeting);
  // TCP may deliver the text in pieces; read_all gathers them until the socket has been quiet for
  // 100 ms.
  EXPECT_EQ(nettest::read_all(p.server), greeting);
  nettest::put(p.server, "_P_VARIFIED2$_P_ND2$");
  EXPECT_EQ(nettest::read_all(p.client), "_P_VARIFIED2$_P_ND2$");
}

TEST(Socket, ReadinessWaitsNoLongerThanAsked) {
  Pair p;
  EXPECT_EQ(netsock::wait_readable(p.server, 0), 0);
  nettest::put(p.client, "x");
  EXPECT_EQ(netsock::wait_readable(p.server, 2000), 1);
  // The three results are 1 for readable, 0 for nothing within the time, and -1 for no usable
  // socket.
  EXPECT_EQ(netsock::wait_readable(netsock::Socket{}, 0), -1);
}

TEST(Socket, ThePeerClosingReadsAsTheEndOfItsStream) {
  Pair p;
  netsock::shutdown_both(p.client);
  // Pair's destructor closes this socket again. That does no harm, because close leaves the Socket
  // invalid and closing an invalid one does nothing.
  netsock::close(p.client);
  // The end of the stream counts as readable, so a caller learns of it only by reading.
  ASSERT_EQ(netsock::wait_readable(p.server, 2000), 1);
  char buf[16];
  // Starts at 99 so that the check below proves recv_some sets the count to 0.
  std::size_t got = 99;
  EXPECT_EQ(netsock::recv_some(p.server, buf, sizeof buf, got), netsock::Recv::Closed);
  EXPECT_EQ(got, 0u);
}

TEST(Socket, ANonBlockingReadWithNothingThereWouldBlock) {
  Pair p;
  // make_pair leaves the server's end blocking; without this switch the read would wait for bytes
  // that nobody sends.
  ASSERT_TRUE(netsock::set_blocking(p.server, false));
  char buf[16];
  std::size_t got = 0;
  EXPECT_EQ(netsock::recv_some(p.server, buf, sizeof buf, got), netsock::Recv::WouldBlock);
}

TEST(Socket, AReceiveTimeLimitEndsABlockingRead) {
  Pair p;
  ASSERT_TRUE(netsock::set_recv_timeout(p.client, 10));
  char buf[16];
  std::size_t got = 0;
  // A time limit that runs out gives the same result as a non-blocking read with nothing there.
  EXPECT_EQ(netsock::recv_some(p.client, buf, sizeof buf, got), netsock::Recv::WouldBlock);
}

TEST(Socket, SendingToAPeerThatLeftFailsWithoutKillingTheProcess) {
  Pair p;
  netsock::close(p.client);
  // The first sends may still be taken by the system; a bounded number of them must fail quietly.
  bool failed = false;
  for (int i = 0; i < 50 && !failed; ++i) {
    failed = !netsock::send_all(p.server, "_P_P15$", 7);
    netsock::wait_readable(p.server, 5);
  }
  EXPECT_TRUE(failed);
  EXPECT_EQ(netsock::send_once(netsock::Socket{}, "x", 1), -1);
  EXPECT_FALSE(netsock::send_all(netsock::Socket{}, "x", 1));
}

TEST(Socket, ListeningOnAPortInUseFailsWithAReason) {
  std::string err;
  netsock::Socket first = netsock::listen_tcp(0, err, "127.0.0.1");
  ASSERT_TRUE(first.valid());
  std::string why;
  // The first listener is still open, so its port is taken. The reason given must name the step
  // that failed.
  netsock::Socket second = netsock::listen_tcp(netsock::local_port(first), why, "127.0.0.1");
  EXPECT_FALSE(second.valid());
  EXPECT_NE(why.find("bind"), std::string::npos);
  netsock::close(first);
}

TEST(Socket, AListenerTakesOneWaitingConnectionAtATime) {
  std::string err;
  netsock::Socket l = netsock::listen_tcp(0, err, "127.0.0.1");
  ASSERT_TRUE(l.valid());
  EXPECT_FALSE(netsock::accept_one(l).valid());  // nobody waiting, and the listener does not block
  netsock::Socket c = netsock::connect_tcp("127.0.0.1", netsock::local_port(l), err);
  ASSERT_TRUE(c.valid());
  // The listener does not block, so accepting before the connection is ready would return an
  // invalid socket.
  ASSERT_EQ(netsock::wait_readable(l, 2000), 1);
  netsock::Socket s = netsock::accept_one(l);
  EXPECT_TRUE(s.valid());
  netsock::close(l);
  netsock::close(s);
  netsock::close(c);
  EXPECT_FALSE(c.valid());
}

TEST(Socket, ConnectingWhereNobodyListensFails) {
  // free_port closes its listener before it returns, so nothing is listening on the port it names.
  const uint16_t port = nettest::free_port();
  std::string err;
  netsock::Socket c = netsock::connect_tcp("127.0.0.1", port, err);
  EXPECT_FALSE(c.valid());
  EXPECT_FALSE(err.empty());
}

TEST(Socket, ClosingNoSocketIsHarmless) {
  netsock::Socket none;
  netsock::shutdown_both(none);
  netsock::close(none);
  EXPECT_FALSE(none.valid());
  EXPECT_EQ(netsock::local_port(none), 0);
}

}  // namespace
