// The datagrams of games on this network, the host's answer rule, and this computer's addresses.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "match/lan_host.h"
#include "match/lan_join.h"
#include "net/discovery.h"
#include "net/local_net.h"

using namespace korvel;

namespace {

// Checks how games on one network find each other: a seeker's question, the host's answer and the
// limit on answering, the addresses a host tells its friends, and the list a seeker builds.
// Answers are made with build_answer and read with parse_answer, so the two are held to one
// format. The limiter is given its times as plain numbers, so its test passes seconds without
// waiting. The offer defined here is shared and constant; a test that needs a variation changes a
// copy.
const GameOffer kOffer{"1.25", "KITCHEN-PC", 3214, 2, 2};

TEST(Discovery, AnAnswerReadsBackAsItWasBuiltAndNeverOutgrowsTheQuestion) {
  const std::string q = build_question();
  ASSERT_EQ(q.size(), kQuestionSize);
  ASSERT_EQ(parse_question(q), kQuestionSize);
  // parse_question returns the size of the question, and that size is the room the answer gets, so
  // a host never sends back more than it was sent.
  const std::optional<std::string> a = build_answer(kOffer, *parse_question(q));
  ASSERT_TRUE(a);
  EXPECT_LE(a->size(), q.size());
  EXPECT_EQ(parse_answer(*a), kOffer);

  // A small question gets a small answer: the name is shortened to fit, never past a character.
  GameOffer long_name = kOffer;
  // The name is 3 + 2 + 1 + 80 = 86 bytes. Since parse_answer refuses a name of 64 bytes, it has
  // to be shortened even with 200 bytes of room.
  long_name.name = "Pok\xC3\xB3j " + std::string(80, 'x');
  for (std::size_t room : {std::size_t{60}, std::size_t{70}, std::size_t{75}, std::size_t{200}}) {
    SCOPED_TRACE(room);
    const std::optional<std::string> small = build_answer(long_name, room);
    ASSERT_TRUE(small);
    EXPECT_LE(small->size(), room);
    const std::optional<GameOffer> back = parse_answer(*small);
    ASSERT_TRUE(back) << *small;
    // rfind from position 0 is a prefix test. An empty name would pass it too, but parse_answer
    // has already refused one, so some of the name is left.
    EXPECT_EQ(long_name.name.rfind(back->name, 0), 0u);
  }
  // No room even for the fixed part: no answer at all.
  EXPECT_FALSE(build_answer(kOffer, kQuestionHead.size()));
  EXPECT_FALSE(build_answer(kOffer, 40));
}

TEST(Discovery, MalformedAndForeignDatagramsAreNotOurs) {
  const std::string good = *build_answer(kOffer, kQuestionSize);
  const std::string head(kAnswerHead);
  // The entries that begin with the right head spoil one thing in an otherwise good answer, so a
  // failure points at one rule. Port 65536, mode 4 and level 6 each lie one past the highest
  // accepted value.
  const std::vector<std::string> bad = {
      "",
      "KORVEL-GAME 2\nversion=1.25\nname=A\nport=1\nmode=1\nlevel=1\n",  // another format
      "M-SEARCH * HTTP/1.1\r\n",
      head + "version=1.25\nname=A\nport=1\nmode=1\n",           // a field missing
      head + "version=1.25\nname=A\nport=1\nmode=1\nlevel=1",    // the last line cut
      head + "version=1.25\nname=A\nport=0\nmode=1\nlevel=1\n",  // no such port
      head + "version=1.25\nname=A\nport=65536\nmode=1\nlevel=1\n",
      head + "version=1.25\nname=A\nport=80\nmode=4\nlevel=1\n",
      head + "version=1.25\nname=A\nport=80\nmode=1\nlevel=6\n",
      head + "version=1.25\nname=A\nport=+80\nmode=1\nlevel=1\n",
      head + "version=1.25\nname=A\nport=80\nport=81\nmode=1\nlevel=1\n",  // a field twice
      head + "version=1.25;rm\nname=A\nport=80\nmode=1\nlevel=1\n",
      head + "version=1.25\nname=\x07\nport=80\nmode=1\nlevel=1\n",  // a name that cannot be said
      head + "version=1.25\nname=\xC3\nport=80\nmode=1\nlevel=1\n",  // a character cut
      head + "version=1.25\nname=\nport=80\nmode=1\nlevel=1\n",
      head + "version=1.25\nname=" + std::string(64, 'n') + "\nport=80\nmode=1\nlevel=1\n",
      head + "version=1.25\n=x\nname=A\nport=80\nmode=1\nlevel=1\n",
      good + std::string(kDatagramMax, '\n'),  // too long to be ours
      build_question(),                        // a question is no answer
  };
  for (const std::string& d : bad) EXPECT_FALSE(parse_answer(d)) << d;
  // A key a later game adds is passed over.
  EXPECT_EQ(parse_answer(good + "colour=blue\n"), kOffer);

  EXPECT_FALSE(parse_question(""));
  EXPECT_FALSE(parse_question("KORVEL-FIND 2\n"));
  EXPECT_FALSE(parse_question(good));
  EXPECT_FALSE(parse_question(build_question(kDatagramMax + 1)));
  // A question cannot be smaller than its head, so asking for 0 bytes yields the bare head. It
  // still parses, but it leaves too little room for an answer.
  EXPECT_EQ(parse_question(build_question(0)), kQuestionHead.size());
}

TEST(Discovery, AHostAnswersEachAskerAtMostOnceEvery200ms) {
  AnswerLimiter limiter;
  const std::string q = build_question();
  const uint32_t a = 0x7f000001, b = 0xc0a80105;
  // The interval runs from the last answer given: 1199 is 199 ms after 1000 and is refused, 1200
  // is allowed. The refusal at 1199 must not restart the interval, or 1200 would be refused as
  // well.
  EXPECT_TRUE(discovery_answer(q, a, 1000, kOffer, limiter));
  EXPECT_FALSE(discovery_answer(q, a, 1199, kOffer, limiter)) << "too soon for the same asker";
  EXPECT_TRUE(discovery_answer(q, b, 1199, kOffer, limiter)) << "another asker";
  EXPECT_TRUE(discovery_answer(q, a, 1200, kOffer, limiter));
  EXPECT_FALSE(discovery_answer("hello", a, 5000, kOffer, limiter)) << "not a question";
  EXPECT_FALSE(discovery_answer(build_question(20), a, 6000, kOffer, limiter)) << "no room for the answer";
  EXPECT_TRUE(discovery_answer(q, a, 6000, kOffer, limiter)) << "what went unanswered did not count";

  // A flood of askers is tracked only so far; the surplus waits until the oldest have aged.
  AnswerLimiter flood;
  for (uint32_t i = 0; i < 1000; ++i) flood.allow(i, 100);
  EXPECT_EQ(flood.tracked(), AnswerLimiter::kMaxTracked);
  // At 150 the tracked askers are 50 ms old and the table is full, so a new one is refused. At 300
  // they are 200 ms old and are dropped, which leaves only asker 5000.
  EXPECT_FALSE(flood.allow(5000, 150));
  EXPECT_TRUE(flood.allow(5000, 300));
  EXPECT_EQ(flood.tracked(), 1u);
}

TEST(LocalNet, FriendsAreToldEveryAddressButLoopbackAndLinkLocal) {
  const std::vector<LocalInterface> list = parse_interface_list(
      "127.0.0.1/8, 169.254.7.1/16,192.168.1.20/24,10.0.0.5/8,192.168.1.20/24,bogus,10.1.1.1/33,"
      "172.16.0.9");
  EXPECT_EQ(lan_addresses(list), (std::vector<uint32_t>{0xc0a80114, 0x0a000005, 0xac100009}));
  EXPECT_EQ(lan_broadcast_addresses(list), (std::vector<uint32_t>{0xc0a801ff, 0x0affffff}))
      << "a /32 has no one else to ask";
  EXPECT_EQ(lan_address_text({0xc0a80114}, 3214), "On this network, friends can join at 192.168.1.20, port 3214.");
  EXPECT_EQ(lan_address_text({0xc0a80114, 0x0a000005}, 4000),
            "On this network, friends can join at 192.168.1.20 or 10.0.0.5, port 4000.");
  EXPECT_EQ(lan_address_text({}, 3214), "");
  for (const char* bad : {"", "1.2.3", "1.2.3.4.5", "256.1.1.1", "1.2.3.-4", "01234.1.1.1", "1..2.3"})
    EXPECT_FALSE(parse_ipv4(bad)) << bad;
  // Zero is a valid result here, so callers must test whether there is a value, not whether it is
  // nonzero.
  EXPECT_EQ(parse_ipv4("0.0.0.0"), 0u);
  if (!std::getenv("KORVEL_DISCOVERY_BIND")) {
    EXPECT_EQ(discovery_bind_address("127.0.0.1"), 0x7f000001u) << "a host kept to loopback hears only loopback";
    EXPECT_EQ(discovery_bind_address(""), 0u);
    EXPECT_EQ(discovery_bind_address("::1"), 0u);
  }
  EXPECT_EQ(ipv4_text(0xc0a80114), "192.168.1.20");
}

TEST(LanJoin, EachGameIsListedOnceAndSaysTheVersionItNeeds) {
  std::vector<FoundGame> found;
  const std::string ours = *build_answer(kOffer, kQuestionSize);
  EXPECT_TRUE(note_answer(found, ours, 0xc0a80114));
  // True means that the datagram was an answer, not that the list grew. The entry keeps the
  // address it was first heard from, as the check of found[0] shows.
  EXPECT_TRUE(note_answer(found, ours, 0x7f000001)) << "the same game heard through loopback";
  EXPECT_FALSE(note_answer(found, "junk", 0x7f000001));
  GameOffer newer{"1.30", "ATTIC", 4000, 3, 5};
  EXPECT_TRUE(note_answer(found, *build_answer(newer, kQuestionSize), 0xc0a80107));
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].address, 0xc0a80114u);
  EXPECT_EQ(found_game_text(found[0], "1.25"), "Game on KITCHEN-PC, port 3214, Standard (11), Normal");
  EXPECT_EQ(found_game_text(found[1], "1.25"), "Game on ATTIC, port 4000, Long (21), Impossible, needs version 1.30");
  // A different port makes a different game, so these would add a hundred entries if the list had
  // no bound.
  for (uint32_t i = 0; i < 100; ++i) {
    GameOffer g = kOffer;
    g.port = static_cast<int>(5000 + i);
    note_answer(found, *build_answer(g, kQuestionSize), i);
  }
  EXPECT_EQ(found.size(), kMaxFoundGames);
}

}  // namespace
