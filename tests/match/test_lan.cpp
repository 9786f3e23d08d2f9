// Play on this network, over real loopback sockets: the host's own address and its answers to a copy
// looking for games, and the list a joining copy hears and joins from. The game runs on the simulated
// clock while a thread of the test plays the other copy.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "files/config.h"
#include "files/lang.h"
#include "files/settings.h"
#include "game/history.h"
#include "game/state.h"
#include "korvel_version.h"
#include "match/lan_host.h"
#include "match/lan_join.h"
#include "match/session.h"
#include "net/discovery.h"
#include "net/local_net.h"
#include "net/net_fixture.h"
#include "net/udp.h"
#include "support/win_env.h"

using namespace korvel;

namespace {

// Simulated media whose clock runs at most twenty times faster than real time, so that the test's
// thread keeps pace with the game's waits.
class PacedSim : public media::SimMedia {
 public:
  // Real time is held back from the total of simulated waits, at 50 microseconds for each
  // simulated millisecond, so a key set for 4000 ms cannot arrive before 200 ms of real time. The
  // due time counts from the start and not from the last call, so a sleep that wakes late shortens
  // the next ones instead of adding up.
  void delay(uint32_t ms) override {
    SimMedia::delay(ms);
    simulated_ += ms;
    const auto due = started_ + std::chrono::microseconds(50 * simulated_);
    if (due > std::chrono::steady_clock::now()) std::this_thread::sleep_until(due);
  }

