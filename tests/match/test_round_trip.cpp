// How long the line is: the system's figure for a real loopback connection, F3's settings line with the
// round trip, and the history's note once a minute.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "files/settings.h"
#include "game/history.h"
#include "game/rules.h"
#include "game/state.h"
#include "match/round_trip.h"
#include "match/runner.h"
#include "net/net_fixture.h"
#include "net/tcp_rtt.h"

using namespace korvel;

namespace {

// Stands in for the system's measurement in the tests that use the fixture's source. The number
// set here appears unchanged as milliseconds in the expected lines, and an empty value plays a
// system that gives no figure.
std::optional<uint32_t> g_figure;
std::optional<uint32_t> test_figure() { return g_figure; }

class RoundTrip : public NetTest {
 protected:
  void SetUp() override {
    NetTest::SetUp();
    // A global outlives each test, so a figure left by the previous one is dropped here.
    g_figure.reset();
    set_round_trip_source(test_figure);
  }
  // Taps F3 at the current simulated time, lets the game handle it, and returns the last line
  // spoken, or an empty string if nothing has been. An F3 that said nothing would return an older
  // line.
  std::string f3() {
    sim.tap_at(sim.now(), media::key::F3);
    HandleInput();
    return spoken().empty() ? std::string() : spoken().back();
  }
};

TEST_F(RoundTrip, TheSystemKnowsTheLineOfARealConnection) {
  connect_as(false);
  send_from_peer("hello$");
  wait_for_arrival();
  nettest::put(*role_connection(), "back$");
  sent_to_peer();
  // Asks about the socket itself, so g_figure plays no part; data has gone both ways by now.
  const std::optional<uint32_t> us = netsock::min_round_trip_us(*role_connection());
#ifdef __linux__
  EXPECT_TRUE(us) << "Linux measures every TCP connection";
#endif
  // Windows before 10 1703 (and Wine) may give none.
  EXPECT_LT(us.value_or(0), 1000u * 1000u) << "loopback is far quicker than a second";
  EXPECT_FALSE(netsock::min_round_trip_us(netsock::Socket{})) << "no socket, no figure";
  // Microseconds round to the nearest millisecond, with the half going up; an empty figure stays
  // empty.
  EXPECT_EQ(round_trip_ms(1499), 1u);
  EXPECT_EQ(round_trip_ms(1500), 2u);
  EXPECT_EQ(round_trip_ms(std::nullopt), std::nullopt);
}

TEST_F(RoundTrip, F3InANetworkMatchEndsWithTheRoundTripWhereTheSystemGivesOne) {
  connect_as(false);
  g_run.NetDifficulty = 2;
  _apply_match_length(11, false);
  g_figure = 42;
  EXPECT_EQ(f3(), "Host settings: difficulty Normal, length Standard (11), round trip 42 ms");
  EXPECT_EQ(HIST.EventBuffer.back(), "Host settings: difficulty Normal, length Standard (11), round trip 42 ms");
  g_figure.reset();
  EXPECT_EQ(f3(), "Host settings: difficulty Normal, length Standard (11)") << "none: nothing said of it";
  CFG.config_Language = "pl";
  g_figure = 7;
  EXPECT_EQ(f3(), "Ustawienia hosta: trudność Normalny, długość Standardowy (11), opóźnienie w obie strony 7 ms");
}

TEST_F(RoundTrip, TheHistoryGetsTheFigureOnceAMinuteOfANetworkMatch) {
  g_figure = 31;
  // The minute counts from 1000, so the first note is due at 61000: 60999 adds nothing, and 62000
  // is too soon for another.
  begin_round_trip_notes(1000);
  note_round_trip(50000);
  connect_as(true);
  const std::size_t before = HIST.EventBuffer.size();
  note_round_trip(60999);
  EXPECT_EQ(HIST.EventBuffer.size(), before);
  note_round_trip(61000);
  ASSERT_EQ(HIST.EventBuffer.size(), before + 1);
  EXPECT_EQ(HIST.EventBuffer.back(), "Round trip 31 ms");
  EXPECT_TRUE(spoken().empty() || spoken().back() != "Round trip 31 ms") << "kept, not spoken";
  note_round_trip(62000);
  EXPECT_EQ(HIST.EventBuffer.size(), before + 1);
  g_figure.reset();
  // A minute after the last note, so only the empty figure can keep this one out.
  note_round_trip(121000);
  EXPECT_EQ(HIST.EventBuffer.size(), before + 1) << "no figure, no note";
  g_figure = 30;
  note_round_trip(181000);
  EXPECT_EQ(HIST.EventBuffer.back(), "Round trip 30 ms");
}

}  // namespace
