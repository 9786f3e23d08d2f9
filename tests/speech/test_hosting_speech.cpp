// The host's lines about where friends join are news only while it waits: a player who joins takes the
// title from them at once, and a line still waiting is never said.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "io/input.h"
#include "speech/speech.h"
#include "speech/speech_pacer.h"
#include "support/sim_fixture.h"
#include "support/speech_record.h"

using namespace korvel;

namespace {

class HostingSpeech : public SimTest {};

TEST_F(HostingSpeech, APlayerWhoJoinsTakesTheTitleFromTheAddressLine) {
  const std::string line = "On this network, friends can join at 192.168.1.20, port 3214.";
  Speak("Waiting");
  Speak(line, say::kHosting);
  WaitWindowEvent(500);
  Speak("A player has joined.", say::kConnecting);
  WaitWindowEvent(2000);
  EXPECT_EQ(timed(sim), (Timed{{"Waiting", 0}, {line, 315}, {"A player has joined.", 500}}))
      << "not held back by the rest of the address line's reading time";
}

TEST_F(HostingSpeech, AnAddressLineStillWaitingWhenAPlayerJoinsIsNeverSaid) {
  Speak("Waiting for a player, and a long sentence after it");
  Speak("On this network, friends can join at 192.168.1.20, port 3214.", say::kHosting);
  Speak("A player has joined.", say::kConnecting);
  WaitWindowEvent(3000);
  EXPECT_EQ(spoken(),
            (std::vector<std::string>{"Waiting for a player, and a long sentence after it", "A player has joined."}));
}

}  // namespace
