// Hosting and joining over real loopback connections. The game runs its flow on the simulated clock
// while a thread of the test plays the other side with real sockets; every wait on either side is
// bounded, and a scripted closing of the window ends any flow that would run on.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "audio/music.h"
#include "files/assets.h"
#include "files/lang.h"
#include "files/settings.h"
#include "game/state.h"
#include "io/input.h"
#include "net/full_listener.h"
#include "game/history.h"
#include "match/joining.h"
#include "match/protocol.h"
#include "match/session.h"
#include "net/session_state.h"
#include "net/transport.h"
#include "net/net_fixture.h"
#include "match/runner.h"

using namespace korvel;

namespace {

// Reads from `s` until `wanted` has arrived (or `ms` of silence); returns all that was read.
std::string read_until(netsock::Socket s, const std::string& wanted, int ms = 3000) {
  std::string got;
  char buf[4096];
  while (got.find(wanted) == std::string::npos) {
    if (netsock::wait_readable(s, ms) != 1) break;
    std::size_t n = 0;
    if (netsock::recv_some(s, buf, sizeof buf, n) != netsock::Recv::Data) break;
    got.append(buf, n);
  }
  return got;
}

// The other side leaves: the farewell, then whatever the game still sends until it falls silent.
std::string say_goodbye(netsock::Socket s) {
  netsock::send_all(s, "_P_BYE$", 7);
  return read_until(s, "never", 300);
}

// Simulated media whose clock runs at most twenty times faster than real time, so that the test's
// own thread, playing the other side in real time, keeps pace with the game's waits.
class PacedSim : public media::SimMedia {
 public:
  void delay(uint32_t ms) override {
    SimMedia::delay(ms);
    // Measured against the real clock rather than slept per call: a sleep of 50 microseconds is far
    // longer on some systems and next to nothing on others (Wine).
    simulated_ += ms;
    const auto due = started_ + std::chrono::microseconds(50 * simulated_);
    if (due > std::chrono::steady_clock::now()) std::this_thread::sleep_until(due);
  }

 private:
  std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
  uint64_t simulated_ = 0;
};

class Session : public NetTest {
 protected:
  PacedSim paced;
  std::thread other;
  uint16_t port = 0;

  void SetUp() override {
    NetTest::SetUp();
    media::set(&paced);
    HOST_BIND_ADDRESS = "127.0.0.1";
    port = nettest::free_port();
    // Whatever happens, the game's flow ends: a closed window ends the program (here: the test's flow).
    paced.quit_at(600 * 1000);
  }
  void TearDown() override {
    if (other.joinable()) other.join();
    HOST_BIND_ADDRESS.clear();
    NetTest::TearDown();
  }

  // Runs a flow; an orderly exit (the safety net) ends it too. Then the other side's script, if one
  // was started, is waited for, so that what it read can be checked.
  template <typename F>
  void run(F&& flow) {
    try {
      flow();
    } catch (const ProgramExit&) {
      ADD_FAILURE() << "the flow did not end by itself";
    }
    if (other.joinable()) other.join();
  }

  void auto_host() {
    R.AUTO.mode = "host";
    R.AUTO.port = std::to_string(port);
  }
  // The game joins `address` at the test's port.
  void join_at(const std::string& address) {
    CFG.ip = address;
    CFG.port = port;
  }

