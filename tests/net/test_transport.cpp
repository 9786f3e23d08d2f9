// The line transport: decoding, line cutting, the buffer's bound, and real loopback connections.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <winsock2.h>
#else
#include <sys/socket.h>
#endif

#include <algorithm>
#include <string>
#include <vector>

#include "files/settings.h"
#include "game/ball.h"
#include "game/state.h"
#include "korvel_version.h"
#include "match/protocol.h"
#include "net/session_state.h"
#include "net/transport.h"
#include "net_fixture.h"

using namespace korvel;

namespace {

// Follows received bytes on their way into the game, and sent lines on their way out. Tables of
// bytes test the decoding, LineCutting works on the session's buffer directly, and Transport and
// ChatLineCut use a real loopback connection. Decoded text waits in SESS.NTW_String until its "$"
// arrives, while the first bytes of a cut character wait in SESS.NTW_Unfinished. Tests on a
// connection send, wait for the arrival and only then let the game read; without the wait the
// bytes might not be there yet.
struct DecodeCase {
  const char* name;
  std::string bytes;
  std::string text;
};

class DecodeChunk : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeChunk, KeepsWhatDecodesAndDropsTheRest) { EXPECT_EQ(decode_chunk(GetParam().bytes), GetParam().text); }

// decode_chunk sees one chunk alone, so a character cut at either end is lost. An invalid sequence
// costs only its own bytes: in broken_then_valid, \xE2\x82 is dropped, but \x41 is not a
// continuation byte and stays as "A". Overlong forms, surrogates and values above U+10FFFF are
// dropped although their bytes have the right shape.
INSTANTIATE_TEST_SUITE_P(
    Table, DecodeChunk,
    ::testing::Values(
        DecodeCase{"ascii", "_P_P15$", "_P_P15$"}, DecodeCase{"polish", "_P_CHATZażółć$", "_P_CHATZażółć$"},
        DecodeCase{"four_byte", "_P_CHAT\xF0\x9F\x8F\x93$", "_P_CHAT\xF0\x9F\x8F\x93$"},
        DecodeCase{"stray_continuation", "_P_\x80\xBFG$", "_P_G$"},
        DecodeCase{"invalid_lead", "\xFF\xFE_P_R$", "_P_R$"}, DecodeCase{"split_at_end", "_P_CHATa\xC5", "_P_CHATa"},
        DecodeCase{"split_at_start", "\x82\xAC$", "$"}, DecodeCase{"overlong_slash", "\xC0\xAF$", "$"},
        DecodeCase{"surrogate", "\xED\xA0\x80x", "x"}, DecodeCase{"beyond_unicode", "\xF4\x90\x80\x80y", "y"},
        DecodeCase{"broken_then_valid", "\xE2\x82\x41", "A"}),
    [](const auto& p) { return std::string(p.param.name); });

class LineCutting : public SimTest {};

TEST_F(LineCutting, TakesCompleteLinesInOrderAndKeepsTheUnfinishedOne) {
  // Text that ends in "$" but lacks the "_P_" prefix is consumed without being returned, so it
  // cannot hold up the lines behind it.
  append_received("junk$_P_P3$no prefix$_P_BD2$_P_BS");
  std::vector<std::string> got;
  std::string payload;
  while (take_line(payload)) got.push_back(payload);
  EXPECT_EQ(got, (std::vector<std::string>{"P3", "BD2"}));
  EXPECT_EQ(SESS.NTW_String, "_P_BS");
  // The number comes in a later chunk and is joined to the waiting tag, giving BS120 and not two
  // broken lines.
  append_received("120$");
  ASSERT_TRUE(take_line(payload));
  EXPECT_EQ(payload, "BS120");
  EXPECT_TRUE(SESS.NTW_String.empty());
}