 private:
  std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
  uint64_t simulated_ = 0;
};

// Sets a variable of the environment for the life of the object. The destructor removes it and
// does not bring back an earlier value. A copy would remove it too when it died, so the fixture
// builds these in place with emplace.
struct Env {
  std::string name;
  Env(const char* n, const std::string& value) : name(n) { setenv(n, value.c_str(), 1); }
  ~Env() { unsetenv(name.c_str()); }
};

// Port 0 lets the system choose; the number is read while the socket is still open, then the
// socket is closed so that the code under test can bind that port itself.
uint16_t free_udp_port() {
  std::string err;
  netsock::Socket s = netsock::udp_open(0, false, err);
  const uint16_t p = netsock::local_port(s);
  netsock::close(s);
  return p;
}

// One datagram from `s` within `ms` of real time.
std::optional<std::string> receive(netsock::Socket s, int ms, uint32_t* from = nullptr, uint16_t* from_port = nullptr) {
  std::array<char, 2048> buf{};
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  // The limit is real time, not the game's clock: the thread that waits here does not drive the
  // simulation and must come back even if the game stands still.
  while (std::chrono::steady_clock::now() < end) {
    std::size_t got = 0;
    uint32_t a = 0;
    uint16_t p = 0;
    if (netsock::udp_receive(s, buf.data(), buf.size(), got, a, p)) {
      if (from) *from = a;
      if (from_port) *from_port = p;
      // Built from the received length, so zero bytes inside a datagram are kept and nothing of
      // the buffer after it is taken along.
      return std::string(buf.data(), got);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return std::nullopt;
}

constexpr uint32_t kLoopback = 0x7f000001;

// The test's main thread runs the game's blocking calls, while `other` plays the copy at the far
// end with plain sockets. Results pass through locals captured by reference, which are read only
// after `other` is joined, so they need no lock.
class Lan : public NetTest {
 protected:
  PacedSim paced;
  std::thread other;
  uint16_t port = 0;
  uint16_t udp_port = 0;
  // Optional because the values are known only in SetUp. They are destroyed with the fixture,
  // after TearDown has joined the thread, so the variables stay set while the thread runs.
  std::optional<Env> discovery_at, targets, interfaces;

  void SetUp() override {
    NetTest::SetUp();
    // Comes after the base set-up, so that the paced clock is the one in use whatever that set-up
    // installed.
    media::set(&paced);
    HOST_BIND_ADDRESS = "127.0.0.1";
    port = nettest::free_port();
    udp_port = free_udp_port();
    discovery_at.emplace("KORVEL_DISCOVERY_PORT", std::to_string(udp_port));
    // Nothing of these tests may leave this computer.
    targets.emplace("KORVEL_DISCOVERY_TARGETS", "127.0.0.1");
    interfaces.emplace("KORVEL_LOCAL_INTERFACES", "127.0.0.1/8,169.254.3.4/16,192.168.1.20/24,10.0.0.5/8");
    // A wait that never ends is cut off at 600 s of the game's clock, which is at least 30 s of
    // real time.
    paced.quit_at(600 * 1000);
  }
  void TearDown() override {
    // A std::thread destroyed while still joinable ends the whole program, so a test that has not
    // joined it is covered here.
    if (other.joinable()) other.join();
    NetTest::TearDown();
  }
  // Counts whole utterances only: a line spoken as part of a longer one does not count, which lets
  // a test tell the first announcement from its repetition by K.
  int said(const std::string& text) const {
    auto s = paced.spoken();
    return static_cast<int>(std::count(s.begin(), s.end(), text));
  }
};

TEST_F(Lan, AWaitingHostSaysItsAddressesAnswersQuestionsAndStopsWhenItStopsWaiting) {
  g_run.AUTO.mode = "host";
  g_run.AUTO.port = std::to_string(port);
  // Mode 3 and difficulty 4 differ from each other so that the offer parsed below would show them
  // swapped.
  g_run.AUTO.gamemode = 3;
  g_run.NetDifficulty = 4;
  L_Text[4] = "Waiting for a player";
  std::optional<GameOffer> offer;
  std::size_t answer_size = 0;
  bool small_question_answered = false, foreign_answered = false, second_too_soon = false;
  other = std::thread([&] {
    std::string err;
    netsock::Socket asker = netsock::udp_open(0, false, err);
    const std::string question = build_question();
    // The host opens its port after a moment: ask until it answers (3 s at most).
    std::optional<std::string> answer;
    for (int i = 0; i < 150 && !answer; ++i) {
      netsock::udp_send_to(asker, kLoopback, udp_port, question.data(), question.size());
      answer = receive(asker, 20);
    }
    if (!answer) return;
    answer_size = answer->size();
    offer = parse_answer(*answer);
    // Asked again at once: within 200 ms of the game's clock (10 ms here) the same asker hears nothing.
    netsock::udp_send_to(asker, kLoopback, udp_port, question.data(), question.size());
    second_too_soon = receive(asker, 5).has_value();
    // Up to 600 ms of the game's clock, past the 200 ms limit for one asker, so that the silence
    // after the next question comes from its size and not from its haste.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    const std::string tiny = build_question(24);
    netsock::udp_send_to(asker, kLoopback, udp_port, tiny.data(), tiny.size());
    small_question_answered = receive(asker, 50).has_value();
    // The opening line of another discovery protocol, 21 bytes long: a datagram that is not the
    // game's question must get no answer.
    netsock::udp_send_to(asker, kLoopback, udp_port, "M-SEARCH * HTTP/1.1\r\n", 21);
    foreign_answered = receive(asker, 50).has_value();
    netsock::close(asker);
  });
  paced.tap_at(4000, media::key::K);
  // Escape comes no sooner than 300 ms of real time. After the first answer the thread needs about
  // 5 + 30 + 50 + 50 = 135 ms, so its questions are meant to reach a host that is still waiting.
  paced.tap_at(6000, media::key::Escape);
  CreateServer();
  other.join();

  const std::string line =
      "On this network, friends can join at 192.168.1.20 or 10.0.0.5, port " + std::to_string(port) + ".";
  EXPECT_EQ(said(line), 1);
  EXPECT_NE(std::find(HIST.EventBuffer.begin(), HIST.EventBuffer.end(), line), HIST.EventBuffer.end());
  EXPECT_EQ(said("Waiting for a player " + line), 1) << "K says the hosting lines again";
  ASSERT_TRUE(offer);
  // The computer's name as the system gives it (a name that cannot be said is the game's own).
  EXPECT_FALSE(offer->name.empty());
  // rfind from position 0 tests for a prefix, so an offer may carry a shortened computer name.
  EXPECT_TRUE(computer_name().rfind(offer->name, 0) == 0 || offer->name == "Korvel") << offer->name;
  EXPECT_EQ(*offer, (GameOffer{kGameVersion, offer->name, port, 3, 4}));
  EXPECT_LE(answer_size, kQuestionSize);
  EXPECT_FALSE(second_too_soon);
  EXPECT_FALSE(small_question_answered) << "an answer never outgrows its question";
  EXPECT_FALSE(foreign_answered);

  // The wait is over: nobody answers any more.
  std::string err;
  netsock::Socket asker = netsock::udp_open(0, false, err);
  const std::string question = build_question();
  netsock::udp_send_to(asker, kLoopback, udp_port, question.data(), question.size());
  EXPECT_FALSE(receive(asker, 100));
  netsock::close(asker);
}

TEST_F(Lan, WithDiscoveryOffTheHostStillSaysItsAddressButAnswersNobody) {
  LAN_HOST.DiscoveryOff = true;
  g_run.AUTO.mode = "host";
  g_run.AUTO.port = std::to_string(port);
  bool answered = false;
  other = std::thread([&] {
    std::string err;
    netsock::Socket asker = netsock::udp_open(0, false, err);
    const std::string question = build_question();
    // Ten questions of 20 ms each take about 200 ms, less than the 300 ms or more that the host
    // waits before Escape.
    for (int i = 0; i < 10 && !answered; ++i) {
      netsock::udp_send_to(asker, kLoopback, udp_port, question.data(), question.size());
      answered = receive(asker, 20).has_value();
    }
    netsock::close(asker);
  });
  paced.tap_at(6000, media::key::Escape);
  CreateServer();
  other.join();
  EXPECT_FALSE(answered);
  EXPECT_EQ(said("On this network, friends can join at 192.168.1.20 or 10.0.0.5, port " + std::to_string(port) + "."),
            1);
}

TEST_F(Lan, TheListSaysEachGameAndJoinsTheOneTakenAsConnectWould) {
  std::string err;
  // The roles are turned round: the test holds the discovery port and answers as the hosts, while
  // the game asks. Both sockets are open before the game starts, so neither its question nor its
  // connection can come too early.
  netsock::Socket host_udp = netsock::udp_open(udp_port, false, err);
  ASSERT_TRUE(host_udp.valid()) << err;
  netsock::Socket listener = netsock::listen_tcp(port, err, "127.0.0.1");
  ASSERT_TRUE(listener.valid()) << err;
  std::string greeting;
  other = std::thread([&] {
    uint32_t from = 0;
    uint16_t from_port = 0;
    std::optional<std::string> q = receive(host_udp, 3000, &from, &from_port);
    if (!q || !parse_question(*q)) return;
    for (const GameOffer& g :
         {GameOffer{kGameVersion, "KITCHEN", port, 2, 2}, GameOffer{"9.99", "ATTIC", 4000, 1, 3}}) {
      // The answer is built against the size of the question received, since an answer may not be
      // longer than its question.
      const std::string a = *build_answer(g, q->size());
      netsock::udp_send_to(host_udp, from, from_port, a.data(), a.size());
    }
    // Must add nothing to the list and must not disturb the two real answers.
    netsock::udp_send_to(host_udp, from, from_port, "junk", 4);
    if (netsock::wait_readable(listener, 5000) != 1) return;
    netsock::Socket s = netsock::accept_one(listener);
    netsock::set_blocking(s, true);
    greeting = nettest::read_all(s, 300);
    netsock::close(s);
  });
  // An address that no answer gives, so that a change of CFG.ip can only come from joining.
  CFG.ip = "10.9.9.9";
  paced.tap_at(3000, media::key::Down);    // the game that needs another version
  paced.tap_at(3500, media::key::Return);  // is not joined: the list stays
  paced.tap_at(4500, media::key::Up);
  paced.tap_at(5000, media::key::Return);  // joined
  paced.tap_at(9000, media::key::Escape);  // leaves while the host says nothing
  const std::optional<JoinResult> joined = join_from_network_list();
  other.join();
  netsock::close(host_udp);
  netsock::close(listener);
  EXPECT_EQ(joined, JoinResult::LeftWhileWaiting);
  const std::string kitchen = "Game on KITCHEN, port " + std::to_string(port) + ", Standard (11), Normal";
  EXPECT_EQ(said(kitchen), 2);
  EXPECT_EQ(said("Game on ATTIC, port 4000, Short (7), Hardcore, needs version 9.99"), 2);
  EXPECT_EQ(said("Games on this network"), 2);
  // The offer holds a port but no address: the address joined is the one the answer came from.
  EXPECT_EQ(CFG.ip, "127.0.0.1");
  EXPECT_EQ(CFG.port, port);
  EXPECT_EQ(greeting.rfind(std::string("_P_HI") + kGameVersion + "$", 0), 0u) << greeting;
}

// No thread answers here and nothing is bound to the discovery port, so the question meets
// silence.
TEST_F(Lan, NoAnswerInTwoSecondsIsSaidAndNothingIsJoined) {
  CFG.ip = "10.9.9.9";
  EXPECT_EQ(join_from_network_list(), std::nullopt);
  EXPECT_EQ(said("No games found on this network"), 1);
  // The clock shows that the whole listening time was spent before giving up.
  EXPECT_GE(paced.now(), kListenForGamesMs);
  EXPECT_EQ(CFG.ip, "10.9.9.9");
}

}  // namespace
