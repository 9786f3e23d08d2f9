// Every line the game builds, byte for byte: older builds read exactly these.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/wire.h"

using namespace korvel;

namespace {

// What a builder returned beside the exact bytes expected. There is no "$" in these, because
// SendString adds it on the way out.
struct Built {
  std::string line;
  const char* bytes;
};

TEST(WireLines, EachBuilderWritesTheLineOlderBuildsRead) {
  // Numbers are cut toward zero, not rounded: 17.9 gives 17, -3.2 gives -3, and -0.5 gives 0
  // without a sign. Speeds are multiplied by 1000 first, so 0.0719 becomes 71.9 and then 71.
  const std::vector<Built> cases = {
      {wire::hello("1.25"), "_P_HI1.25"},
      {wire::settings(3), "_P_VARIFIED3"},
      {wire::net_difficulty(2), "_P_ND2"},
      {wire::game_mode(1), "_P_GM1"},
      {wire::ready(), "_P_R"},
      {wire::match_start(1), "_P_S1"},
      {wire::match_start(0), "_P_S0"},
      {wire::voice_start(), "_P_VG"},
      {wire::paddle(17.9), "_P_P17"},
      {wire::paddle(-0.5), "_P_P0"},
      {wire::paddle(-3.2), "_P_P-3"},
      {wire::ball_direction(2), "_P_BD2"},
      {wire::ball_speed(0.0719), "_P_BS71"},
      {wire::ball_lateral(0.25), "_P_BQ250"},
      {wire::ball_lateral(0), "_P_BQ0"},
      {wire::ball_launch(), "_P_BE"},
      {wire::point_won(), "_P_G"},
      {wire::end_request(), "_P_DRQ"},
      {wire::end(), "_P_D"},
      {wire::chat("cześć, gramy?"), "_P_CHATcześć, gramy?"},
      {wire::chat(""), "_P_CHAT"},
      {wire::start_request(), "_P_CMDSTART"},
      {wire::stop(), "_P_CMDSTOP"},
      {wire::pause(), "_P_CMDPAUSE"},
      {wire::resume(), "_P_CMDRESUME"},
      {wire::reset_scores(), "_P_CMDRESETSCORE"},
      {wire::bye(), "_P_BYE"},
  };
  for (const Built& c : cases) EXPECT_EQ(c.line, c.bytes);
}

// Unlike the lines above, the farewell carries its own "$", so passing it through SendString would
// end it twice.
TEST(WireLines, TheFarewellGoesOutWithItsTerminator) { EXPECT_EQ(wire::farewell(), "_P_BYE$"); }

}  // namespace