TEST_F(LineCutting, AnEmptyPayloadIsStillALine) {
  // This holds a line with nothing between prefix and terminator, then a lone "$" without a
  // prefix, which is discarded. Whether a line came is told by the result of take_line, not by the
  // payload.
  append_received("_P_$$");
  std::string payload = "x";
  ASSERT_TRUE(take_line(payload));
  EXPECT_EQ(payload, "");
  EXPECT_FALSE(take_line(payload));
  EXPECT_TRUE(SESS.NTW_String.empty());
}

TEST_F(LineCutting, ALineThatNeverEndsIsDroppedAndTheBufferGoesOn) {
  // A complete line already waiting must survive when the endless one behind it is dropped.
  append_received("_P_P4$");
  // A peer that never sends "$": chunk after chunk, far past any real line.
  const std::string chunk(kReadChunk, 'x');
  for (std::size_t sent = 0; sent < 4 * kMaxLineBytes; sent += chunk.size()) {
    append_received("_P_CHAT" + chunk);
    // The buffer may pass the limit by one append before it is cut back. Each append here is
    // kReadChunk + 7 bytes, which the extra 16 covers.
    ASSERT_LE(SESS.NTW_String.size(), kMaxLineBytes + kReadChunk + 16);
  }
  // The rest of the overlong line, up to its "$", is thrown away with it; what follows is parsed.
  append_received("tail_P_G$_P_P9$");
  std::vector<std::string> got;
  std::string payload;
  while (take_line(payload)) got.push_back(payload);
  EXPECT_EQ(got, (std::vector<std::string>{"P4", "P9"}));
  // The "$" of the dropped line ends the skipping; if the flag stayed set, the lines after it
  // would be lost too.
  EXPECT_FALSE(SESS.NTW_Skipping);
}

TEST_F(LineCutting, ALongChatLineBelowTheBoundArrivesWhole) {
  // With 7 bytes of prefix and the "$", the whole line is 92 bytes short of kMaxLineBytes, so
  // nothing of it may be dropped.
  const std::string text(kMaxLineBytes - 100, 'a');
  for (std::size_t i = 0; i < text.size(); i += kReadChunk) append_received(text.substr(i, kReadChunk));
  std::string line = "_P_CHAT";
  SESS.NTW_String.insert(0, line);
  append_received("$");
  std::string payload;
  ASSERT_TRUE(take_line(payload));
  // The payload has lost "_P_" and "$" but keeps the 4 letters of its tag, CHAT.
  EXPECT_EQ(payload.size(), 4 + text.size());
}

// ---- over a real loopback connection ----

class Transport : public NetTest {
 protected:
  // Receiving comes first: it fills the buffer that HandleStrings then empties. The other way
  // round, a line would be acted on one frame late.
  void frame() {
    HandleReceived();
    HandleStrings();
  }
};

TEST_F(Transport, SeveralLinesInOneChunkAreAllParsedInTheSameFrame) {
  connect_as(true);
  g_match.GameActive = 1;  // the ball is at the guest, whose return these lines are
  g_match.ball.going = 2;
  // BS and BQ carry thousandths: 120 becomes a speed of 0.12 and 45 becomes 0.045. One frame must
  // act on all four lines, not one line per frame.
  send_from_peer("_P_BD2$_P_BS120$_P_BQ45$_P_P7$");
  wait_for_arrival();
  frame();
  EXPECT_EQ(g_match.ball.direction, 2);
  EXPECT_DOUBLE_EQ(g_match.ball.speed, 0.12);
  EXPECT_DOUBLE_EQ(g_match.ball.speed2, 0.045);
  EXPECT_EQ(g_match.Oponent.x, 7);
  EXPECT_TRUE(SESS.NTW_String.empty());
}

TEST_F(Transport, ALineCutAfterItsTagWaitsForItsEnd) {
  connect_as(false);
  g_match.GameActive = 1;  // the host is about to serve
  // A known starting value, so that acting on the tag before its number has come would show as a
  // change.
  g_match.ball.direction = 1;
  send_from_peer("_P_BD");
  wait_for_arrival();
  frame();
  EXPECT_EQ(g_match.ball.direction, 1);
  EXPECT_EQ(SESS.NTW_String, "_P_BD");
  send_from_peer("3$");
  wait_for_arrival();
  frame();
  EXPECT_EQ(g_match.ball.direction, 3);
  EXPECT_TRUE(SESS.NTW_String.empty());
}

