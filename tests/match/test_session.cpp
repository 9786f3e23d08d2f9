// Hosting and joining over real loopback connections. The game runs its flow on the simulated clock
// while a thread of the test plays the other side with real sockets; every wait on either side is
// bounded, and a scripted closing of the window ends any flow that would run on.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/zentaro.h"
#include "audio/music.h"
#include "files/assets.h"
#include "files/lang.h"
#include "files/settings.h"
#include "game/history.h"
#include "game/state.h"
#include "io/input.h"
#include "korvel_version.h"
#include "match/joining.h"
#include "match/protocol.h"
#include "match/runner.h"
#include "match/session.h"
#include "net/full_listener.h"
#include "net/net_fixture.h"
#include "net/port_forward.h"
#include "net/session_state.h"
#include "net/transport.h"
#include "platform/os_recording.h"
#include "speech/speech.h"
#include "speech/speech_pacer.h"
#include "support/speech_record.h"

using namespace korvel;

namespace {

// What a game of this version says first.
const std::string kGreeting = std::string("_P_HI") + kGameVersion + "$";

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
    g_run.AUTO.mode = "host";
    g_run.AUTO.port = std::to_string(port);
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
  paced.tap_at(200, media::key::Escape);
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
  g_run.AUTO.gamemode = 3;
  g_run.NetDifficulty = 4;
  std::string got, knock_error;
  bool second_refused = false;
  play_guest("127.0.0.1", [&](netsock::Socket s) {
    netsock::send_all(s, kGreeting.data(), kGreeting.size());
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
  EXPECT_EQ(g_run.Config_PointsToWin, 21);
  EXPECT_DOUBLE_EQ(g_run.T.BallBaseSpeed, 0.15);
  EXPECT_EQ(said("Client connected"), 1);
  EXPECT_EQ(said("New match started"), 1);
  EXPECT_EQ(said("Opponent: hej"), 1);
  EXPECT_EQ(said("Disconnected"), 1);
  EXPECT_FALSE(SESS.OPID.has_value());
  EXPECT_TRUE(g_match.ExitToMenu);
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
    g_run.AUTO.port = bad;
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
    // The greeting's bytes, written out once: a new version is a deliberate change of this line too.
    got = read_until(s, "_P_HI1.25$");
    netsock::send_all(s, "_P_VARIFIED3$_P_ND5$", 20);
    got += read_until(s, "_P_R$_P_R$");
    netsock::send_all(s, "_P_ND3$_P_BYE$", 14);
    got += read_until(s, "never", 300);
  });
  run(ConnectToServer);
  netsock::close(listener);
  EXPECT_EQ(got, "_P_HI1.25$_P_R$_P_R$");
  EXPECT_EQ(g_run.Config_PointsToWin, 21);
  EXPECT_EQ(said("Connected to server"), 1);
  EXPECT_EQ(said("Host net difficulty: Impossible"), 0) << "the level of the settings is not announced";
  EXPECT_EQ(g_run.NetDifficulty, 3) << "the later level line is the parser's";
  EXPECT_EQ(said("Disconnected"), 1);
  EXPECT_FALSE(SESS.ConnectionHND.has_value());
}

TEST_F(Session, AnAutomaticGuestWhoseHostIsSilentPlaysOnAfter2000ms) {
  std::string err;
  netsock::Socket listener = netsock::listen_tcp(port, err, "127.0.0.1");
  ASSERT_TRUE(listener.valid());
  g_run.AUTO.mode = "client";
  g_run.AUTO.ip = "127.0.0.1";
  g_run.AUTO.port = std::to_string(port);
  std::string got;
  play_host(listener, [&](netsock::Socket s) {
    got = read_until(s, "_P_R$", 10000);
    got += say_goodbye(s);
  });
  run(ConnectToServer);
  netsock::close(listener);
  EXPECT_EQ(got, kGreeting + "_P_R$");
  EXPECT_EQ(g_run.Config_PointsToWin, 11);
  EXPECT_EQ(said("Disconnected"), 1);
}

