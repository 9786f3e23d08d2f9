// A peer that breaks the rules, over a real loopback connection: lines its role cannot send or that
// cannot come in this state of the match, floods, a peer that stops reading, and sends the system takes
// only in part. The game must stay responsive, keep its scores and say "Disconnected" once.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <winsock2.h>
#include <process.h>
#else
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <tuple>
#include <vector>

#include "app/all_state.h"
#include "app/zentaro.h"
#include "audio/sound_mgr.h"
#include "files/lang.h"
#include "files/text.h"
#include "game/crowd.h"
#include "game/history.h"
#include "game/rules.h"
#include "game/state.h"
#include "io/input.h"
#include "match/protocol.h"
#include "match/runner.h"
#include "net/net_fixture.h"
#include "net/session_state.h"
#include "net/transport.h"
#include "report/diag.h"

using namespace korvel;

namespace {

namespace fs = std::filesystem;

// Everything the peer's lines could change on this side.
auto snapshot() {
  const Ball& b = g_match.ball;
  return std::make_tuple(g_match.Me.score, g_match.Oponent.score, g_match.GameActive, g_match.ServeActive,
                         g_match.ServeTurnUsed, g_match.paused, g_match.ReadyToStart, g_run.Config_PointsToWin,
                         g_run.NetDifficulty, b.going, b.direction, b.x, b.y, b.speed, b.speed2, g_match.ExitToMenu);
}

void set_buffer(netsock::Socket s, int option, int bytes) {
#ifdef _WIN32
  ::setsockopt(static_cast<SOCKET>(s.h), SOL_SOCKET, option, reinterpret_cast<const char*>(&bytes), sizeof bytes);
#else
  ::setsockopt(static_cast<int>(s.h), SOL_SOCKET, option, &bytes, sizeof bytes);
#endif
}

class PeerFaults : public SoundedNetTest {
 protected:
  // Frames' network steps, without their waits, until what the peer sent has been read and parsed.
  void read_everything() {
    for (int i = 0; i < 200; ++i) {
      auto c = role_connection();
      if (!c || g_match.ExitToMenu) return;
      if (netsock::wait_readable(*c, 20) != 1 && SESS.NTW_String.find('$') == std::string::npos) return;
      HandleReceived();
      HandleStrings();
    }
  }
  int count_spoken(const std::string& text) const {
    auto s = spoken();
    return static_cast<int>(std::count(s.begin(), s.end(), text));
  }
};

// ---- lines that cannot happen ----

struct Impossible {
  const char* name;
  bool host;          // this side's role
  void (*arrange)();  // this side's match
  const char* line;   // sent 50 times
};

void no_match() {}
void ball_coming_here() {
  g_match.GameActive = 1;
  g_match.ball.going = 1;
  g_match.ball.y = 12;
  g_match.ball.speed = 0.2;
}
void match_with_scores() {
  g_match.GameActive = 1;
  g_match.Me.score = 3;
  g_match.Oponent.score = 4;
}
void our_serve() {
  g_match.GameActive = 1;
  g_match.ServeActive = 1;
  g_match.ball.going = 0;
}
void host_has_won() {
  g_match.GameActive = 1;
  g_run.Config_PointsToWin = 11;
  g_match.Me.score = 11;
  g_match.Oponent.score = 3;
}

class LinesThatCannotHappen : public PeerFaults, public ::testing::WithParamInterface<Impossible> {};

TEST_P(LinesThatCannotHappen, AreDroppedWithoutPausesOrChanges) {
  const Impossible& c = GetParam();
  L_Text[18] = "You";
  L_Text[19] = "Them";
  connect_as(c.host);
  c.arrange();
  const auto before = snapshot();
  const uint32_t t0 = sim.now();
  std::string flood;
  for (int i = 0; i < 50; ++i) flood += c.line;
  send_from_peer(flood);
  wait_for_arrival();
  read_everything();
  EXPECT_LT(sim.now() - t0, 100u) << "no pause of a point, a start or a result";
  EXPECT_EQ(snapshot(), before);
  EXPECT_TRUE(SESS.NTW_String.empty());
  EXPECT_EQ(spoken(), std::vector<std::string>{});
  EXPECT_FALSE(SND.entry(kVoiceHandle)) << "the announcer stays silent";
  EXPECT_EQ(sent_to_peer(), "");
  EXPECT_TRUE(role_connection().has_value()) << "the session goes on";
}

INSTANTIATE_TEST_SUITE_P(
    Table, LinesThatCannotHappen,
    ::testing::Values(Impossible{"G_before_a_match", true, no_match, "_P_G$"},
                      Impossible{"G_while_the_ball_comes_here", false, ball_coming_here, "_P_G$"},
                      Impossible{"G_while_the_ball_rests", true, our_serve, "_P_G$"},
                      Impossible{"S_to_the_host", true, no_match, "_P_S1$"},
                      Impossible{"S_during_a_match", false, match_with_scores, "_P_S1$"},
                      Impossible{"VG_without_a_start", false, no_match, "_P_VG$"},
                      Impossible{"VG_to_the_host", true, no_match, "_P_VG$"},
                      Impossible{"BE_while_the_ball_comes_here", true, ball_coming_here, "_P_BE$"},
                      Impossible{"BE_before_a_match", false, no_match, "_P_BE$"},
                      Impossible{"BE_on_our_own_serve", true, our_serve, "_P_BE$"},
                      Impossible{"BS_to_a_ball_in_flight_here", false, ball_coming_here, "_P_BS999$"},
                      Impossible{"D_from_the_guest", true, host_has_won, "_P_D$"},
                      Impossible{"CMDSTOP_from_the_guest", true, match_with_scores, "_P_CMDSTOP$"},
                      Impossible{"CMDRESETSCORE_from_the_guest", true, match_with_scores, "_P_CMDRESETSCORE$"},
                      Impossible{"CMDPAUSE_from_the_guest", true, match_with_scores, "_P_CMDPAUSE$"},
                      Impossible{"GM_from_the_guest", true, no_match, "_P_GM1$"},
                      Impossible{"ND_from_the_guest", true, no_match, "_P_ND5$"},
                      Impossible{"R_to_the_guest", false, no_match, "_P_R$"},
                      Impossible{"R_during_a_match", true, match_with_scores, "_P_R$"},
                      Impossible{"CMDSTART_to_the_guest", false, no_match, "_P_CMDSTART$"},
                      Impossible{"DRQ_to_the_guest", false, host_has_won, "_P_DRQ$"},
                      Impossible{"HI_to_the_guest", false, no_match, "_P_HI0.1$"}),
    [](const auto& p) { return std::string(p.param.name); });

// ---- the same lines where they can happen ----

struct Possible {
  const char* name;
  bool host;
  void (*arrange)();
  const char* lines;
  void (*check)();
};

void ball_at_peer() {
  g_match.GameActive = 1;
  g_match.ball.going = 2;
  g_match.ball.y = Config_BoardDepth;
}
void peer_serves() {
  g_match.GameActive = 1;
  g_match.ServeActive = 0;
  g_match.ball.going = 0;
}

class LinesThatCanHappen : public PeerFaults, public ::testing::WithParamInterface<Possible> {};

TEST_P(LinesThatCanHappen, StillAct) {
  const Possible& c = GetParam();
  connect_as(c.host);
  c.arrange();
  send_from_peer(c.lines);
  wait_for_arrival();
  read_everything();
  c.check();
  EXPECT_TRUE(SESS.NTW_String.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, LinesThatCanHappen,
    ::testing::Values(
        // Fifty points claimed at once: the first is real (the ball was at the peer), the rest are not.
        Possible{"G_while_the_ball_is_at_the_peer", true, ball_at_peer,
                 "_P_G$_P_G$_P_G$_P_G$_P_G$_P_G$_P_G$_P_G$_P_G$_P_G$",
                 [] {
                   EXPECT_EQ(g_match.Me.score, 1);
                   EXPECT_EQ(g_match.ball.going, 0);
                 }},
        Possible{"S1_to_the_guest_before_a_match", false, no_match, "_P_S1$",
                 [] {
                   EXPECT_EQ(g_match.GameActive, 1);
                   EXPECT_EQ(g_match.ServeActive, 0);
                 }},
        Possible{"VG_right_after_S", false, no_match, "_P_S0$_P_VG$",
                 [] {
                   EXPECT_EQ(g_match.ServeActive, 1);
                   ASSERT_TRUE(SND.entry(kVoiceHandle));
                   ASSERT_TRUE(SND.entry(kVoiceHandle)->path);
                   EXPECT_NE(SND.entry(kVoiceHandle)->path->find("announcer/gamestart.wav"), std::string::npos);
                 }},
        Possible{"a_return_while_the_ball_is_at_the_peer", true, ball_at_peer, "_P_BD1$_P_BS150$_P_BQ20$_P_BE$",
                 [] {
                   EXPECT_EQ(g_match.ball.going, 1);
                   EXPECT_EQ(g_match.ball.direction, 1);
                   EXPECT_DOUBLE_EQ(g_match.ball.speed, 0.15);
                   EXPECT_DOUBLE_EQ(g_match.ball.speed2, 0.02);
                 }},
        Possible{"the_peers_serve", false, peer_serves, "_P_BD3$_P_BQ0$_P_BS120$_P_BE$",
                 [] {
                   EXPECT_EQ(g_match.ball.going, 1);
                   EXPECT_DOUBLE_EQ(g_match.ball.speed, 0.12);
                 }},
        Possible{"D_from_the_host", false, match_with_scores, "_P_D$", [] { EXPECT_EQ(g_match.GameActive, 0); }},
        Possible{"CMDSTOP_from_the_host", false, match_with_scores, "_P_CMDSTOP$",
                 [] {
                   EXPECT_EQ(g_match.GameActive, 0);
                   EXPECT_EQ(g_match.Me.score + g_match.Oponent.score, 0);
                 }},
        Possible{"DRQ_to_the_host_that_agrees", true, host_has_won, "_P_DRQ$",
                 [] { EXPECT_EQ(g_match.GameActive, 0); }},
        Possible{"R_to_the_host_before_a_match", true, no_match, "_P_R$", [] { EXPECT_EQ(g_match.ReadyToStart, 1); }},
        Possible{"GM_from_the_host", false, match_with_scores, "_P_GM1$",
                 [] { EXPECT_EQ(g_run.Config_PointsToWin, 7); }}),
    [](const auto& p) { return std::string(p.param.name); });

// ---- a frame's parse is bounded ----

TEST_F(PeerFaults, TheLinesAfterAPauseWaitForTheNextFrame) {
  connect_as(false);
  send_from_peer("_P_S1$_P_VG$_P_P7$");
  wait_for_arrival();
  HandleReceived();
  HandleStrings();
  EXPECT_EQ(g_match.GameActive, 1);
  EXPECT_EQ(SESS.NTW_String, "_P_VG$_P_P7$") << "the start paused: the rest is the next frame's";
  HandleStrings();
  EXPECT_EQ(g_match.Oponent.x, 7);
  EXPECT_TRUE(SND.entry(kVoiceHandle)) << "the announcer's line still follows the start";
}

// A host that sends match starts and stops in a loop: each start pauses, so a frame takes one, and
// the player's Escape ends the session at once instead of after all of them.
TEST_F(PeerFaults, EscapeIsServedBetweenPausingLines) {
  connect_as(false);
  std::string flood;
  for (int i = 0; i < 200; ++i) flood += "_P_S1$_P_CMDSTOP$";
  send_from_peer(flood);
  wait_for_arrival();
  sim.tap_at(100, media::key::Escape);
  GameLoop();
  EXPECT_LT(sim.now(), 1000u) << "200 starts in one frame would hold the game 24 s";
  EXPECT_FALSE(SESS.ConnectionHND.has_value());
  EXPECT_EQ(sent_to_peer(), "_P_BYE$");
}

TEST_F(PeerFaults, AFloodOfPointsThenAChatLineIsHeardAtOnceAndScoresNothing) {
  connect_as(true);
  g_match.GameActive = 1;  // the host's serve: the ball rests on its side
  g_match.ServeActive = 1;
  std::string flood;
  for (int i = 0; i < 819; ++i) flood += "_P_G$";  // one 4 KiB packet of them
  send_from_peer(flood + "_P_CHAThello$");
  const uint32_t t0 = sim.now();
  for (int i = 0; i < 20 && count_spoken("Opponent: hello") == 0; ++i) {
    if (auto c = role_connection()) netsock::wait_readable(*c, 20);
    HandleReceived();
    HandleStrings();
    WaitWindowEvent(1);
    CustomSleep(16);
  }
  EXPECT_EQ(count_spoken("Opponent: hello"), 1);
  EXPECT_LT(sim.now() - t0, 2000u);
  EXPECT_EQ(g_match.Me.score, 0);
  EXPECT_EQ(g_match.Oponent.score, 0);
}

// ---- the other player's messages, whole ----

struct ChatCase {
  const char* name;
  std::vector<std::string> pattern;  // characters, repeated
  std::size_t count;                 // characters sent
};

class LongChat : public PeerFaults, public ::testing::WithParamInterface<ChatCase> {};

// Another game's entry may send more than ours lets anyone type: the line is said and kept whole, in
// both roles, up to 16 KiB, even when it arrives a read chunk at a time.
TEST_P(LongChat, IsSaidAndKeptWhole) {
  const ChatCase& c = GetParam();
  for (bool host : {true, false}) {
    SCOPED_TRACE(host ? "host" : "guest");
    reset_all_state();
    PACE.enabled = false;
    connect_as(host);
    std::string sent;
    for (std::size_t i = 0; i < c.count; ++i) sent += c.pattern[i % c.pattern.size()];
    const std::string line = "_P_CHAT" + sent + "$";
    for (std::size_t i = 0; i < line.size(); i += kReadChunk) {
      append_received(std::string_view(line).substr(i, kReadChunk));
      HandleStrings();
    }
    ASSERT_FALSE(spoken().empty());
    EXPECT_EQ(spoken().back(), "Opponent: " + sent);
    ASSERT_FALSE(HIST.ChatBuffer.empty());
    EXPECT_EQ(HIST.ChatBuffer.back(), "Opponent: " + sent);
    EXPECT_TRUE(is_valid_utf8(HIST.ChatBuffer.back()));
    netsock::close(peer);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, LongChat,
    ::testing::Values(ChatCase{"ascii_at_the_editors_limit", {"a"}, 512}, ChatCase{"ascii_one_over", {"a"}, 513},
                      ChatCase{"korvels_own_entry", {"a"}, 530}, ChatCase{"polish_over", {"ż"}, 600},
                      ChatCase{"mixed_widths", {"a", "ż", "€", "\xF0\x9F\x8F\x93"}, 2000},
                      ChatCase{"ascii_16_kib", {"a"}, 16 * 1024}, ChatCase{"short", {"ó", "k"}, 20}),
    [](const auto& p) { return std::string(p.param.name); });

// Every control character is shown as a blank, and the text after a NUL is kept.
TEST_F(PeerFaults, ControlCharactersInAMessageAreBlanks) {
  struct Case {
    std::string sent, said;
  };
  const Case cases[] = {
      {"tab\there\x07"
       "bell\x1b"
       "esc",
       "tab here bell esc"},
      {"two\r\nlines", "two  lines"},
      {std::string("before\0after", 12), "before after"},
      {"del\x7F"
       "c1\xC2\x85"
       "end",
       "del c1 end"},
      {"\x01\x02ż\x1F", "  ż "},
  };
  connect_as(false);
  for (const Case& c : cases) {
    append_received("_P_CHAT" + c.sent + "$");
    HandleStrings();
    ASSERT_FALSE(spoken().empty());
    EXPECT_EQ(spoken().back(), "Opponent: " + c.said);
    EXPECT_EQ(HIST.ChatBuffer.back(), "Opponent: " + c.said);
  }
}

// A message past the bound is dropped, but the player hears that one came; the lines after it are read.
TEST_F(PeerFaults, AMessageTooLongToKeepIsToldOfAndTheNextLineIsRead) {
  for (const char* language : {"en", "pl"}) {
    SCOPED_TRACE(language);
    reset_all_state();
    sim.titles.clear();
    PACE.enabled = false;
    CFG.config_Language = language;
    connect_as(true);
    const std::string chunk(kReadChunk, 'a');
    append_received("_P_CHAT");
    for (std::size_t sent = 0; sent < kMaxLineBytes + 2 * kReadChunk; sent += chunk.size()) {
      append_received(chunk);
      HandleStrings();
    }
    append_received(chunk + "$_P_CHATafter it$");
    HandleStrings();
    const std::string notice = std::string(language) == "pl" ? "Drugi gracz wysłał wiadomość zbyt długą do odczytania."
                                                             : "The other player sent a message too long to read.";
    const std::string after = std::string(language) == "pl" ? "Twój przeciwnik: after it" : "Opponent: after it";
    EXPECT_EQ(spoken(), (std::vector<std::string>{notice, after}));
    EXPECT_EQ(HIST.ChatBuffer, (std::vector<std::string>{notice, after}));
    netsock::close(peer);
  }
}

// ---- the log under a flood ----

class FloodLog : public PeerFaults {
 protected:
  fs::path dir, old;
  void SetUp() override {
    PeerFaults::SetUp();
    old = fs::current_path();
    dir = fs::temp_directory_path() / ("korvel_flood_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::current_path(dir);
    DIAG_ENABLED = true;
  }
  void TearDown() override {
    DIAG_ENABLED = false;
    close_diag_log();
    fs::current_path(old);
    fs::remove_all(dir);
    PeerFaults::TearDown();
  }
  std::vector<std::string> log_entries() const {
    std::vector<std::string> out;
    std::ifstream f(dir / "zt_diag.log");
    for (std::string line; std::getline(f, line);) {
      auto pos = line.find("] ");
      out.push_back(pos == std::string::npos ? line : line.substr(pos + 2));
    }
    return out;
  }
};

TEST_F(FloodLog, TenThousandBadLinesWriteAFewEntriesThatCountThemAll) {
  connect_as(false);
  // Four kinds: a start that is no number, a length that is no number, a point that cannot be, and a
  // host's line from the host that only a guest sends.
  const char* kinds[] = {"_P_SX$", "_P_GMz$", "_P_G$", "_P_CMDSTART$"};
  _diag("test: before the flood");
  const std::size_t before = log_entries().size();
  const uint32_t t0 = sim.now();
  int sent = 0;
  while (sent < 10000) {
    std::string batch;
    for (int i = 0; i < 250; ++i, ++sent) batch += kinds[sent % 4];
    send_from_peer(batch);
    wait_for_arrival();
    read_everything();
    CustomSleep(200);  // the flood lasts a few seconds of game time
  }
  const uint32_t seconds = (sim.now() - t0) / 1000 + 1;
  _close_network(false);  // the session's end writes what is still only counted
  const auto entries = log_entries();
  const std::size_t added = entries.size() - before;
  EXPECT_LE(added, 4 * (1 + seconds + 1)) << "the first of each kind, then a count a second";
  EXPECT_GE(seconds, 3u);

  // The entries account for every line: the first of each kind written whole, the rest counted.
  const std::regex count_re(R"(net: dropped (\d+) (malformed S|malformed GM|unexpected G|unexpected CMDSTART) lines)");
  long long counted = 0;
  int firsts = 0;
  for (std::size_t i = before; i < entries.size(); ++i) {
    std::smatch m;
    if (std::regex_match(entries[i], m, count_re))
      counted += std::stoll(m[1].str());
    else if (entries[i].rfind("net: ", 0) == 0)
      ++firsts;
  }
  EXPECT_EQ(firsts, 4);
  EXPECT_EQ(counted + firsts, 10000);
  EXPECT_TRUE(std::find(entries.begin(), entries.end(),
                        "net: ignored \"S\" line with a field that is not a whole number") != entries.end());
}

// ---- sends that never hold the frame ----

// A guest that never reads: the host's frames run on at their pace, and two seconds after the guest
// last took anything the session ends, once, as if the connection had closed.
TEST_F(PeerFaults, AGuestThatStopsReadingIsGoneAfterTwoSeconds) {
  connect_as(true);
  set_buffer(peer, SO_RCVBUF, 1024);
  set_buffer(*SESS.OPID, SO_SNDBUF, 4096);
  // Should a send ever wait again, it gives up after 200 ms instead of hanging the test.
  netsock::set_send_timeout(*SESS.OPID, 200);
  g_match.GameActive = 1;
  std::size_t queued = 0;  // bytes handed to the transport
  const std::string chat = "_P_CHAT" + std::string(400, 'x');
  for (int i = 0; i < 10000 && SESS.NTW_Unsent.empty(); ++i) {
    SendString(chat);
    queued += chat.size() + 1;
  }
  ASSERT_FALSE(SESS.NTW_Unsent.empty()) << "the system stopped taking lines";

  uint32_t last_taken_at = sim.now();
  std::size_t taken = queued - SESS.NTW_Unsent.size();
  uint32_t ended_at = 0;
  std::vector<uint32_t> periods;
  for (int frame = 0; frame < 400 && !g_match.ExitToMenu; ++frame) {
    const uint32_t start = sim.now();
    const std::string step = "_P_P" + std::to_string(10 + frame % 10);  // the player keeps moving
    SendString(step);
    if (!g_match.ExitToMenu) queued += step.size() + 1;
    HandleReceived();
    if (g_match.ExitToMenu) {
      ended_at = sim.now();
      break;
    }
    if (queued - SESS.NTW_Unsent.size() > taken) {
      taken = queued - SESS.NTW_Unsent.size();
      last_taken_at = sim.now();
    }
    HandleStrings();
    WaitWindowEvent(1);
    CustomSleep(16);
    periods.push_back(sim.now() - start);
  }
  ASSERT_TRUE(g_match.ExitToMenu) << "the session must end";
  ASSERT_FALSE(periods.empty());
  EXPECT_EQ(*std::min_element(periods.begin(), periods.end()), *std::max_element(periods.begin(), periods.end()))
      << "every frame as long as the others";
  EXPECT_GE(ended_at - last_taken_at, kSendStallMs);
  EXPECT_LE(ended_at - last_taken_at, kSendStallMs + periods.front());
  EXPECT_FALSE(SESS.OPID.has_value());
  EXPECT_EQ(count_spoken("Disconnected"), 1);
  HandleReceived();
  SendString("_P_P3");
  EXPECT_EQ(count_spoken("Disconnected"), 1);
}

// A guest that stops reading holds at most 64 KiB of the host's text waiting: the send that would pile up
// more marks it gone (the next frame ends the session), whatever time has passed. The figure is written
// out here on purpose: a larger bound is memory every stalled peer may hold, and raising it is a
// decision this test must be changed for.
TEST_F(PeerFaults, AGuestThatStopsReadingHoldsAtMost64KiBWaiting) {
  constexpr std::size_t kBound = 64 * 1024;
  connect_as(true);
  set_buffer(peer, SO_RCVBUF, 1024);
  set_buffer(*SESS.OPID, SO_SNDBUF, 4096);
  netsock::set_send_timeout(*SESS.OPID, 200);
  g_match.GameActive = 1;
  const std::string chat = "_P_CHAT" + std::string(400, 'x');
  const uint32_t start = sim.now();
  std::size_t before = 0;
  for (int i = 0; i < 10000 && !SESS.NTW_PeerGone; ++i) {
    before = SESS.NTW_Unsent.size();
    SendString(chat);
    ASSERT_LE(SESS.NTW_Unsent.size(), kBound);
  }
  ASSERT_TRUE(SESS.NTW_PeerGone) << "the host went on piling up text for a guest that reads nothing";
  EXPECT_EQ(sim.now(), start) << "the bound, not the stall time, ended it";
  EXPECT_GT(before + chat.size() + 1, kBound) << "gone with room left for the line";
  EXPECT_EQ(SESS.NTW_Unsent.size(), before) << "the line over the bound is not kept";
}

// Text the system could not take waits and goes out, in order, before the next line; the peer reads
// every line whole (once a guest's line cut by its send limit was glued to the next, and a point was lost).
TEST_F(PeerFaults, TextTheSystemDidNotTakeGoesOutBeforeTheNextLine) {
  connect_as(false);
  set_buffer(peer, SO_RCVBUF, 1024);
  set_buffer(*SESS.ConnectionHND, SO_SNDBUF, 4096);
  std::string expected;
  for (int i = 0; i < 10000 && SESS.NTW_Unsent.empty(); ++i) {
    const std::string line = "_P_CHAT" + std::to_string(i) + "_" + std::string(300, 'q');
    SendString(line);
    expected += line + "$";
  }
  ASSERT_FALSE(SESS.NTW_Unsent.empty()) << "the system stopped taking lines";
  EXPECT_EQ(expected.substr(expected.size() - SESS.NTW_Unsent.size()), SESS.NTW_Unsent)
      << "what waits is the end of what was sent";
  set_buffer(peer, SO_RCVBUF, 1 << 20);  // now the peer reads at its ease
  std::string got = nettest::read_all(peer, 50);
  SendString("_P_G");
  expected += "_P_G$";
  // Frames go on; the peer reads on.
  for (int i = 0; i < 100 && !SESS.NTW_Unsent.empty(); ++i) {
    HandleReceived();
    got += nettest::read_all(peer, 20);
  }
  got += nettest::read_all(peer, 50);
  EXPECT_TRUE(SESS.NTW_Unsent.empty());
  EXPECT_FALSE(g_match.ExitToMenu);
  EXPECT_EQ(got.size(), expected.size());
  EXPECT_TRUE(got == expected) << "every line whole and in order";
}

// The farewell never lands in the middle of a line that is still going out.
TEST_F(PeerFaults, TheFarewellFollowsALineStillGoingOut) {
  connect_as(true);
  set_buffer(peer, SO_RCVBUF, 65536);
  set_buffer(*SESS.OPID, SO_SNDBUF, 4096);
  std::string expected;
  for (int i = 0; i < 10000 && SESS.NTW_Unsent.empty(); ++i) {
    const std::string line = "_P_CHAT" + std::string(300, 'm');
    SendString(line);
    expected += line + "$";
  }
  ASSERT_FALSE(SESS.NTW_Unsent.empty());
  const std::string waiting = SESS.NTW_Unsent;
  const std::string got_before = nettest::read_all(peer, 50);  // room again, as if the peer read on
  _best_effort_bye(SESS.OPID);
  const std::string got = got_before + nettest::read_all(peer, 50);
  EXPECT_TRUE(got == expected + "_P_BYE$")
      << "the waiting tail, then the farewell: " << got.size() << " " << expected.size() << " "
      << got.substr(got.size() > 40 ? got.size() - 40 : 0) << " waiting " << waiting.size();
}

}  // namespace