TEST_F(Transport, ACharacterSplitOverTwoReadsArrivesWhole) {
  connect_as(true);
  send_from_peer("_P_CHATa\xC5");
  wait_for_arrival();
  frame();
  EXPECT_EQ(SESS.NTW_String, "_P_CHATa");
  // The lead byte is held outside the text buffer, which therefore contains whole characters only.
  // The next read must put it in front of its own bytes before decoding.
  EXPECT_EQ(SESS.NTW_Unfinished, "\xC5");
  // The literal is in two parts because "b" is a hex digit and would otherwise be read as part of
  // the \x escape.
  send_from_peer(
      "\xBC"
      "b$");
  wait_for_arrival();
  frame();
  EXPECT_TRUE(SESS.NTW_String.empty());
  EXPECT_TRUE(SESS.NTW_Unfinished.empty());
  ASSERT_FALSE(spoken().empty());
  EXPECT_EQ(spoken().back(), "Opponent: a\u017Cb");
}

TEST_F(Transport, BytesThatCanNeverBeValidAreStillDroppedAcrossReads) {
  connect_as(true);
  // A lead byte and then no continuation: the lead goes, the rest of the line stays.
  send_from_peer("_P_CHATa\xC5");
  wait_for_arrival();
  frame();
  send_from_peer("b$");
  wait_for_arrival();
  frame();
  ASSERT_FALSE(spoken().empty());
  EXPECT_EQ(spoken().back(), "Opponent: ab");
  // The start of a surrogate at the end of a read cannot become a character: dropped at once.
  send_from_peer("_P_CHATc\xED\xA0");
  wait_for_arrival();
  frame();
  // After \xED only \x80 to \x9F can follow, so \xA0 already rules out a character and there is
  // nothing to wait for. The \x80 sent next is then a stray continuation byte and is dropped as
  // well.
  EXPECT_TRUE(SESS.NTW_Unfinished.empty());
  send_from_peer(
      "\x80"
      "d$");
  wait_for_arrival();
  frame();
  EXPECT_EQ(spoken().back(), "Opponent: cd");
}

// Every byte position of a Polish chat line, cut over two reads of a real loopback connection: the
// line arrives whole each time.
class ChatLineCut : public NetTest, public ::testing::WithParamInterface<std::size_t> {};

// In UTF-8 this is 34 bytes, and its nine Polish letters take two bytes each, so nine of the
// possible cuts fall inside a letter.
const std::string kPolishLine = "_P_CHATZa\u017C\u00F3\u0142\u0107 g\u0119\u015Bl\u0105 ja\u017A\u0144$";

TEST_P(ChatLineCut, ArrivesWholeWhereverTheNetworkCutsIt) {
  const std::size_t cut = GetParam();
  connect_as(false);
  for (const std::string& part : {kPolishLine.substr(0, cut), kPolishLine.substr(cut)}) {
    // A cut at 0 or at the full length leaves one part empty; sending it would bring nothing to
    // wait for.
    if (part.empty()) continue;
    send_from_peer(part);
    wait_for_arrival();
    // HandleStrings is left out on purpose: it would take the line from the buffer before
    // take_line could check it below.
    HandleReceived();
  }
  std::string payload;
  ASSERT_TRUE(take_line(payload)) << "cut at " << cut;
  // Leaves out the 3 bytes of "_P_" in front and the "$" at the end, 4 in all.
  EXPECT_EQ(payload, kPolishLine.substr(3, kPolishLine.size() - 4)) << "cut at " << cut;
  EXPECT_TRUE(SESS.NTW_String.empty());
  EXPECT_TRUE(SESS.NTW_Unfinished.empty());
}

