// The operating-system seam: the game reaches whichever Os was put in place last, and the one before
// comes back when it goes, however they nest.
#include <gtest/gtest.h>

#include <vector>

#include "platform/os.h"
#include "platform/os_recording.h"

using namespace korvel;

TEST(OsSeam, AScopedOsIsTheOneInUseAndTheOneBeforeComesBack) {
  os::Os& before = os::get();
  os::RecordingOs outer, inner;
  {
    os::ScopedOs first{outer};
    EXPECT_EQ(&os::get(), &outer);
    {
      os::ScopedOs second{inner};
      EXPECT_EQ(&os::get(), &inner);
      os::sleep_ms(7);
    }
    EXPECT_EQ(&os::get(), &outer);
  }
  EXPECT_EQ(&os::get(), &before);
  EXPECT_EQ(inner.sleeps, std::vector<int>{7});
  EXPECT_TRUE(outer.sleeps.empty());
}