TEST_F(Session, EscapeInTheGuestsWaitSaysGoodbyeAndLeavesNoConnection) {
  std::string err;
  netsock::Socket listener = netsock::listen_tcp(port, err, "127.0.0.1");
  ASSERT_TRUE(listener.valid());
  join_at("127.0.0.1");
  paced.tap_at(300, media::key::Escape);
  std::string got;
  play_host(listener, [&](netsock::Socket s) {
    got = read_until(s, "never", 3000);  // to the end of the guest's stream
  });
  JoinResult result = JoinResult::Played;
  run([&] { result = ConnectToServer(); });
  netsock::close(listener);
  EXPECT_EQ(result, JoinResult::LeftWhileWaiting);
  EXPECT_EQ(got, kGreeting + "_P_BYE$");
  EXPECT_FALSE(SESS.ConnectionHND.has_value());
  EXPECT_FALSE(KeyboardPressed(media::key::Escape));
  // A later match against the computer ends without any report of a lost connection.
  g_match.VsBot = 1;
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
  ROOT = KORVEL_SOURCE_ASSETS_DIR;
  std::string err;
  ASSERT_TRUE(paced.mix_open({44100, 0x8010, 2}, 512, nullptr, err));
  for (bool host : {true, false}) {
    SCOPED_TRACE(host ? "host" : "guest");
    paced.music_started.clear();
    netsock::Socket listener;
    if (host) {
      auto_host();
      g_run.AUTO.gamemode = 2;
      play_guest("127.0.0.1", [](netsock::Socket s) {
        netsock::send_all(s, kGreeting.data(), kGreeting.size());
        read_until(s, "_P_ND2$_P_ND2$");
        netsock::send_all(s, "_P_R$", 5);
        read_until(s, "_P_VG$");
        say_goodbye(s);
      });
      run(CreateServer);
    } else {
      g_run.AUTO = {};
      listener = netsock::listen_tcp(port, err, "127.0.0.1");
      ASSERT_TRUE(listener.valid());
      join_at("127.0.0.1");
      play_host(listener, [](netsock::Socket s) {
        read_until(s, kGreeting);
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
  paced.tap_at(2000, media::key::Escape);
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
  EXPECT_FALSE(KeyboardPressed(media::key::Escape));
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
  paced.tap_at(500, media::key::Escape);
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
    got = read_until(s, kGreeting);
    netsock::send_all(s, "_P_BYE$", 7);
  });
  const uint64_t lookups = name_lookups_started();
  paced.tap_at(3000, media::key::Escape);  // the settings never come: the guest's wait is left
  run([&] { ConnectToServer(); });
  netsock::close(listener);
  EXPECT_EQ(name_lookups_started(), lookups + 1);
  EXPECT_EQ(got, kGreeting);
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
    got = read_until(s, kGreeting);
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
  EXPECT_EQ(got, kGreeting + "_P_R$_P_R$_P_G$");
  EXPECT_EQ(said("You: 0 Opponent: 1"), 1);
  EXPECT_EQ(said("Disconnected"), 1);
}

TEST_P(OverAddress, TheGameHostsOnEveryInterfaceAndAPointIsPlayed) {
  auto_host();
  HOST_BIND_ADDRESS.clear();  // the game's own listener: every interface, both families
  // Whoever serves: the game's serve key is pressed now and then (it does nothing on the other side).
  for (uint32_t t = 5000; t < 20000; t += 400) paced.tap_at(t, media::key::Up);
  std::string got;
  play_guest(GetParam(), [&](netsock::Socket s) {
    netsock::send_all(s, kGreeting.data(), kGreeting.size());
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
                         [](const auto& p) { return std::string(p.index == 0 ? "IPv4" : "IPv6"); });

struct SettingsCase {
  const char* buffer;
  bool taken;
  int points;
  int level;
  const char* left;  // what stays in the receive buffer
};

class HostSettings : public NetTest, public ::testing::WithParamInterface<SettingsCase> {};

TEST_P(HostSettings, AreReadFromTheCharacterAfterEachTagOnceTheLineIsWhole) {
  g_run.NetDifficulty = 2;
  append_received(GetParam().buffer);
  EXPECT_EQ(take_host_settings(), GetParam().taken);
  EXPECT_EQ(g_run.Config_PointsToWin, GetParam().points);
  EXPECT_EQ(g_run.NetDifficulty, GetParam().level);
  EXPECT_EQ(SESS.NTW_String, GetParam().left);
  EXPECT_TRUE(spoken().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, HostSettings,
    ::testing::Values(
        SettingsCase{"_P_VARIFIED1$_P_ND4$", true, 7, 4, ""}, SettingsCase{"_P_VARIFIED9$", true, 21, 2, ""},
        SettingsCase{"_P_VARIFIEDx$_P_ND9$", true, 11, 5, ""}, SettingsCase{"_P_VARIFIED$", true, 11, 2, ""},
        SettingsCase{"_P_VARIFIED3$_P_NDz$", true, 21, 2, ""}, SettingsCase{"_P_ND5$_P_VARIFIED1$", true, 7, 5, ""},
        SettingsCase{"_P_VARIFIED3$_P_ND5$_P_CHATx$", true, 21, 5, "_P_CHATx$"},
        SettingsCase{"_P_VARIFIED3$_P_ND", true, 21, 2, "_P_ND"},
        SettingsCase{"_P_VARIFIED3$_P_CHATx$_P_ND4$", true, 21, 2, "_P_CHATx$_P_ND4$"},
        SettingsCase{"_P_VARIFIED", false, 11, 2, "_P_VARIFIED"},
        SettingsCase{"_P_VARIFIED3", false, 11, 2, "_P_VARIFIED3"}, SettingsCase{"_P_VARIF", false, 11, 2, "_P_VARIF"},
        SettingsCase{"_P_CHATx$_P_VARIF", false, 11, 2, "_P_VARIF"}, SettingsCase{"_P_ND5$", false, 11, 2, ""}));

// The settings as the host sends them, cut at every byte over two reads of a real loopback
// connection, read the way the guest's wait reads them.
class SettingsCut : public NetTest, public ::testing::WithParamInterface<std::size_t> {};

const std::string kSettings = "_P_VARIFIED3$_P_ND5$";

TEST_P(SettingsCut, AreTakenWhenTheirLineIsWhole) {
  const std::size_t cut = GetParam();
  const std::size_t first_line = std::string("_P_VARIFIED3$").size();
  connect_as(false);
  g_run.NetDifficulty = 2;
  bool taken = false;
  std::size_t reads = 0;
  for (const std::string& part : {kSettings.substr(0, cut), kSettings.substr(cut)}) {
    if (part.empty()) continue;
    send_from_peer(part);
    wait_for_arrival();
    ASSERT_EQ(receive_available(*role_connection()), netsock::Recv::Data);
    ++reads;
    if (!taken) {
      taken = take_host_settings();
      // The settings are taken in the read that completes their line, never before.
      EXPECT_EQ(taken, reads == 2 || cut >= first_line || cut == 0) << "cut at " << cut;
    }
  }
  EXPECT_TRUE(taken);
  EXPECT_EQ(g_run.Config_PointsToWin, 21) << "cut at " << cut;
  // The level line is taken with the settings when it came in the same read; one that came later
  // waits whole in the buffer for the match's parser.
  const bool level_with_settings = cut < first_line || cut == kSettings.size();
  EXPECT_EQ(g_run.NetDifficulty, level_with_settings ? 5 : 2) << "cut at " << cut;
  EXPECT_EQ(SESS.NTW_String, level_with_settings ? "" : "_P_ND5$") << "cut at " << cut;
  EXPECT_TRUE(spoken().empty());
}

INSTANTIATE_TEST_SUITE_P(EveryByte, SettingsCut, ::testing::Range(std::size_t{0}, kSettings.size() + 1));

TEST_F(Session, TheGuestTakesSettingsSentOneByteAtATime) {
  std::string err;
  netsock::Socket listener = netsock::listen_tcp(port, err, "127.0.0.1");
  ASSERT_TRUE(listener.valid());
  join_at("127.0.0.1");
  std::string got;
  const auto dribble = [](netsock::Socket s, const std::string& text) {
    for (char c : text) {
      netsock::send_all(s, &c, 1);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  };
  play_host(listener, [&](netsock::Socket s) {
    got = read_until(s, kGreeting);
    dribble(s, "_P_VARIFIED3$");
    got += read_until(s, "_P_R$");
    dribble(s, "_P_ND5$");
    got += read_until(s, "_P_R$_P_R$");
    dribble(s, "_P_CHATZa\u017C\u00F3\u0142\u0107 g\u0119\u015Bl\u0105 ja\u017A\u0144$");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    got += say_goodbye(s);
  });
  run(ConnectToServer);
  netsock::close(listener);
  EXPECT_EQ(got, kGreeting + "_P_R$_P_R$");
  EXPECT_EQ(g_run.Config_PointsToWin, 21);
  EXPECT_EQ(g_run.NetDifficulty, 5);
  EXPECT_EQ(said("Host net difficulty: Impossible"), 1) << "a level after the settings is the parser's";
  EXPECT_EQ(said("Opponent: Za\u017C\u00F3\u0142\u0107 g\u0119\u015Bl\u0105 ja\u017A\u0144"), 1);
}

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
  g_match.GameActive = 1;
  g_match.paused = 1;
  g_match.Me.score = 5;
  ClearGame(0);
  EXPECT_EQ(sent_to_peer(), "");
  EXPECT_FALSE(SESS.CountdownTimer.has_value());
  EXPECT_EQ(g_match.GameActive + g_match.paused + g_match.Me.score, 0);
  EXPECT_TRUE(g_match.ExitToMenu);
  CustomSleep(3100);
  EXPECT_EQ(g_match.GameActive, 0) << "the cancelled countdown starts nothing";
}

}  // namespace

// ---- hosting from home: the router's forwarding ----

namespace {

// What the stand-in router was asked, in order; it answers from the helper thread.
struct FakeRouter {
  std::mutex lock;
  std::vector<std::string> calls;
  bool found = true;
  bool refuse = false;
  std::string address = "203.0.113.7";
  std::atomic<int> answer_after_ms{0};  // how long the router takes to answer, in real time

  std::vector<std::string> seen() {
    std::lock_guard<std::mutex> hold(lock);
    return calls;
  }
  void note(const std::string& call) {
    std::lock_guard<std::mutex> hold(lock);
    calls.push_back(call);
  }
};
FakeRouter* g_router = nullptr;

class FakeRouterClient : public RouterClient {
 public:
  bool find(const std::string& root_url, std::string& error) override {
    if (int ms = g_router->answer_after_ms.load()) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    g_router->note("find " + root_url);
    if (!g_router->found) error = "nobody answered";
    return g_router->found;
  }
  bool external_address(std::string& out, std::string&) override {
    g_router->note("address");
    out = g_router->address;
    return true;
  }
  bool add_mapping(uint16_t port, uint32_t lease_s, std::string& error) override {
    g_router->note("add " + std::to_string(port) + " " + std::to_string(lease_s));
    if (g_router->refuse) error = "refused (718)";
    return !g_router->refuse;
  }
  bool remove_mapping(uint16_t port, std::string&) override {
    // A router takes its time: a removal arrives well after it was asked for.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    g_router->note("remove " + std::to_string(port));
    return true;
  }
};

std::unique_ptr<RouterClient> make_fake_client() { return std::make_unique<FakeRouterClient>(); }

// Sets an environment variable (or removes it, for null) for one test, and puts back what was there.
struct ScopedEnv {
  std::string name;
  std::optional<std::string> before;
  ScopedEnv(const char* n, const char* value) : name(n) {
    if (const char* v = std::getenv(n)) before = v;
    put(value);
  }
  ~ScopedEnv() { put(before ? before->c_str() : nullptr); }
  void put(const char* value) {
#ifdef _WIN32
    _putenv_s(name.c_str(), value ? value : "");
#else
    if (value)
      ::setenv(name.c_str(), value, 1);
    else
      ::unsetenv(name.c_str());
#endif
  }
};

class HostingFromHome : public Session {
 protected:
  FakeRouter router;
  ScopedEnv upnp{"KORVEL_UPNP", nullptr};
  ScopedEnv root{"KORVEL_UPNP_ROOT_URL", "http://192.0.2.1:5000/rootDesc.xml"};

  void SetUp() override {
    Session::SetUp();
    g_router = &router;
    set_router_client_factory(&make_fake_client);
    auto_host();
  }
  void TearDown() override {
    Session::TearDown();
    wait_for_port_forwards(3000);
    g_router = nullptr;
  }

  // A guest that knocks only after a while (the router has long answered), greets, starts the match
  // and leaves, with the farewell or by just dropping the connection.
  void a_guest_plays(bool says_goodbye) {
    other = std::thread([says_goodbye, to_port = port] {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      std::string err;
      netsock::Socket s;
      for (int i = 0; i < 300 && !s.valid(); ++i) {
        s = netsock::connect_tcp("127.0.0.1", to_port, err);
        if (!s.valid()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      if (!s.valid()) return;
      netsock::send_all(s, kGreeting.data(), kGreeting.size());
      read_until(s, "_P_ND2$_P_ND2$");
      netsock::send_all(s, "_P_R$", 5);
      read_until(s, "_P_VG$");
      if (says_goodbye) say_goodbye(s);
      netsock::close(s);
    });
  }

  // The calls the router saw once every forwarding has ended.
  std::vector<std::string> router_calls_in_the_end() {
    wait_for_port_forwards(3000);
    EXPECT_EQ(port_forwards_pending(), 0);
    return router.seen();
  }

  std::vector<std::string> whole_forwarding() {
    const std::string p = std::to_string(port);
    return {"find http://192.0.2.1:5000/rootDesc.xml", "address", "add " + p + " 3600", "remove " + p};
  }
};

TEST_F(HostingFromHome, TheHostSaysWhereFriendsJoinAndTheForwardingGoesWithTheGuest) {
  for (bool says_goodbye : {true, false}) {
    SCOPED_TRACE(says_goodbye ? "the guest says goodbye" : "the guest's connection drops");
    router.calls.clear();
    paced.titles.clear();
    HIST.EventBuffer.clear();
    a_guest_plays(says_goodbye);
    run(CreateServer);
    const std::string line = internet_address_text("203.0.113.7", port, true);
    EXPECT_EQ(said(line), 1);
    EXPECT_EQ(line, "Friends on the internet can join at 203.0.113.7, port " + std::to_string(port) +
                        ". The address is copied to the clipboard.");
    EXPECT_EQ(paced.clipboard, "203.0.113.7");
    EXPECT_NE(std::find(HIST.EventBuffer.begin(), HIST.EventBuffer.end(), line), HIST.EventBuffer.end());
    EXPECT_EQ(said("Client connected"), 1);
    EXPECT_EQ(said("Disconnected"), 1);
    EXPECT_EQ(router_calls_in_the_end(), whole_forwarding());
    const std::string v6 = netsock::global_ipv6_address();
    if (!v6.empty()) {
      EXPECT_NE(std::find(HIST.EventBuffer.begin(), HIST.EventBuffer.end(), ipv6_address_text(v6, port)),
                HIST.EventBuffer.end());
    }
  }
}

TEST_F(HostingFromHome, EscapeWhileWaitingRemovesTheForwarding) {
  paced.tap_at(3000, media::key::Escape);
  run(CreateServer);
  EXPECT_EQ(said(internet_address_text("203.0.113.7", port, true)), 1);
  EXPECT_EQ(router_calls_in_the_end(), whole_forwarding());
}

TEST_F(HostingFromHome, ARouterThatRefusesCostsOneLineAndHostingGoesOn) {
  router.refuse = true;
  paced.tap_at(3000, media::key::Escape);
  run(CreateServer);
  EXPECT_EQ(said("The port could not be opened automatically."), 1);
  EXPECT_EQ(paced.clipboard, "");
  const std::string p = std::to_string(port);
  EXPECT_EQ(router_calls_in_the_end(),
            (std::vector<std::string>{"find http://192.0.2.1:5000/rootDesc.xml", "address", "add " + p + " 3600"}));
}

TEST_F(HostingFromHome, NoRouterCostsOneLineAndAGuestStillPlays) {
  router.found = false;
  a_guest_plays(true);
  run(CreateServer);
  EXPECT_EQ(said(port_not_opened_text()), 1);
  EXPECT_EQ(said("Client connected"), 1);
  EXPECT_EQ(said("Disconnected"), 1);
  EXPECT_EQ(router_calls_in_the_end(), (std::vector<std::string>{"find http://192.0.2.1:5000/rootDesc.xml"}));
}

TEST_F(HostingFromHome, AClipboardThatRefusesLeavesItsSentenceOut) {
  paced.clipboard_works = false;
  paced.tap_at(3000, media::key::Escape);
  run(CreateServer);
  EXPECT_EQ(said("Friends on the internet can join at 203.0.113.7, port " + std::to_string(port) + "."), 1);
}

TEST_F(HostingFromHome, InPolish) {
  CFG.config_Language = "pl";
  paced.tap_at(3000, media::key::Escape);
  run(CreateServer);
  EXPECT_EQ(said("Znajomi z internetu mog\u0105 do\u0142\u0105czy\u0107 pod adresem 203.0.113.7, port " +
                 std::to_string(port) + ". Adres skopiowano do schowka."),
            1);
}

TEST_F(HostingFromHome, TurnedOffThePlayerHearsNothingOfIt) {
  ScopedEnv off("KORVEL_UPNP", "0");
  paced.tap_at(3000, media::key::Escape);
  run(CreateServer);
  EXPECT_EQ(said(internet_address_text("203.0.113.7", port, true)), 0);
  EXPECT_EQ(said(port_not_opened_text()), 0);
  EXPECT_TRUE(router_calls_in_the_end().empty());
}

TEST_F(HostingFromHome, TheGamesEndRemovesAForwardingStillHeld) {
  // The window is closed while the host waits: the stack never unwinds in the game, so the forwarding
  // is ended by the work done before the program exits.
  auto forward = std::make_unique<PortForward>(port, "", make_router_client());
  for (int i = 0; i < 300 && !forward->outcome(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(forward->outcome().has_value());
  wait_for_port_forwards(3000);
  const std::string p = std::to_string(port);
  EXPECT_EQ(router.seen(), (std::vector<std::string>{"find ", "address", "add " + p + " 3600", "remove " + p}));
  forward.reset();
  EXPECT_EQ(port_forwards_pending(), 0);
}

TEST_F(HostingFromHome, TheLeaseIsRenewedWhileHosting) {
  auto forward = std::make_unique<PortForward>(port, "", make_router_client(), 5);
  const std::string add = "add " + std::to_string(port) + " 3600";
  for (int i = 0; i < 500; ++i) {
    const auto calls = router.seen();
    if (std::count(calls.begin(), calls.end(), add) >= 3) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  forward.reset();
  const auto calls = router_calls_in_the_end();
  EXPECT_GE(std::count(calls.begin(), calls.end(), add), 3);
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back(), "remove " + std::to_string(port));
}

TEST_F(HostingFromHome, HostingAgainAtOnceKeepsTheNewForwarding) {
  const std::string add = "add " + std::to_string(port) + " 3600";
  const std::string remove = "remove " + std::to_string(port);
  for (int round = 0; round < 5; ++round) {
    router.calls.clear();
    auto first = std::make_unique<PortForward>(port, "", make_router_client());
    for (int i = 0; i < 300 && !first->outcome(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    first.reset();  // hosting ends; its forwarding is being removed...
    auto second = std::make_unique<PortForward>(port, "", make_router_client());  // ...as hosting begins again
    for (int i = 0; i < 3000 && !second->outcome(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(second->outcome().has_value());
    EXPECT_TRUE(second->outcome()->opened);
    second.reset();
    wait_for_port_forwards(3000);
    // Each forwarding is removed before the next is made: the new one is never removed by the old
    // one's late removal while the game hosts.
    std::vector<std::string> adds_and_removes;
    for (const auto& c : router.seen())
      if (c == add || c == remove) adds_and_removes.push_back(c);
    EXPECT_EQ(adds_and_removes, (std::vector<std::string>{add, remove, add, remove})) << "round " << round;
  }
}

// The player's switch: no router is asked, and nothing is said of one.
TEST_F(HostingFromHome, TheNoUpnpSwitchAsksNoRouterAndSaysNothingOfIt) {
  parse_command_line({"--no-upnp"}, [] { return std::vector<std::string>{"en"}; });
  EXPECT_TRUE(HOSTING.NoPortForward);
  paced.tap_at(3000, media::key::Escape);
  run(CreateServer);
  EXPECT_EQ(said(internet_address_text("203.0.113.7", port, true)), 0);
  EXPECT_EQ(said(port_not_opened_text()), 0);
  EXPECT_TRUE(router_calls_in_the_end().empty());
}

// A guest joins before the router has answered: the address still goes to the history, unspoken.
TEST_F(HostingFromHome, ARouterAnswerAfterTheGuestJoinedGoesToTheHistory) {
  router.answer_after_ms = 100;
  other = std::thread([this, to_port = port] {
    std::string err;
    netsock::Socket s;
    for (int i = 0; i < 300 && !s.valid(); ++i) {
      s = netsock::connect_tcp("127.0.0.1", to_port, err);
      if (!s.valid()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (!s.valid()) return;
    netsock::send_all(s, kGreeting.data(), kGreeting.size());
    read_until(s, "_P_ND2$");
    // The guest stays until the router has answered, which is long after it joined.
    for (int i = 0; i < 300; ++i) {
      const auto calls = router.seen();
      if (std::find(calls.begin(), calls.end(), "add " + std::to_string(to_port) + " 3600") != calls.end()) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    say_goodbye(s);
    netsock::close(s);
  });
  run(CreateServer);
  const std::string line = internet_address_text("203.0.113.7", port, true);
  EXPECT_EQ(said("Client connected"), 1);
  EXPECT_EQ(said(line), 0) << "the player is busy with the guest";
  EXPECT_NE(std::find(HIST.EventBuffer.begin(), HIST.EventBuffer.end(), line), HIST.EventBuffer.end());
  EXPECT_EQ(router_calls_in_the_end(), whole_forwarding());
}

struct EnvCase {
  const char* value;
  bool enabled;
};
class UpnpSwitch : public ::testing::TestWithParam<EnvCase> {};
TEST_P(UpnpSwitch, OnlyAPlainNoTurnsItOff) {
  EXPECT_EQ(port_forward_enabled_from(GetParam().value), GetParam().enabled);
}
INSTANTIATE_TEST_SUITE_P(Table, UpnpSwitch,
                         ::testing::Values(EnvCase{nullptr, true}, EnvCase{"1", true}, EnvCase{"", true},
                                           EnvCase{"0", false}, EnvCase{" 0 ", false}, EnvCase{"no", false},
                                           EnvCase{"FALSE", false}, EnvCase{"Off", false}, EnvCase{"yes", true}));

// ---- Windows: the firewall's question ----

TEST_F(Session, OnWindowsTheFirstListenOfARunExplainsTheFirewallsQuestion) {
  ScopedEnv off("KORVEL_UPNP", "0");
  os::RecordingOs windows;
  windows.windows = true;
  os::ScopedOs use(windows);
  L_Text[4] = "Waiting for a player";
  auto_host();
  for (int i = 0; i < 2; ++i) {
    paced.tap_at(paced.now() + 500, media::key::Escape);
    run(CreateServer);
  }
  const std::string text = windows_firewall_text();
  EXPECT_EQ(text,
            "Windows may ask whether Korvel may accept connections: choose \"Allow access\", and tick public "
            "networks where it asks.");
  EXPECT_EQ(said(text), 1) << "once a run";
  const auto s = paced.spoken();
  const auto at = std::find(s.begin(), s.end(), text);
  ASSERT_NE(at, s.end());
  EXPECT_NE(std::find(at, s.end(), "Waiting for a player"), s.end()) << "before the game listens";
}

std::vector<bool> g_port_probes;  // whether a guest could connect, at each probe
uint16_t g_probe_port = 0;

void probe_the_port() {
  if (g_port_probes.size() >= 2) return;
  std::string err;
  netsock::Socket s = netsock::connect_tcp("127.0.0.1", g_probe_port, err);
  g_port_probes.push_back(s.valid());
  netsock::close(s);
}

// The firewall's question takes the foreground as soon as the port opens: the advice is heard first.
TEST_F(Session, OnWindowsThePortOpensOnlyOnceTheFirewallAdviceHasBeenHeard) {
  ScopedEnv off("KORVEL_UPNP", "0");
  os::RecordingOs windows;
  windows.windows = true;
  os::ScopedOs use(windows);
  PACE.enabled = true;
  L_Text[2] = "Hosting";
  L_Text[3] = "Opening the port.";
  L_Text[4] = "Waiting for a player";
  auto_host();
  // Probes from inside the game's pump, on the simulated clock: the advice goes up after the two lines
  // before it (about 1080 ms) and is read for 2000 ms.
  g_probe_port = port;
  g_port_probes.clear();
  PumpHooks& pump = pump_hooks();
  const auto countdown = pump.start_countdown;
  pump.start_countdown = probe_the_port;
  media::Event probe;
  probe.type = media::EventType::User;
  probe.user_type = START_COUNTDOWN_EVENT;
  paced.at(2500, probe);
  paced.at(4000, probe);
  paced.tap_at(5000, media::key::Escape);
  run(CreateServer);
  pump.start_countdown = countdown;
  EXPECT_EQ(g_port_probes, (std::vector<bool>{false, true}));
  const Timed t = timed(paced);
  const auto advice =
      std::find_if(t.begin(), t.end(), [](const auto& x) { return x.first == windows_firewall_text(); });
  ASSERT_NE(advice, t.end());
  EXPECT_LT(advice->second, 2500u);
}

// "Waiting for a player to join" is no longer true once one has: if it still waits its turn, it is dropped.
TEST_F(Session, TheWaitingLineIsNotSaidOnceAGuestHasJoined) {
  // On Windows the port opens only once the firewall advice has been heard, and nothing would be left
  // waiting ahead of the line; the line waits its turn the same way on every system.
  os::RecordingOs linux_os;
  os::ScopedOs use(linux_os);
  PACE.enabled = true;
  L_Text[3] = "Settings chosen. Opening the port.";
  L_Text[4] = "Waiting for a player to join. Press Escape to cancel.";
  // Speech ahead of it, so that the guest surely joins while it waits (about 3.8 s on the game's clock,
  // 190 ms of real time), but not so much that the match start (5 s after the guest joined) drops it.
  Speak(std::string(60, 'a'));
  auto_host();
  play_guest("127.0.0.1", [](netsock::Socket s) {
    netsock::send_all(s, kGreeting.data(), kGreeting.size());
    read_until(s, "_P_VG$", 5000);
    say_goodbye(s);
  });
  run(CreateServer);
  EXPECT_EQ(said("New match started"), 1);
  EXPECT_EQ(said(L_Text[4]), 0);
}

TEST_F(Session, ElsewhereTheFirewallIsNotMentioned) {
  ScopedEnv off("KORVEL_UPNP", "0");
  os::RecordingOs linux_os;
  os::ScopedOs use(linux_os);
  auto_host();
  paced.tap_at(500, media::key::Escape);
  run(CreateServer);
  EXPECT_EQ(said(windows_firewall_text()), 0);
}

}  // namespace