// Range stops before its end value, so the + 1 is needed to include the cut after the last byte.
INSTANTIATE_TEST_SUITE_P(EveryByte, ChatLineCut, ::testing::Range(std::size_t{0}, kPolishLine.size() + 1));

struct StreamCase {
  const char* name;
  std::string bytes;
  std::string text;        // what is decoded now
  std::string unfinished;  // what waits for the next chunk
};

class DecodeStream : public ::testing::TestWithParam<StreamCase> {};

TEST_P(DecodeStream, KeepsOnlyAValidUnfinishedCharacterForTheNextChunk) {
  std::string text;
  // The result counts the bytes that are settled, whether decoded or dropped. What lies beyond it
  // is the unfinished character, which the caller has to keep for the next chunk.
  const std::size_t decoded = decode_stream_into(GetParam().bytes, text);
  EXPECT_EQ(text, GetParam().text);
  EXPECT_EQ(GetParam().bytes.substr(decoded), GetParam().unfinished);
}

// \xE2\x82 can still become a character and is kept. \xC0, \xE0\x80, \xED\xA0, \xF4\x90 and \xF8
// cannot, whatever follows, so they are dropped at once. In the last case the first \xC5 is broken
// by "a" and lost, while the one at the end waits.
INSTANTIATE_TEST_SUITE_P(Table, DecodeStream,
                         ::testing::Values(StreamCase{"whole", "a\xC5\xBC", "a\xC5\xBC", ""},
                                           StreamCase{"two_byte_lead", "a\xC5", "a", "\xC5"},
                                           StreamCase{"three_byte_one_left", "a\xE2\x82", "a", "\xE2\x82"},
                                           StreamCase{"four_byte_lead", "a\xF0", "a", "\xF0"},
                                           StreamCase{"four_byte_three_left", "a\xF0\x9F\x8F", "a", "\xF0\x9F\x8F"},
                                           StreamCase{"overlong_lead", "a\xC0", "a", ""},
                                           StreamCase{"overlong_three", "a\xE0\x80", "a", ""},
                                           StreamCase{"surrogate_start", "a\xED\xA0", "a", ""},
                                           StreamCase{"beyond_unicode", "a\xF4\x90", "a", ""},
                                           StreamCase{"invalid_lead", "a\xF8", "a", ""},
                                           StreamCase{"stray_continuation", "a\x80", "a", ""},
                                           StreamCase{"broken_in_the_middle",
                                                      "\xC5"
                                                      "a\xC5",
                                                      "a", "\xC5"}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(Transport, ThePeerClosingClearsTheSessionWithinOneFrameWithOneReport) {
  connect_as(true);
  g_match.GameActive = 1;
  netsock::close(peer);
  wait_for_arrival();
  frame();
  EXPECT_TRUE(g_match.ExitToMenu);
  EXPECT_FALSE(SESS.OPID.has_value());
  EXPECT_EQ(g_match.GameActive, 0);
  auto said = spoken();
  EXPECT_EQ(std::count(said.begin(), said.end(), "Disconnected"), 1);
  // The first frame has emptied OPID, so this one has no connection left on which to find the end
  // of the stream again.
  frame();  // nothing left to report
  said = spoken();
  EXPECT_EQ(std::count(said.begin(), said.end(), "Disconnected"), 1);
}

TEST_F(Transport, LinesGoOutWithTheirTerminatorOnTheRolesConnection) {
  connect_as(false);
  SendString(std::string("_P_HI") + kGameVersion);
  SendString("_P_CHATżółw");
  EXPECT_EQ(sent_to_peer(), std::string("_P_HI") + kGameVersion + "$_P_CHATżółw$");
}

TEST_F(Transport, UnencodableTextIsDroppedFromASentLine) {
  connect_as(true);
  // \xFF never occurs in UTF-8. The "b" is added separately so that it is not read as another
  // digit of the escape.
  SendString(std::string("_P_CHATa\xFF") + "b");
  EXPECT_EQ(sent_to_peer(), "_P_CHATab$");
}

TEST_F(Transport, SendingWithoutAConnectionDoesNothing) {
  // Both roles are tried, because the role decides which connection SendString uses: OPID for the
  // host, ConnectionHND for the guest.
  SESS.AmServer = 1;
  SendString("_P_G");
  SESS.AmServer = 0;
  SendString("_P_G");
  HandleReceived();
  EXPECT_TRUE(spoken().empty());
  EXPECT_FALSE(g_match.ExitToMenu);
}

TEST_F(Transport, TheHostDoesNotSendOnAGuestsConnection) {
  // The guest's connection stays open while the role is switched, so a SendString that took
  // whichever connection exists would be caught by the peer receiving the line.
  connect_as(false);
  SESS.AmServer = 1;  // the role's connection, OPID, is absent
  SendString("_P_G");
  EXPECT_EQ(sent_to_peer(), "");
}

TEST_F(Transport, AMatchAgainstTheComputerMakesNoTrafficAndKeepsNoText) {
  connect_as(true);
  g_match.VsBot = 1;
  g_match.GameActive = 1;
  g_match.ServeActive = 1;
  g_match.ball.going = 0;
  ShootBall();  // the local serve sends its ball lines, which a match against the computer drops
  // Proves that the serve took place; otherwise the empty wire below could just mean that there
  // was nothing to send.
  ASSERT_EQ(g_match.ball.going, 2);
  SendString("_P_P15");
  SendString("_P_BD3");
  EXPECT_EQ(sent_to_peer(), "");
  send_from_peer("_P_G$");
  // Text left from before must be discarded along with what arrives now, or it could be joined to
  // the first line of a later network match.
  SESS.NTW_String = "_P_CHATleft over";
  wait_for_arrival();
  frame();
  EXPECT_TRUE(SESS.NTW_String.empty());
  EXPECT_EQ(g_match.Me.score, 0) << "nothing received is acted on";
}

TEST_F(Transport, AResetConnectionNeverStopsTheFrame) {
  connect_as(true);
  // Abort the peer's end: the system answers with a reset instead of an orderly close.
  ::linger lg{1, 0};
#ifdef _WIN32
  ::setsockopt(static_cast<SOCKET>(peer.h), SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&lg), sizeof lg);
#else
  ::setsockopt(static_cast<int>(peer.h), SOL_SOCKET, SO_LINGER, &lg, sizeof lg);
#endif
  netsock::close(peer);
  wait_for_arrival();
  // Several frames, because a connection left in place after the error would be reported again in
  // each of them.
  for (int i = 0; i < 5; ++i) frame();
  SendString("_P_P3");  // into a dead connection: dropped
  auto said = spoken();
  EXPECT_EQ(std::count(said.begin(), said.end(), "Disconnected"), 1);
  EXPECT_TRUE(g_match.ExitToMenu) << "back to the main menu";
  EXPECT_FALSE(SESS.OPID.has_value());
}

TEST_F(Transport, AFloodOfMalformedInputLeavesTheGameRunning) {
  connect_as(true);
  std::string junk;
  // Known tags with a number missing or made of letters, stray bytes and text without a prefix.
  // The whole comes to about 9,600 bytes, below the cut at 60000, so all of it is sent.
  for (int i = 0; i < 200; ++i)
    junk += "_P_S" + std::string(1 + i % 7, 'z') + "$_P_BDx$_P_BS$_P_Pq$\xFF\xFE$_P_NDk$_P_GMz$XYZ$";
  send_from_peer(junk.substr(0, 60000));
  // The flood may take several reads, so frames run until the socket has been quiet for 50 ms, 40
  // at the most.
  for (int i = 0; i < 40 && netsock::wait_readable(*SESS.OPID, 50) == 1; ++i) frame();
  EXPECT_EQ(g_match.GameActive, 0);
  EXPECT_FALSE(g_match.ExitToMenu);
  // Lines that cannot be understood are passed over; they are no reason to end the session.
  EXPECT_TRUE(SESS.OPID.has_value());
}

}  // namespace
