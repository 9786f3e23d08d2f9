// The match protocol: every tag as the receiver handles it, fed through the receive buffer as the
// frame does, with the game's sends read back by the test standing in for the peer.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/all_state.h"
#include "audio/catalogue.h"
#include "files/lang.h"
#include "files/settings.h"
#include "game/ball.h"
#include "game/crowd.h"
#include "game/history.h"
#include "game/state.h"
#include "io/input.h"
#include "korvel_version.h"
#include "match/protocol.h"
#include "net/net_fixture.h"
#include "net/session_state.h"
#include "net/transport.h"
#include "speech/speech_pacer.h"
#include "support/peer_lines.h"

using namespace korvel;

namespace {

// Pairs a line's payload, without its "_P_" and "$", with the tag expected from it; an empty tag
// means that none is recognised.
struct TagCase {
  std::string payload;
  const char* tag;
};

class Tags : public ::testing::TestWithParam<TagCase> {};

TEST_P(Tags, TheLongerTagWins) { EXPECT_EQ(protocol_tag(GetParam().payload), GetParam().tag); }

// Several tags begin with another tag, so the rows pin down the choice: "GM3" is GM and not G, and
// "DRQ" is DRQ and not D. A known first letter is not enough, as "PD15" and "B" give no tag, and a
// small "g" is not G.
INSTANTIATE_TEST_SUITE_P(Table, Tags,
                         ::testing::Values(TagCase{"G", "G"}, TagCase{"GM", "GM"}, TagCase{"GM3", "GM"},
                                           TagCase{"D", "D"}, TagCase{"DRQ", "DRQ"}, TagCase{"P15", "P"},
                                           TagCase{"PD15", ""}, TagCase{"P", "P"}, TagCase{"BD1", "BD"},
                                           TagCase{"BS60", "BS"}, TagCase{"BQ30", "BQ"}, TagCase{"BE", "BE"},
                                           TagCase{"B", ""}, TagCase{"CHATGM1", "CHAT"},
                                           TagCase{"CMDSTART", "CMDSTART"}, TagCase{"CMDSTOP", "CMDSTOP"},
                                           TagCase{"CMDRESETSCORE", "CMDRESETSCORE"}, TagCase{"CMDRESUME", "CMDRESUME"},
                                           TagCase{"CMDPAUSE", "CMDPAUSE"}, TagCase{"CMD", ""},
                                           TagCase{"VARIFIED2", "VARIFIED"}, TagCase{"VG", "VG"},
                                           TagCase{std::string("HI") + kGameVersion, "HI"}, TagCase{"ND3", "ND"},
                                           TagCase{"R", "R"}, TagCase{"S1", "S"}, TagCase{"BYE", "BYE"},
                                           TagCase{"XYZ", ""}, TagCase{"", ""}, TagCase{"g", ""}));

class Protocol : public SoundedNetTest {
 protected:
  // Counts exact matches over everything spoken, so an announcement made twice shows up as 2.
  int count_spoken(const std::string& text) const {
    auto s = spoken();
    return static_cast<int>(std::count(s.begin(), s.end(), text));
  }
};

// One paddle line with the position it must lead to, and whether that position is at an edge: 1
// and 29 are edges, 2 and 28 are not.
struct PaddleCase {
  const char* line;
  double x;
  bool border;
};

class PaddleLines : public Protocol, public ::testing::WithParamInterface<PaddleCase> {};

TEST_P(PaddleLines, MoveTheOpponentWithTheRightSound) {
  load_sounds({SFX_OpMove, SFX_OpBorder});
  // Starts at a position that no row uses, so a line that is ignored cannot pass.
  g_match.Oponent.x = 15;
  receive(GetParam().line);
  EXPECT_EQ(g_match.Oponent.x, GetParam().x);
  // Each move plays exactly one of the two sounds; the edge sound replaces the move sound and is
  // not added to it.
  EXPECT_EQ(plays_of(SFX_OpBorder), GetParam().border ? 1 : 0);
  EXPECT_EQ(plays_of(SFX_OpMove), GetParam().border ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(Table, PaddleLines,
                         ::testing::Values(PaddleCase{"_P_P1$", 1, true}, PaddleCase{"_P_P2$", 2, false},
                                           PaddleCase{"_P_P28$", 28, false}, PaddleCase{"_P_P29$", 29, true}));

TEST_F(Protocol, LinesThatAreNoPaddleLineLeaveThePaddleAndPlayNothing) {
  load_sounds({SFX_OpMove, SFX_OpBorder});
  g_match.Oponent.x = 15;
  // Covers a wrong letter, text, a missing number and a number of forty digits that overflows. A
  // missing number is refused here, while for some other tags it has a meaning, such as 0 for BS.
  receive("_P_PD12$_P_Pabc$_P_P$_P_P" + std::string(40, '9') + "$");
  EXPECT_EQ(g_match.Oponent.x, 15);
  EXPECT_EQ(plays_of(SFX_OpMove) + plays_of(SFX_OpBorder), 0);
}

TEST_F(Protocol, BallLinesSetTheBallAndTheLastLaunchesIt) {
  load_sounds({SFX_Hit_Op, SFX_Ballsound});
  g_match.GameActive = 1;  // a match runs and the peer serves: the only moment besides a return for ball lines
  g_match.Oponent.x = 22;
  // The three values may arrive in any of several lines, so the ball must stay at rest until BE
  // says that the set is complete.
  receive("_P_BD2$_P_BQ45$_P_BS120$");
  EXPECT_EQ(g_match.ball.going, 0);
  receive("_P_BE$");
  EXPECT_EQ(g_match.ball.direction, 2);
  // Speeds travel as whole thousandths: BS120 becomes 0.12 and BQ45 becomes 0.045.
  EXPECT_DOUBLE_EQ(g_match.ball.speed, 0.12);
  EXPECT_DOUBLE_EQ(g_match.ball.speed2, 0.045);
  EXPECT_EQ(g_match.ball.going, 1);
  // The ball starts from the opponent's column at the far end of the board, which is why the
  // opponent was placed at 22 first.
  EXPECT_EQ(g_match.ball.x, 22);
  EXPECT_EQ(g_match.ball.y, Config_BoardDepth);
  EXPECT_EQ(plays_of(SFX_Hit_Op), 1);
  EXPECT_EQ(plays_of(SFX_Ballsound), 1);
}

TEST_F(Protocol, BallFieldsThatAreNoWholeNumberAreIgnored) {
  g_match.GameActive = 1;  // ball lines come only in a match, before the peer's stroke
  // The starting values are all nonzero, so a bad field read as 0 would be noticed.
  g_match.ball.direction = 1;
  g_match.ball.speed = 0.5;
  g_match.ball.speed2 = 0.25;
  receive("_P_BDx$_P_BS1.5$_P_BQ-$_P_BS99999999999999$");
  EXPECT_EQ(g_match.ball.direction, 1);
  EXPECT_DOUBLE_EQ(g_match.ball.speed, 0.5);
  EXPECT_DOUBLE_EQ(g_match.ball.speed2, 0.25);
  receive("_P_BS$");  // a missing number reads as 0
  EXPECT_DOUBLE_EQ(g_match.ball.speed, 0.0);
}

TEST_F(Protocol, GIsAPointAndGMIsTheMatchLength) {
  connect_as(false);
  // Begins at 11, a length none of the modes below gives, so the first change is visible. Mode 1
  // means 7 points and mode 3 means 21; mode 9 is clamped to 3.
  g_run.Config_PointsToWin = 11;
  receive("_P_GM1$");
  EXPECT_EQ(g_run.Config_PointsToWin, 7);
  EXPECT_EQ(g_match.Me.score, 0);
  receive("_P_GM3$");
  EXPECT_EQ(g_run.Config_PointsToWin, 21);
  receive("_P_GMx$");
  EXPECT_EQ(g_run.Config_PointsToWin, 21) << "a mode that is no number keeps the length";
  receive("_P_GM$");
  EXPECT_EQ(g_run.Config_PointsToWin, 7) << "a missing mode reads as 0, clamped to 1";
  receive("_P_GM9$");
  EXPECT_EQ(g_run.Config_PointsToWin, 21);
  g_match.GameActive = 1;
  g_match.ball.going = 2;  // a point comes only while the ball travels to the peer
  receive("_P_G$");
  EXPECT_EQ(g_match.Me.score, 1);
  EXPECT_EQ(g_match.ball.going, 0);
  // The point line shares its first letter with the length line, and must leave the length alone.
  EXPECT_EQ(g_run.Config_PointsToWin, 21);
}

TEST_F(Protocol, TheHostsLevelIsAppliedAndAnnounced) {
  connect_as(false);
  receive("_P_ND4$");
  EXPECT_EQ(g_run.NetDifficulty, 4);
  EXPECT_DOUBLE_EQ(g_run.T.BallBaseSpeed, 0.15);
  EXPECT_EQ(spoken().back(), "Host net difficulty: Insane");
  // A missing level falls back to 2, unlike a missing match length, which reads as 0 and is
  // clamped. Level 7 is clamped to 5 further down.
  receive("_P_ND$");
  EXPECT_EQ(g_run.NetDifficulty, 2);
  EXPECT_EQ(spoken().back(), "Host net difficulty: Normal");
  // Taken before the bad line, because the last spoken line alone would look the same if Normal
  // were announced again.
  const auto before = spoken().size();
  receive("_P_NDhard$");
  EXPECT_EQ(g_run.NetDifficulty, 2);
  EXPECT_EQ(spoken().size(), before) << "a level that is no number changes and says nothing";
  receive("_P_ND7$");
  EXPECT_EQ(g_run.NetDifficulty, 5);
}

// Everything after CHAT is spoken as it stands. Were the text matched against tags again, "GM1"
// would change the match length from 11 to 7 and "BYE" would end the session.
TEST_F(Protocol, AChatThatBeginsWithATagNameIsOnlyText) {
  connect_as(true);
  g_run.Config_PointsToWin = 11;
  receive("_P_CHATGM1$_P_CHATBYE$");
  EXPECT_EQ(g_run.Config_PointsToWin, 11);
  EXPECT_FALSE(g_match.ExitToMenu);
  auto s = spoken();
  ASSERT_GE(s.size(), 2u);
  EXPECT_EQ(s[s.size() - 2], "Opponent: GM1");
  EXPECT_EQ(s.back(), "Opponent: BYE");
}

TEST_F(Protocol, ByeInTheMiddleOfAChunkEndsTheParse) {
  connect_as(false);
  g_match.GameActive = 1;
  // All four lines arrive in one chunk. The farewell clears the match and the receive buffer while
  // lines are still waiting, so the parser must stop there: position 0 shows that neither the 3
  // before it nor the 7 after it remains.
  receive("_P_P3$_P_BYE$_P_P7$_P_G$");
  EXPECT_TRUE(g_match.ExitToMenu);
  EXPECT_FALSE(SESS.ConnectionHND.has_value());
  EXPECT_EQ(g_match.Oponent.x, 0) << "cleared, and the lines after the farewell are not handled";
  EXPECT_EQ(g_match.Me.score, 0);
  EXPECT_TRUE(SESS.NTW_String.empty());
  EXPECT_EQ(count_spoken("Disconnected"), 1);
}

// The rejection sends a farewell, drops the peer and leaves for the menu, after which the paddle
// line in the same chunk is no longer handled. The test holds only while kGameVersion is something
// other than 1.24.
TEST_F(Protocol, AGreetingWithAnotherVersionIsRejected) {
  connect_as(true);
  receive("_P_HI1.24$_P_P7$");
  EXPECT_EQ(sent_to_peer(), "_P_BYE$");
  EXPECT_FALSE(SESS.OPID.has_value());
  EXPECT_TRUE(g_match.ExitToMenu);
  EXPECT_EQ(g_match.Oponent.x, 0);
  auto s = spoken();
  ASSERT_GE(s.size(), 2u);
  EXPECT_EQ(s[s.size() - 2], "Error: opponent's game version is incompatible. Connection closed.");
  EXPECT_EQ(s.back(), "Disconnected");
}

TEST_F(Protocol, AnEmptyVersionIsRejectedAndAMatchingOneNeedsNoAnswer) {
  connect_as(true);
  // Blanks around the version are tolerated. The later greeting holds nothing but blanks, so it
  // counts as empty and drops the peer.
  receive(std::string("_P_HI ") + kGameVersion + " $");
  EXPECT_TRUE(SESS.OPID.has_value());
  EXPECT_EQ(sent_to_peer(), "");
  receive("_P_HI  $");
  EXPECT_FALSE(SESS.OPID.has_value());
}

// Holds a start line and the ServeActive value the guest must end with. The number in the line
// tells whether the host serves, so 1 gives the guest 0; a missing number reads as 0 and gives the
// guest the serve.
struct StartCase {
  const char* line;
  int serve;
};

class GuestStart : public Protocol, public ::testing::WithParamInterface<StartCase> {};

TEST_P(GuestStart, TheGuestServesExactlyWhenTheHostDoesNot) {
  connect_as(false);
  // Scores left over from an earlier match show that the start clears them.
  g_match.Me.score = 4;
  g_match.Oponent.score = 2;
  receive(GetParam().line);
  EXPECT_EQ(g_match.GameActive, 1);
  EXPECT_EQ(g_match.ServeActive, GetParam().serve);
  EXPECT_EQ(g_match.ServeTurnUsed, 0);
  EXPECT_EQ(g_match.Me.score + g_match.Oponent.score, 0);
  EXPECT_EQ(count_spoken("New match started"), 1);
  EXPECT_GE(sim.now(), 120u);
}

INSTANTIATE_TEST_SUITE_P(Table, GuestStart,
                         ::testing::Values(StartCase{"_P_S1$", 0}, StartCase{"_P_S0$", 1}, StartCase{"_P_S$", 1}));

TEST_F(Protocol, AStartNoticeThatIsNoNumberIsIgnored) {
  connect_as(false);
  // "1.0" is refused although its value is whole, because only plain digits count as a number.
  receive("_P_Sx$_P_S1.0$");
  EXPECT_EQ(g_match.GameActive, 0);
}

TEST_F(Protocol, UnknownLinesChangeNothing) {
  connect_as(true);
  // Mixes an unknown tag, an empty payload, text without the "_P_" prefix and a lone B.
  receive("_P_XYZ$_P_$_P_VARIFIED3$plain$_P_B$");
  // The test never sets this length itself, so it relies on 11 being the starting value.
  EXPECT_EQ(g_run.Config_PointsToWin, 11);
  EXPECT_EQ(g_match.GameActive, 0);
  EXPECT_TRUE(spoken().empty());
  EXPECT_EQ(sent_to_peer(), "");
}

// A guest obeys pause, resume and stop without echoing them; an echo would send the host's own
// command back to it.
TEST_F(Protocol, HostCommandsActLocallyWithoutAnswering) {
  connect_as(false);
  g_match.GameActive = 1;
  receive("_P_CMDPAUSE$");
  EXPECT_EQ(g_match.paused, 1);
  receive("_P_CMDRESUME$");
  EXPECT_EQ(g_match.paused, 0);
  receive("_P_CMDSTOP$");
  EXPECT_EQ(g_match.GameActive, 0);
  EXPECT_EQ(sent_to_peer(), "");
}

TEST_F(Protocol, APointReportedByThePeerIsOursWithTheWholeSequenceAndNoEvent) {
  connect_as(true);
  load_sounds({SFX_Ballsound});
  // Known texts make the spoken lines predictable: entries 18 and 19 name the two sides in the
  // score line, 14 and 15 announce who serves.
  L_Text[18] = "You";
  L_Text[19] = "Them";
  L_Text[14] = "Their serve";
  L_Text[15] = "Your serve";
  g_match.GameActive = 1;
  g_match.ServeActive = 1;
  // One serve of the player's turn is already used, so this point completes the turn and the serve
  // passes to the peer.
  g_match.ServeTurnUsed = 1;
  g_match.Oponent.score = 2;
  g_match.ball.going = 2;
  const auto events = HIST.EventBuffer.size();
  receive("_P_G$");
  EXPECT_EQ(g_match.Me.score, 1);
  EXPECT_EQ(g_match.ball.going, 0);
  EXPECT_EQ(count_spoken("You: 1 Them 2"), 1);
  // The handling waits on the simulated clock, at least 4620 in all, so the caller is held until
  // the announcements are through.
  EXPECT_GE(sim.now(), 120u + 3000u + 1500u) << "the pauses and the announcer's waits";
  EXPECT_EQ(g_match.ServeActive, 0) << "the serve rotation moved on";
  EXPECT_EQ(spoken().back(), "Their serve");
  EXPECT_EQ(HIST.EventBuffer.size(), events);
  EXPECT_EQ(sent_to_peer(), "") << "the receiver of a point answers nothing";
}

TEST_F(Protocol, ReadyRestartsTheHostsCountdownWithAClap) {
  connect_as(true);
  // Starts at 1 because the entry at index 0 is left out here and in the count below.
  for (std::size_t i = 1; i < SFX_Crowd_Clap.size(); ++i) load_sounds({SFX_Crowd_Clap[i]});
  // Moves the clock away from its start, so that a timer set to the present moment differs from
  // one never set.
  CustomSleep(500);
  receive("_P_R$");
  int claps = 0;
  // Which clap is played is not fixed, so the plays of all of them are added up and must come to
  // one.
  for (std::size_t i = 1; i < SFX_Crowd_Clap.size(); ++i) claps += plays_of(SFX_Crowd_Clap[i]);
  EXPECT_EQ(claps, 1);
  EXPECT_EQ(g_match.ReadyToStart, 1);
  EXPECT_EQ(g_match.GameStartTimer, sim.now());
  EXPECT_TRUE(SESS.CountdownTimer.has_value());
}

TEST_F(Protocol, TheAnnouncerOpensTheMatchOnVG) {
  connect_as(false);
  receive("_P_S1$");  // the announcer's line follows the match start
  receive("_P_VG$");
  // These two stop the test on failure, since the last line reads through both the entry and its
  // path.
  ASSERT_TRUE(SND.entry(kVoiceHandle));
  ASSERT_TRUE(SND.entry(kVoiceHandle)->path);
  EXPECT_NE(SND.entry(kVoiceHandle)->path->find("announcer/gamestart.wav"), std::string::npos);
}

TEST_F(Protocol, ScoreResetAndStartRequestAreTheHostsCommands) {
  connect_as(false);
  g_match.GameActive = 1;
  g_match.Me.score = 3;
  g_match.Oponent.score = 4;
  receive("_P_CMDRESETSCORE$");
  // A sum of 0 stands for both scores being 0, as neither goes below zero.
  EXPECT_EQ(g_match.Me.score + g_match.Oponent.score, 0);
  EXPECT_EQ(spoken().back(), "Scores reset");
  EXPECT_EQ(sent_to_peer(), "");
  // A start request reaches only a host.
  g_match.GameActive = 0;
  receive("_P_CMDSTART$");
  EXPECT_EQ(g_match.GameActive, 0);
  // Turns the guest into a host by hand: a host holds its peer in OPID, a guest in ConnectionHND.
  // The handle must be copied before it is reset, or the peer would be lost.
  SESS.AmServer = 1;
  SESS.OPID = SESS.ConnectionHND;
  SESS.ConnectionHND.reset();
  receive("_P_CMDSTART$");
  EXPECT_EQ(g_match.GameActive, 1);
  const std::string sent = sent_to_peer();
  // Either side may get the first serve, so both start lines are accepted, but the start must come
  // before VG.
  EXPECT_TRUE(sent == "_P_S0$_P_VG$" || sent == "_P_S1$_P_VG$") << sent;
}

// The host's "Reset scores" while its ball travels to the guest: the guest's report of that point may be
// on its way, or already waiting, and the guest zeroes its own count when the reset reaches it. However
// the two cross, both counts end 0 : 0.
TEST_F(Protocol, TheHostsResetNeverPartsTheScores) {
  struct Case {
    const char* name;
    bool point_before_the_reset;  // the guest's "G" was read before the host chose the reset
    const char* guest_sends;      // what the guest sent while the ball was at its end
  };
  // The rows cover both ways the ball's flight can end, a point or a return, and a point that was
  // handled before the reset was chosen.
  const Case cases[] = {{"a point in flight", false, "_P_G$"},
                        {"a point read before the reset", true, "_P_G$"},
                        {"a return in flight", false, "_P_BD3$_P_BS200$_P_BQ0$_P_BE$"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The fixture prepares only the first round, so each later one has to clear the state, silence
    // the pacing again and close the old peer socket before connecting anew.
    reset_all_state();
    PACE.enabled = false;
    sim.titles.clear();
    netsock::close(peer);
    connect_as(true);
    g_match.GameActive = 1;
    g_match.Me.score = 3;
    g_match.Oponent.score = 2;
    // With the ball travelling to the guest, a reset cannot take effect at once, because the
    // guest's report may still arrive.
    g_match.ball.going = 2;
    g_match.ball.y = 10;
    // The guest's count mirrors the host's; a "G" it sends is a point it has counted for the host.
    int guest_me = 2, guest_op = 3;
    // The guest sees the score as 2 : 3. Having sent "G" it stands at 2 : 4, while the host
    // reaches the same 4 only on reading that line.
    if (std::string(c.guest_sends) == "_P_G$") guest_op += 1;
    if (c.point_before_the_reset) {
      receive(c.guest_sends);
      // Reading the point has already stopped the ball, so this reset does not need to wait.
      host_reset_scores();
    } else {
      host_reset_scores();
      // The scores are still 3 and 2, so the choice has been noted but not carried out.
      EXPECT_EQ(g_match.Me.score + g_match.Oponent.score, 5) << "held while the ball is at the guest's end";
      receive(c.guest_sends);
      // Gives the held reset a pass in which to be carried out, now that the point or the return
      // has settled the ball.
      HandleServer();
    }
    const std::string sent = sent_to_peer();
    // The guest's count is cleared only if the host really sent the reset. A host that zeroed just
    // its own scores would leave the guest's at their old values and fail below.
    if (sent.find("_P_CMDRESETSCORE$") != std::string::npos) guest_me = guest_op = 0;
    EXPECT_EQ(g_match.Me.score, 0);
    EXPECT_EQ(g_match.Oponent.score, 0);
    EXPECT_EQ(guest_me, 0);
    EXPECT_EQ(guest_op, 0);
    EXPECT_EQ(g_match.ResetScoresHeld, 0);
    // Choosing a reset and carrying it out later must lead to one announcement, not two.
    EXPECT_EQ(count_spoken("Scores reset"), 1);
  }
}

}  // namespace
