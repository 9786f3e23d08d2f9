#include "files/settings.h"
#include "game/history.h"
#include "game/match_fixture.h"
#include "speech/speech_pacer.h"

using namespace korvel;

namespace {

class HistoryTest : public MatchTest {
 protected:
  void SetUp() override {
    MatchTest::SetUp();
    // The speech pacer off: these tests call the browsing steps directly, without the key press that would drop what
    // waits; they read the titles right after the step that spoke them, without the pumping passes that would let
    // waiting messages out. Paced, these messages are covered in tests/speech/test_paced_flows.cpp.
    PACE.enabled = false;
  }
  // Every step speaks something, even in an empty history, so there is always a last line to
  // return.
  std::string back(bool shift = false) {
    history_back(shift);
    return spoken().back();
  }
  std::string forward(bool shift = false) {
    history_forward(shift);
    return spoken().back();
  }
};

TEST_F(HistoryTest, BrowsingAnEmptyHistorySaysSo) {
  EXPECT_EQ(back(), "No items");
  EXPECT_EQ(forward(true), "No items");
  history_switch();
  EXPECT_EQ(spoken().back(), "Chat");
  EXPECT_EQ(back(), "No messages");
  history_switch();
  EXPECT_EQ(spoken().back(), "Events");
  EXPECT_EQ(count_played(SFX_Buffer_Next), 2);
  // Three browsing steps, three sounds: the step sound plays even when there is nothing to browse.
  EXPECT_EQ(count_played(SFX_Buffer_ItemNext), 3);
}

TEST_F(HistoryTest, StepsStopAtTheEndsAndShiftJumps) {
  // The false argument records without speaking. The pointer ends on "d", which is why the first
  // step back gives "c".
  for (const char* e : {"a", "b", "c", "d"}) _push_event(e, false);
  EXPECT_TRUE(spoken().empty()) << "recorded without speaking";
  EXPECT_EQ(back(), "c") << "the entry before the newest";
  EXPECT_EQ(back(true), "a");
  EXPECT_EQ(back(), "a") << "repeated at the oldest";
  EXPECT_EQ(forward(), "b");
  EXPECT_EQ(forward(true), "d");
  EXPECT_EQ(forward(), "d") << "repeated at the newest";
  _push_event("e");
  EXPECT_EQ(spoken().back(), "e");
  EXPECT_EQ(forward(), "e") << "a new entry is the one pointed at";
}

TEST_F(HistoryTest, FromNoPointerBackGoesToTheNewestAndForwardToTheOldest) {
  // Filling the buffer directly leaves the pointer at -1, the state in which no entry is selected.
  // Index 1 selects the chat history.
  HIST.ChatBuffer = {"x", "y", "z"};
  HIST.BufferIndex = 1;
  EXPECT_EQ(back(), "z");
  // The step back has moved the pointer to "z", so it is cleared again before the other direction
  // is tried.
  HIST.ChatPtr = -1;
  EXPECT_EQ(forward(), "x");
}

TEST_F(HistoryTest, ChatEntriesPlayTheirSoundsBeforeSpeaking) {
  _push_chat("Me: hi", true, false, true);
  _push_chat("Opponent: hello", true, true, false);
  // With speech off and neither sound flag set, the entry is recorded silently, yet it still
  // becomes the one pointed at: index 2 after three entries.
  _push_chat("quiet", false);
  EXPECT_EQ(played_names(), (std::vector<std::string>{SFX_Chat_Sent, SFX_Chat_Incoming}));
  EXPECT_EQ(spoken(), (std::vector<std::string>{"Me: hi", "Opponent: hello"}));
  EXPECT_EQ(HIST.ChatPtr, 2);
  EXPECT_EQ(HIST.EventPtr, -1) << "the two histories are separate";
}

TEST_F(HistoryTest, PolishNamesAndEmptyMessages) {
  CFG.config_Language = "pl";
  EXPECT_EQ(back(), "Brak pozycji");
  history_switch();
  EXPECT_EQ(spoken().back(), "Czat");
  EXPECT_EQ(back(), "Brak wiadomości");
}

TEST_F(HistoryTest, AFloodKeepsOnlyTheNewestEntries) {
  // The numbers run from 0 to the limit plus 9, so ten entries too many arrive and 0 to 9 are
  // dropped from the front. The pointer must stay within the shortened buffer, on its last index.
  for (std::size_t i = 0; i < kHistoryLimit + 10; ++i) _push_chat(std::to_string(i), false);
  EXPECT_EQ(HIST.ChatBuffer.size(), kHistoryLimit);
  EXPECT_EQ(HIST.ChatBuffer.front(), "10");
  EXPECT_EQ(HIST.ChatPtr, static_cast<int>(kHistoryLimit) - 1);
}

// Long messages are kept whole, so what a history holds is bounded by its bytes too: the oldest go first,
// and the newest is always kept.
TEST_F(HistoryTest, LongEntriesKeepTheHistoryWithinItsBytes) {
  const std::string long_line(16 * 1024, 'a');
  for (int i = 0; i < 1000; ++i) _push_chat(std::to_string(i) + long_line, false);
  std::size_t bytes = 0;
  for (const auto& e : HIST.ChatBuffer) bytes += e.size();
  EXPECT_LE(bytes, kHistoryMaxBytes);
  EXPECT_GT(bytes, kHistoryMaxBytes - long_line.size() - 8) << "no more is dropped than needed";
  EXPECT_EQ(HIST.ChatBuffer.back(), "999" + long_line);
  EXPECT_EQ(HIST.ChatPtr, static_cast<int>(HIST.ChatBuffer.size()) - 1);
  _push_chat(std::string(kHistoryMaxBytes + 1, 'b'), false);
  ASSERT_EQ(HIST.ChatBuffer.size(), 1u) << "even an entry past the bound on its own is kept";
}

}  // namespace
