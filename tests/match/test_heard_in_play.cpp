// What a player hears at the moments that matter most, through the real frame on the simulated clock:
// the end of a match, its start, a chat line or the connection's end in the middle of a rally, a peer of
// another version, the other player leaving right after the verdict, last words with the farewell. Each
// runs with no key, with a silent key (a paddle step) pressed every 200 ms, and with the paddle key L
// held (its press, then the keyless text key-downs its repeats bring, every 40 ms): none of which may
// change anything that is heard.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app/all_state.h"
#include "files/lang.h"
#include "game/history.h"
#include "game/match_fixture.h"
#include "game/rules.h"
#include "game/state.h"
#include "match/protocol.h"
#include "match/runner.h"
#include "net/net_test_util.h"
#include "net/session_state.h"
#include "net/transport.h"
#include "speech/speech.h"
#include "support/speech_record.h"

using namespace korvel;

namespace {

constexpr uint32_t kFrame = 18;
const std::string kVersionError = "Error: opponent's game version is incompatible. Connection closed.";
const std::string kSettings = "Host settings: difficulty Normal, length Standard (11)";

struct Play;

struct Case {
  const char* name;
  std::function<void(Play&)> set_up;      // the table as the moment finds it
  std::function<void(Play&)> each_frame;  // what the peer does, seen once a frame
  uint32_t listen_ms;                     // how long the player listens
  std::vector<std::string> heard;         // every title, in order
  std::vector<std::string> never;         // what must not be heard at all
  // Pairs of titles: the second comes within `within` ms of the first (0: no such check).
  std::string from, to;
  uint32_t within = 0;
  bool from_goes_stale = false;  // `to` may replace `from` at once: what `from` said is no longer true
};

struct Play {
  netsock::Socket peer, ours;
  std::string from_us;  // everything the game sent to the peer so far
  bool answered = false;
  bool left = false;
  void read_from_us() {
    char buf[4096];
    while (netsock::wait_readable(peer, 0) == 1) {
      std::size_t got = 0;
      if (netsock::recv_some(peer, buf, sizeof buf, got) != netsock::Recv::Data) return;
      from_us.append(buf, got);
    }
  }
};

Play* g_play = nullptr;
const media::SimMedia* g_sim = nullptr;
uint32_t g_start = 0;
const Case* g_case = nullptr;
uint32_t g_until = 0;

void case_frame() {
  if (g_case->each_frame) g_case->each_frame(*g_play);
  if (media::get().ticks() >= g_until) g_match.ExitToMenu = true;
}

void network(Play& p, bool host) {
  ASSERT_TRUE(nettest::make_pair(p.peer, p.ours));
  g_match.VsBot = 0;
  SESS.AmServer = host ? 1 : 0;
  if (host)
    SESS.OPID = p.ours;
  else
    SESS.ConnectionHND = p.ours;
  g_run.NetDifficulty = 2;
  _apply_match_length(11, false, false);
}

void against_the_computer(int me, int op) {
  g_match.VsBot = 1;
  _apply_match_length(7, false, false);
  g_match.GameActive = 1;
  g_match.Me.score = me;
  g_match.Oponent.score = op;
  g_match.ServeActive = 0;
  g_match.ServeTurnUsed = 1;
}

// The ball about to pass the computer's paddle, which stands far from it.
void ball_past_the_computer() {
  g_match.ball.going = 2;
  g_match.ball.y = Config_BoardDepth;
  g_match.ball.x = 28;
  g_match.ball.direction = 3;
  g_match.ball.speed = 1;
  g_match.Oponent.x = 2;
  g_match.Me.x = 15;
}

// The ball about to pass the player's paddle.
void ball_past_the_player() {
  g_match.ball.going = 1;
  g_match.ball.y = 0.5;
  g_match.ball.x = 28;
  g_match.ball.direction = 3;
  g_match.ball.speed = 1;
  g_match.Me.x = 2;
}

// A rally on the network: the ball flies towards the peer, who has it in hand.
void rally_on_the_network(Play& p, bool host = true) {
  network(p, host);
  g_match.GameActive = 1;
  g_match.Me.score = 3;
  g_match.Oponent.score = 2;
  g_match.ball.going = 2;
  g_match.ball.y = 10;
  g_match.ball.x = 15;
  g_match.ball.speed = 0.3;
}

const std::vector<std::string> kServes{"You serve", "Opponent serves"};

// The host's final point, the guest missing the host's return.
void the_hosts_final_point(Play& p) {
  network(p, true);
  g_match.GameActive = 1;
  g_match.Me.score = 10;
  g_match.Oponent.score = 5;
  g_match.ServeActive = 0;
  g_match.ServeTurnUsed = 1;
  g_match.ball.going = 2;
  g_match.ball.y = Config_BoardDepth;
  g_match.ball.speed = 0.5;
  nettest::put(p.peer, "_P_G$");
}

// The guest's final point: it misses, asks for the end, and the host agrees.
void the_guests_final_point(Play& p) {
  network(p, false);
  g_match.GameActive = 1;
  g_match.Me.score = 5;
  g_match.Oponent.score = 10;
  g_match.ServeActive = 1;
  g_match.ServeTurnUsed = 1;
  ball_past_the_player();
}

void the_host_agrees(Play& p) {
  p.read_from_us();
  if (!p.answered && p.from_us.find("_P_DRQ$") != std::string::npos) {
    p.answered = true;
    nettest::put(p.peer, "_P_D$");
  }
}

// The other player leaves 1.1 s after the verdict, as it does once its own final score is out.
void leaves_after_the_verdict(Play& p) {
  uint32_t verdict_at = 0;
  const auto said = g_sim->spoken();
  for (std::size_t i = 0; i < said.size() && !verdict_at; ++i)
    if (said[i] == "You won" || said[i] == "You lost") verdict_at = g_sim->title_times[i];
  if (!p.left && verdict_at && media::get().ticks() >= verdict_at + 1100) {
    p.left = true;
    nettest::put(p.peer, "_P_BYE$");
  }
}

// The title holds news when the other player's last words and farewell come in one segment.
void last_words(Play& p, bool host) { rally_on_the_network(p, host); }

// ...and they come 400 ms into the news.
void last_words_come(Play& p) {
  if (!p.left && media::get().ticks() >= g_start + 400) {
    p.left = true;
    nettest::put(p.peer, "_P_CHATthanks, bye$_P_BYE$");
  }
}

const Case kCases[] = {
    {"WonAgainstTheComputer",
     [](Play&) {
       against_the_computer(6, 3);
       ball_past_the_computer();
     },
     nullptr,
     8000,
     {"You: 7 Computer 3", "You won", "You: 7 Computer 3", "Match ended – press F1 to restart or adjust settings"},
     kServes,
     "",
     ""},
    {"LostAgainstTheComputer",
     [](Play&) {
       against_the_computer(3, 6);
       ball_past_the_player();
     },
     nullptr,
     8000,
     {"You: 3 Computer 7", "You lost", "You: 3 Computer 7", "Match ended – press F1 to restart or adjust settings"},
     kServes,
     "",
     ""},
    {"TheHostsFinalPoint",
     the_hosts_final_point,
     nullptr,
     8000,
     {"You: 11 Computer 5", "You won", "You: 11 Computer 5", "Match ended"},
     kServes,
     "",
     ""},
    {"TheGuestsVerdictOnTheHostsD",
     the_guests_final_point,
     the_host_agrees,
     8000,
     {"You: 5 Computer 11", "You lost", "You: 5 Computer 11", "Match ended"},
     kServes,
     "",
     ""},
    {"TheHostsMatchStart",
     [](Play& p) {
       network(p, true);
       g_match.ReadyToStart = 1;
       g_match.GameStartTimer = media::get().ticks() - 3001;  // the countdown is over
     },
     nullptr,
     5000,
     {"New match started", "You serve", kSettings},
     {},
     "New match started",
     "You serve",
     1000},
    {"TheGuestsMatchStart",
     [](Play& p) {
       network(p, false);
       // The host's level, sent again before the start, is still waiting to be said as the match starts.
       nettest::put(p.peer, "_P_ND2$");
       Speak("Connected. Waiting for the host. Press Escape to cancel.", say::kConnecting);
     },
     [](Play& p) {
       if (!p.answered && media::get().ticks() >= g_until - 4900) {
         p.answered = true;
         nettest::put(p.peer, "_P_S1$_P_VG$");  // the host serves first
       }
     },
     5000,
     {"Connected. Waiting for the host. Press Escape to cancel.", "New match started", "Opponent serves",
      "Host net difficulty: Normal", kSettings},
     {},
     "New match started",
     "Opponent serves",
     1000},
    {"AChatLineDuringARally",
     [](Play& p) {
       rally_on_the_network(p);
       nettest::put(p.peer, "_P_CHATwell – played — really…$");
     },
     nullptr,
     3000,
     {"Opponent: well – played — really…"},
     {},
     "",
     ""},
    {"DisconnectedMidRally",
     [](Play& p) {
       rally_on_the_network(p);
       netsock::close(p.peer);
     },
     nullptr,
     3000,
     {"Disconnected"},
     {},
     "",
     ""},
    // The final score stands its time though the other player leaves at once: no key brings it back.
    {"TheGuestLeavesRightAfterTheHostsVerdict",
     the_hosts_final_point,
     leaves_after_the_verdict,
     9000,
     {"You: 11 Computer 5", "You won", "You: 11 Computer 5", "Match ended", "Disconnected"},
     kServes,
     "",
     ""},
    {"TheHostLeavesRightAfterTheGuestsVerdict",
     the_guests_final_point,
     [](Play& p) {
       the_host_agrees(p);
       leaves_after_the_verdict(p);
     },
     9000,
     {"You: 5 Computer 11", "You lost", "You: 5 Computer 11", "Match ended", "Disconnected"},
     kServes,
     "",
     ""},
    // A chat line and the farewell in one segment, while the title holds the settings line or the answer
    // to S: the last words come before "Disconnected", which makes the news on the title stale.
    {"TheGuestsLastWordsWhileTheHostSaysTheSettings",
     [](Play& p) {
       last_words(p, true);
       Speak(kSettings, say::kMatchSettings);
     },
     last_words_come,
     4000,
     {kSettings, "Opponent: thanks, bye", "Disconnected"},
     {},
     kSettings,
     "Opponent: thanks, bye",
     500,  // the last words as they arrive, 400 ms into the news
     true},
    {"TheHostsLastWordsWhileTheGuestSaysTheScore",
     [](Play& p) {
       last_words(p, false);
       Speak(score_line(), say::kScore);
     },
     last_words_come,
     4000,
     {"You: 3 Computer 2", "Opponent: thanks, bye", "Disconnected"},
     {},
     "You: 3 Computer 2",
     "Opponent: thanks, bye",
     500,  // the last words as they arrive, 400 ms into the news
     true},
    {"AVersionMismatch",
     [](Play& p) {
       network(p, true);
       // The host's words as a guest joins, spoken with their tags by the flow that hosts
       // (match/session.cpp), then its pause before the countdown.
       Speak("A player has joined.", say::kConnecting);
       _push_event("Client connected", true, say::kConnecting);
       CustomSleep(2000);
       Speak("The match starts in 3 seconds. Get ready!", say::kCountdown);
       nettest::put(p.peer, "_P_HI0.99$");
     },
     nullptr,
     6000,
     {"A player has joined.", "Client connected", "The match starts in 3 seconds. Get ready!", kVersionError,
      "Disconnected"},
     {"New match started"},
     "The match starts in 3 seconds. Get ready!",
     kVersionError,
     kFrame},
};

// The keys pressed while the player listens.
enum Keys { kNoKey, kSilentKeyEvery200ms, kLHeld };

const char* keys_name(int keys) {
  switch (keys) {
    case kSilentKeyEvery200ms: return "_WithASilentKeyEvery200ms";
    case kLHeld: return "_WithLHeld";
    default: return "_WithNoKey";
  }
}

class HeardInPlay : public MatchTest, public ::testing::WithParamInterface<std::tuple<int, int>> {
 protected:
  Play play;
  void SetUp() override {
    MatchTest::SetUp();
    L_Text[14] = "Opponent serves";
    L_Text[15] = "You serve";
    sim.delay(5000);  // well past start-up: the serve draw reads the clock
  }
  void TearDown() override {
    g_play = nullptr;
    g_sim = nullptr;
    g_case = nullptr;
    netsock::close(play.peer);
    MatchTest::TearDown();
  }
};

TEST_P(HeardInPlay, WhatIsHeardAndInWhichOrder) {
  const Case& c = kCases[std::get<0>(GetParam())];
  const int keys = std::get<1>(GetParam());
  SCOPED_TRACE(c.name);
  const uint32_t start = sim.now();
  g_sim = &sim;
  g_start = start;
  if (keys == kSilentKeyEvery200ms) {
    for (uint32_t t = start + 100; t < start + c.listen_ms; t += 200) sim.tap_at(t, media::key::Left, 30);
  } else if (keys == kLHeld) {
    // What SDL brings while L is held: its key-down with its character, then only the characters of the
    // repeats (the repeated key-downs themselves are dropped by the driver).
    sim.key_down_at(start + 100, media::key::L, 0, "l");
    for (uint32_t t = start + 140; t < start + c.listen_ms - 100; t += 40)
      sim.key_down_at(t, media::key::Unknown, 0, "l");
    sim.key_up_at(start + c.listen_ms - 100, media::key::L);
  }
  const std::size_t from = sim.titles.size();
  c.set_up(play);
  g_play = &play;
  g_case = &c;
  g_until = start + c.listen_ms;
  FRAME.HandleSpecials = case_frame;
  GameLoop();
  FRAME = default_frame_steps();
  while (sim.now() < g_until) WaitWindowEvent(1);  // what waits still goes out after the loop ends

  Timed heard = timed(sim);
  heard.erase(heard.begin(), heard.begin() + static_cast<std::ptrdiff_t>(std::min(from, heard.size())));
  std::vector<std::string> order;
  for (const auto& h : heard) order.push_back(h.first);
  EXPECT_EQ(order, c.heard);
  for (const auto& n : c.never) EXPECT_EQ(std::count(order.begin(), order.end(), n), 0) << n;
  // Each title stood for its hold time before the next, unless the next made it stale.
  for (std::size_t i = 0; i + 1 < heard.size(); ++i) {
    // A match start replaces the connection's progress at once; so does the case's own newer news.
    const bool superseded =
        (heard[i].first == c.from && heard[i + 1].first == c.to && (c.within == kFrame || c.from_goes_stale)) ||
        heard[i + 1].first == "New match started";
    if (superseded) continue;
    EXPECT_GE(heard[i + 1].second - heard[i].second, speech_hold_ms(heard[i].first))
        << "\"" << heard[i].first << "\" was cut short";
  }
  if (c.within) {
    auto at = [&](const std::string& s) {
      auto it = std::find_if(heard.begin(), heard.end(), [&](const auto& h) { return h.first == s; });
      return it == heard.end() ? UINT32_MAX : it->second;
    };
    ASSERT_NE(at(c.from), UINT32_MAX);
    ASSERT_NE(at(c.to), UINT32_MAX);
    EXPECT_LE(at(c.to) - at(c.from), c.within) << "\"" << c.to << "\" after \"" << c.from << "\"";
  }
  // The verdict comes with its sound, in the same frame.
  for (const char* verdict : {"You won", "You lost"}) {
    auto it = std::find_if(heard.begin(), heard.end(), [&](const auto& h) { return h.first == verdict; });
    if (it == heard.end()) continue;
    const std::string sound = std::string(verdict) == "You won" ? SFX_Won : SFX_Lost;
    const auto plays = played();
    auto p = std::find_if(plays.begin(), plays.end(), [&](const auto& x) { return x.what == sound; });
    ASSERT_NE(p, plays.end()) << sound;
    EXPECT_LE(it->second - p->time, kFrame) << verdict;
  }
}

INSTANTIATE_TEST_SUITE_P(Moments, HeardInPlay,
                         ::testing::Combine(::testing::Range(0, static_cast<int>(std::size(kCases))),
                                            ::testing::Values(kNoKey, kSilentKeyEvery200ms, kLHeld)),
                         [](const auto& p) {
                           return std::string(kCases[std::get<0>(p.param)].name) + keys_name(std::get<1>(p.param));
                         });

}  // namespace