  // Plays the host the game joins, in the other thread: takes the game's connection on `listener`
  // (nobody within 3 s: the script never runs), hands it to `script` and closes it after.
  template <typename F>
  void play_host(netsock::Socket listener, F script) {
    other = std::thread([listener, script] {
      if (netsock::wait_readable(listener, 3000) != 1) return;
      netsock::Socket s = netsock::accept_one(listener);
      netsock::set_blocking(s, true);
      script(s);
      netsock::close(s);
    });
  }
  // Plays the guest that joins the game's host at `address`, in the other thread: connects, trying
  // for 3 s while the game opens its port, hands the connection to `script` and closes it after.
  template <typename F>
  void play_guest(const std::string& address, F script) {
    other = std::thread([address, script, to_port = port] {
      std::string err;
      netsock::Socket s;
      for (int i = 0; i < 300 && !s.valid(); ++i) {
        s = netsock::connect_tcp(address, to_port, err);
        if (!s.valid()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      if (!s.valid()) return;
      script(s);
      netsock::close(s);
    });
  }

  int said(const std::string& text) const {
    auto s = paced.spoken();
    return static_cast<int>(std::count(s.begin(), s.end(), text));
  }
  // How many titles named the address.
  int named(const std::string& address) const {
    auto s = paced.spoken();
    return static_cast<int>(
        std::count_if(s.begin(), s.end(), [&](const std::string& t) { return t.find(address) != std::string::npos; }));
  }
};

TEST_F(Session, EscapeWhileTheHostWaitsSendsNothingAndShutsThePort) {
  auto_host();
  paced.tap_at(200, SDLK_ESCAPE);
  run(CreateServer);
  EXPECT_EQ(SESS.AmServer, 1);
  EXPECT_FALSE(SESS.OPID.has_value());
  EXPECT_EQ(said("Disconnected"), 0);
  std::string err;
  netsock::Socket late = netsock::connect_tcp("127.0.0.1", port, err);
  EXPECT_FALSE(late.valid()) << "nobody listens any more";
  netsock::close(late);
}

TEST_F(Session, TheHostHandsOverItsSettingsAndPlaysUntilTheGuestLeaves) {
  auto_host();
  R.AUTO.gamemode = 3;
  R.NetDifficulty = 4;
  std::string got, knock_error;
  bool second_refused = false;
  play_guest("127.0.0.1", [&](netsock::Socket s) {
    netsock::send_all(s, "_P_HI1.25$", 10);
    got = read_until(s, "_P_VARIFIED3$_P_ND4$_P_ND4$");
    // A second guest finds nobody listening.
    netsock::Socket knock = netsock::connect_tcp("127.0.0.1", port, knock_error);
    second_refused = !knock.valid();
    netsock::close(knock);
    netsock::send_all(s, "_P_R$", 5);
    got += read_until(s, "_P_VG$");
    netsock::send_all(s, "_P_CHAThej$_P_BYE$", 18);
    got += read_until(s, "never", 300);
  });
  run(CreateServer);
  EXPECT_EQ(got.rfind("_P_VARIFIED3$_P_ND4$_P_ND4$", 0), 0u) << got;
  EXPECT_TRUE(got.find("_P_S0$_P_VG$") != std::string::npos || got.find("_P_S1$_P_VG$") != std::string::npos) << got;
  EXPECT_TRUE(second_refused);
  EXPECT_EQ(R.Config_PointsToWin, 21);
  EXPECT_DOUBLE_EQ(R.T.BallBaseSpeed, 0.15);
  EXPECT_EQ(said("Client connected"), 1);
  EXPECT_EQ(said("New match started"), 1);
  EXPECT_EQ(said("Opponent: hej"), 1);
  EXPECT_EQ(said("Disconnected"), 1);
  EXPECT_FALSE(SESS.OPID.has_value());
  EXPECT_TRUE(M.ExitToMenu);
}

TEST_F(Session, AHostThatCannotListenSaysSoAndReturns) {
  std::string err;
  netsock::Socket taken = netsock::listen_tcp(port, err, "127.0.0.1");
  ASSERT_TRUE(taken.valid());
  auto_host();
  run(CreateServer);
  EXPECT_EQ(said("Error: cannot listen on port " + std::to_string(port)), 1);
  EXPECT_GE(paced.now(), 1000u);
  netsock::close(taken);
  for (const char* bad : {"0", "70000", "-5"}) {
    R.AUTO.port = bad;
    run(CreateServer);
  }
  EXPECT_EQ(said("Error: cannot listen on port 70000"), 1);
  EXPECT_EQ(said("Error: cannot listen on port 0"), 1);
}

TEST_F(Session, TheGuestTakesTheSettingsFromOneChunkWithoutAnnouncingTheLevel) {
  std::string err;
  netsock::Socket listener = netsock::listen_tcp(port, err, "127.0.0.1");
  ASSERT_TRUE(listener.valid());
  join_at("127.0.0.1");
  std::string got;
  play_host(listener, [&](netsock::Socket s) {
    got = read_until(s, "_P_HI1.25$");
    netsock::send_all(s, "_P_VARIFIED3$_P_ND5$", 20);
    got += read_until(s, "_P_R$_P_R$");
    netsock::send_all(s, "_P_ND3$_P_BYE$", 14);
    got += read_until(s, "never", 300);
  });
  run(ConnectToServer);
  netsock::close(listener);
  EXPECT_EQ(got, "_P_HI1.25$_P_R$_P_R$");
  EXPECT_EQ(R.Config_PointsToWin, 21);
  EXPECT_EQ(said("Connected to server"), 1);
  EXPECT_EQ(said("Host net difficulty: Impossible"), 0) << "the level of the settings is not announced";
  EXPECT_EQ(R.NetDifficulty, 3) << "the later level line is the parser's";
  EXPECT_EQ(said("Disconnected"), 1);
  EXPECT_FALSE(SESS.ConnectionHND.has_value());
}

TEST_F(Session, AnAutomaticGuestWhoseHostIsSilentPlaysOnAfter2000ms) {
  std::string err;
  netsock::Socket listener = netsock::listen_tcp(port, err, "127.0.0.1");
  ASSERT_TRUE(listener.valid());
  R.AUTO.mode = "client";
  R.AUTO.ip = "127.0.0.1";
  R.AUTO.port = std::to_string(port);
  std::string got;
  play_host(listener, [&](netsock::Socket s) {
    got = read_until(s, "_P_R$", 10000);
    got += say_goodbye(s);
  });
  run(ConnectToServer);
  netsock::close(listener);
  EXPECT_EQ(got, "_P_HI1.25$_P_R$");
  EXPECT_EQ(R.Config_PointsToWin, 11);
  EXPECT_EQ(said("Disconnected"), 1);
}

TEST_F(Session, EscapeInTheGuestsWaitSaysGoodbyeAndLeavesNoConnection) {
  std::string err;
  netsock::Socket listener = netsock::listen_tcp(port, err, "127.0.0.1");
  ASSERT_TRUE(listener.valid());
  join_at("127.0.0.1");
  paced.tap_at(300, SDLK_ESCAPE);
  std::string got;
  play_host(listener, [&](netsock::Socket s) {
    got = read_until(s, "never", 3000);  // to the end of the guest's stream
  });
  run(ConnectToServer);
  netsock::close(listener);
  EXPECT_EQ(got, "_P_HI1.25$_P_BYE$");
  EXPECT_FALSE(SESS.ConnectionHND.has_value());
  EXPECT_FALSE(KeyboardPressed(SDLK_ESCAPE));
  // A later match against the computer ends without any report of a lost connection.
  M.VsBot = 1;
  ClearGame(0);
  EXPECT_EQ(said("Disconnected"), 0);
}

// The tracks the game has started so far, by file name.
std::vector<std::string> tracks_of(const media::SimMedia& m) {
  std::vector<std::string> out;
  for (const auto& p : m.music_started) out.push_back(std::filesystem::path(p).filename().string());
  return out;
}

TEST_F(Session, EachRoleHearsTheConnectionThenTheGameAndSilenceWhenThePeerLeaves) {
  struct Restore {
    std::string root = ROOT;
    ~Restore() { ROOT = root; }
  } restore;
  ROOT = KORVEL_SOURCE_ASSETS_DIR;
  std::string err;
  ASSERT_TRUE(paced.mix_open({44100, 0x8010, 2}, 512, nullptr, err));
  for (bool host : {true, false}) {
    SCOPED_TRACE(host ? "host" : "guest");
    paced.music_started.clear();
    netsock::Socket listener;
    if (host) {
      auto_host();
      R.AUTO.gamemode = 2;
      play_guest("127.0.0.1", [](netsock::Socket s) {
        netsock::send_all(s, "_P_HI1.25$", 10);
        read_until(s, "_P_ND2$_P_ND2$");
        netsock::send_all(s, "_P_R$", 5);
        read_until(s, "_P_VG$");
        say_goodbye(s);
      });
      run(CreateServer);
    } else {
      R.AUTO = {};
      listener = netsock::listen_tcp(port, err, "127.0.0.1");
      ASSERT_TRUE(listener.valid());
      join_at("127.0.0.1");
      play_host(listener, [](netsock::Socket s) {
        read_until(s, "_P_HI1.25$");
        netsock::send_all(s, "_P_VARIFIED2$_P_ND2$", 20);
        read_until(s, "_P_R$_P_R$");
        say_goodbye(s);
      });
      run(ConnectToServer);
    }
    netsock::close(listener);
    EXPECT_EQ(tracks_of(paced), (std::vector<std::string>{"connection.wav", "InGame.wav"}));
    EXPECT_FALSE(paced.music_playing()) << "the peer's farewell silences the game";
    EXPECT_EQ(MUS.MusicFilePlaying, "");
    EXPECT_EQ(said("Disconnected"), host ? 1 : 2);
  }
}

TEST_F(Session, AFailedConnectionIsReportedAndTheFlowReturns) {
  join_at("127.0.0.1");  // nobody listens
  JoinResult result = JoinResult::Played;
  run([&] { result = ConnectToServer(); });
  EXPECT_EQ(result, JoinResult::Failed);
  EXPECT_EQ(said("Connection failed"), 1);
  EXPECT_EQ(said(connecting_text("127.0.0.1")), 0) << "refused at once: nothing to wait for";
  EXPECT_GE(paced.now(), 1000u);
  EXPECT_FALSE(SESS.ConnectionHND.has_value());
}

// ---- a host that never answers: the window stays the player's ----

class NeverAnswered : public Session {
 protected:
  FullListener full;
  void SetUp() override {
    Session::SetUp();
    ASSERT_TRUE(full.full()) << "the listener's backlog could not be filled";
    CFG.ip = "127.0.0.1";
    CFG.port = full.port();
  }
};

TEST_F(NeverAnswered, EscapeCancelsTheAttemptWithinOnePass) {
  paced.tap_at(2000, SDLK_ESCAPE);
  JoinResult result = JoinResult::Played;
  run([&] { result = ConnectToServer(); });
  EXPECT_EQ(result, JoinResult::Cancelled);
  EXPECT_EQ(named("127.0.0.1"), 1) << "the address is said once, as the attempt begins";
  EXPECT_EQ(said(connecting_text("127.0.0.1")), 0);
  EXPECT_EQ(said("Connection failed"), 0);
  // One pass of the wait is under 20 ms; the key's release (5 ms later) is waited for.
  EXPECT_GE(paced.now(), 2000u);
  EXPECT_LT(paced.now(), 2030u);
  EXPECT_FALSE(SESS.ConnectionHND.has_value());
  EXPECT_FALSE(KeyboardPressed(SDLK_ESCAPE));
}

TEST_F(NeverAnswered, TheAttemptFailsAfterTenSeconds) {
  JoinResult result = JoinResult::Played;
  run([&] { result = ConnectToServer(); });
  EXPECT_EQ(result, JoinResult::Failed);
  EXPECT_EQ(named("127.0.0.1"), 1) << "the address is said once, as the attempt begins";
  EXPECT_EQ(said("Connection failed"), 1);
  // Ten seconds of trying, then the 1000 ms pause after the message.
  EXPECT_GE(paced.now(), kJoinTimeLimitMs + 1000);
  EXPECT_LT(paced.now(), kJoinTimeLimitMs + 1000 + 40);
  EXPECT_FALSE(SESS.ConnectionHND.has_value());
}

TEST_F(NeverAnswered, TheWindowsCloseIsServedDuringTheAttempt) {
  paced.quit_at(3000);
  bool ended = false;
  try {
    ConnectToServer();
  } catch (const ProgramExit&) {
    ended = true;
  }
  EXPECT_TRUE(ended);
  EXPECT_LT(paced.now(), 3030u);
}

TEST_F(NeverAnswered, InPolishTooTheAddressIsSaidOnce) {
  CFG.config_Language = "pl";
  paced.tap_at(500, SDLK_ESCAPE);
  run([&] { ConnectToServer(); });
  EXPECT_EQ(named("127.0.0.1"), 1);
  EXPECT_EQ(said("\u0141\u0105czenie z 127.0.0.1\u2026"), 0) << "the attempt's address is not said again";
}

// ---- names and both address families ----

TEST_F(Session, AHostNameIsLookedUpAwayFromTheWindowAndJoined) {
  std::string err;
  netsock::Socket listener = netsock::listen_tcp(port, err, "127.0.0.1");
  ASSERT_TRUE(listener.valid());
  std::vector<netsock::Address> local = netsock::resolve("localhost", port, false, err);
  bool has_v4 = false;
  for (const auto& a : local) has_v4 = has_v4 || netsock::address_text(a) == "127.0.0.1:" + std::to_string(port);
  if (!has_v4) GTEST_SKIP() << "\"localhost\" does not name 127.0.0.1 on this machine";
  join_at("localhost");
  std::string got;
  play_host(listener, [&](netsock::Socket s) {
    got = read_until(s, "_P_HI1.25$");
    netsock::send_all(s, "_P_BYE$", 7);
  });
  const uint64_t lookups = name_lookups_started();
  paced.tap_at(3000, SDLK_ESCAPE);  // the settings never come: the guest's wait is left
  run([&] { ConnectToServer(); });
  netsock::close(listener);
  EXPECT_EQ(name_lookups_started(), lookups + 1);
  EXPECT_EQ(got, "_P_HI1.25$");
  EXPECT_EQ(said("Connected to server"), 1);
}

TEST(JoinAttempt, EachAddressIsTriedInTurnWithinTheTimeLimit) {
  std::string err;
  netsock::Socket listener = netsock::listen_tcp(0, err, "127.0.0.1");
  ASSERT_TRUE(listener.valid());
  const uint16_t open_port = netsock::local_port(listener);
  FullListener full;
  ASSERT_TRUE(full.full());
  const uint16_t dead_port = nettest::free_port();
  JoinAttempt a;
  join_begin(a, "127.0.0.1", open_port, 0);
  // Three addresses: one refused at once, one that never answers, then the host.
  a.addresses = netsock::resolve("127.0.0.1", dead_port, true, err);
  auto more = netsock::resolve("127.0.0.1", full.port(), true, err);
  a.addresses.insert(a.addresses.end(), more.begin(), more.end());
  more = netsock::resolve("127.0.0.1", open_port, true, err);
  a.addresses.insert(a.addresses.end(), more.begin(), more.end());
  ASSERT_EQ(a.addresses.size(), 3u);
  netsock::close(a.trying);
  a.next = 0;

  netsock::Socket conn;
  uint32_t now = 0;
  JoinStep step = JoinStep::Pending;
  // The refused one gives way at once; the silent one keeps half of the time left (5000 ms).
  for (; now <= kJoinTimeLimitMs && (step = join_poll(a, now, conn)) == JoinStep::Pending; now += 10)
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  EXPECT_EQ(step, JoinStep::Connected);
  EXPECT_GE(now, 5000u);
  EXPECT_LT(now, 5100u);
  EXPECT_TRUE(conn.valid());
  netsock::close(conn);
  netsock::close(listener);
}

TEST(Listener, WithoutAnAddressItTakesIPv6AndIPv4) {
  std::string err;
  netsock::Socket probe = netsock::listen_tcp(0, err, "::1");
  const bool ipv6 = probe.valid();
  netsock::close(probe);
  netsock::Socket l = netsock::listen_tcp(0, err);
  ASSERT_TRUE(l.valid()) << err;
  const uint16_t p = netsock::local_port(l);
  std::vector<std::string> targets{"127.0.0.1"};
  if (ipv6) targets.push_back("::1");
  for (const std::string& to : targets) {
    netsock::Socket c = netsock::connect_tcp(to, p, err);
    ASSERT_TRUE(c.valid()) << to << ": " << err;
    ASSERT_EQ(netsock::wait_readable(l, 2000), 1) << to;
    netsock::Socket in = netsock::accept_one(l);
    EXPECT_TRUE(in.valid()) << to;
    netsock::close(in);
    netsock::close(c);
  }
  netsock::close(l);
  if (!ipv6) GTEST_SKIP() << "no IPv6 loopback on this machine: only IPv4 was checked";
}

// One point over each address family, the game hosting (on every interface) or joining, the test
// playing the other side by the protocol.
class OverAddress : public Session, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    Session::SetUp();
    std::string err;
    netsock::Socket probe = netsock::listen_tcp(0, err, GetParam());
    if (!probe.valid()) GTEST_SKIP() << "no IPv6 loopback on this machine (" << err << ")";
    netsock::close(probe);
    L_Text[18] = "You";
    L_Text[19] = "Opponent:";
  }
};

TEST_P(OverAddress, TheGameJoinsAndLosesAPoint) {
  std::string err;
  netsock::Socket listener = netsock::listen_tcp(port, err, GetParam());
  ASSERT_TRUE(listener.valid()) << err;
  join_at(GetParam());
  std::string got;
  play_host(listener, [&](netsock::Socket s) {
    got = read_until(s, "_P_HI1.25$");
    netsock::send_all(s, "_P_VARIFIED1$_P_ND5$", 20);
    got += read_until(s, "_P_R$_P_R$");
    // The host serves straight down the middle; the guest never moves, so the ball passes it.
    const std::string start = "_P_S1$_P_VG$";
    netsock::send_all(s, start.data(), start.size());
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const std::string serve = "_P_BD3$_P_BQ0$_P_BS900$_P_BE$";
    netsock::send_all(s, serve.data(), serve.size());
    got += read_until(s, "_P_G$", 5000);
    got += say_goodbye(s);
  });
  run([&] { ConnectToServer(); });
  netsock::close(listener);
  EXPECT_EQ(got, "_P_HI1.25$_P_R$_P_R$_P_G$");
  EXPECT_EQ(said("You: 0 Opponent: 1"), 1);
  EXPECT_EQ(said("Disconnected"), 1);
}

TEST_P(OverAddress, TheGameHostsOnEveryInterfaceAndAPointIsPlayed) {
  auto_host();
  HOST_BIND_ADDRESS.clear();  // the game's own listener: every interface, both families
  // Whoever serves: the game's serve key is pressed now and then (it does nothing on the other side).
  for (uint32_t t = 5000; t < 20000; t += 400) paced.tap_at(t, SDLK_UP);
  std::string got;
  play_guest(GetParam(), [&](netsock::Socket s) {
    netsock::send_all(s, "_P_HI1.25$", 10);
    got = read_until(s, "_P_ND2$_P_ND2$");
    netsock::send_all(s, "_P_R$", 5);
    got += read_until(s, "_P_VG$", 5000);
    if (got.find("_P_S0$") != std::string::npos) {
      // This side serves from its left edge, straight on, far from the host's paddle in the middle:
      // the host's serve key cannot reach it, and the host loses the point.
      const std::string serve = "_P_P3$_P_BD3$_P_BQ0$_P_BS900$_P_BE$";
      netsock::send_all(s, serve.data(), serve.size());
      got += read_until(s, "_P_G$", 5000);
    } else {
      // The host serves; once its ball lines are here, this side lets the ball pass.
      got += read_until(s, "_P_BE$", 8000);
      netsock::send_all(s, "_P_G$", 5);
      got += read_until(s, "never", 3000);
    }
    netsock::send_all(s, "_P_BYE$", 7);
  });
  run(CreateServer);
  EXPECT_NE(got.find("_P_VARIFIED2$"), std::string::npos) << got;
  const bool host_served = got.find("_P_S1$") != std::string::npos;
  if (host_served) {
    EXPECT_NE(got.find("_P_BE$"), std::string::npos) << got;
    EXPECT_EQ(said("You: 1 Opponent: 0"), 1);
  } else {
    EXPECT_NE(got.find("_P_G$"), std::string::npos) << got;
    EXPECT_EQ(said("You: 0 Opponent: 1"), 1);
  }
  EXPECT_EQ(said("Disconnected"), 1);
}

INSTANTIATE_TEST_SUITE_P(Families, OverAddress, ::testing::Values("127.0.0.1", "::1"),
                         [](const auto& info) { return std::string(info.index == 0 ? "IPv4" : "IPv6"); });

struct SettingsCase {
  const char* chunk;
  bool taken;
  int points;
  int level;
};

class HostSettings : public NetTest, public ::testing::WithParamInterface<SettingsCase> {};

TEST_P(HostSettings, AreReadFromTheCharacterAfterEachTag) {
  R.NetDifficulty = 2;
  EXPECT_EQ(take_host_settings(GetParam().chunk), GetParam().taken);
  EXPECT_EQ(R.Config_PointsToWin, GetParam().points);
  EXPECT_EQ(R.NetDifficulty, GetParam().level);
  EXPECT_TRUE(spoken().empty());
}

INSTANTIATE_TEST_SUITE_P(Table, HostSettings,
                         ::testing::Values(SettingsCase{"_P_VARIFIED1$_P_ND4$", true, 7, 4},
                                           SettingsCase{"_P_VARIFIED9$", true, 21, 2},
                                           SettingsCase{"_P_VARIFIEDx$_P_ND9$", true, 11, 5},
                                           SettingsCase{"_P_VARIFIED", true, 11, 2},
                                           SettingsCase{"_P_VARIFIED3$_P_NDz$", true, 21, 2},
                                           SettingsCase{"_P_ND5$_P_VARIFIED0$", true, 7, 5},
                                           SettingsCase{"_P_VARIF", false, 11, 2},
                                           SettingsCase{"_P_ND5$", false, 11, 2}));

TEST_F(NetTest, ClearingWithTheFarewellReachesAPeerThatIsStillThere) {
  connect_as(true);
  ClearGame(1);
  EXPECT_EQ(sent_to_peer(), "_P_BYE$");
  EXPECT_EQ(spoken(), std::vector<std::string>{"Disconnected"});
  ClearGame(1);  // nothing left to close or report
  EXPECT_EQ(spoken(), std::vector<std::string>{"Disconnected"});
}

TEST_F(NetTest, ClearingWithoutTheFarewellSendsNothing) {
  connect_as(false);
  arm_start_countdown(3000);
  M.GameActive = 1;
  M.paused = 1;
  M.Me.score = 5;
  ClearGame(0);
  EXPECT_EQ(sent_to_peer(), "");
  EXPECT_FALSE(SESS.CountdownTimer.has_value());
  EXPECT_EQ(M.GameActive + M.paused + M.Me.score, 0);
  EXPECT_TRUE(M.ExitToMenu);
  CustomSleep(3100);
  EXPECT_EQ(M.GameActive, 0) << "the cancelled countdown starts nothing";
}

}  // namespace
