// The operating-system seam: the game reaches whichever Os was put in place last, and the one before
// comes back when it goes, however they nest.
#include <gtest/gtest.h>

#include <optional>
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

// The Sticky Keys shortcut is switched off for the game and comes back as it was; a player who uses
// Sticky Keys keeps them untouched.
TEST(StickyKeysShortcut, IsSwitchedOffOnlyWhereItWasOnAndStickyKeysAreOffAndComesBackOnce) {
  const unsigned long on = os::kSkfStickyKeysOn, hot = os::kSkfHotkeyActive;
  const unsigned long other = 0x2 | 0x8 | 0x10;  // available, confirmation, sound: left alone
  struct Case {
    const char* name;
    std::optional<unsigned long> flags;  // what the system has
    bool settable;
    std::vector<unsigned long> sets_while_quiet;  // what the game sets as it starts
    std::vector<unsigned long> sets_in_all;       // and after restoring, twice
  };
  const Case cases[] = {
      {"shortcut on, sticky keys off", other | hot, true, {other}, {other, other | hot}},
      {"shortcut alone", hot, true, {0}, {0, hot}},
      {"sticky keys on", other | hot | on, true, {}, {}},
      {"sticky keys on, no shortcut", on, true, {}, {}},
      {"shortcut already off", other, true, {}, {}},
      {"flags unreadable (not Windows)", std::nullopt, true, {}, {}},
      // Nothing was switched off, so nothing is restored; each start-up call tries again.
      {"setting refused", other | hot, false, {other, other}, {other, other}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    os::forget_sticky_keys_shortcut();
    os::RecordingOs rec;
    os::ScopedOs installed{rec};
    rec.sticky = c.flags;
    rec.sticky_settable = c.settable;
    os::quiet_sticky_keys_shortcut();
    os::quiet_sticky_keys_shortcut();  // a second start-up call changes nothing more
    EXPECT_EQ(rec.sticky_sets, c.sets_while_quiet);
    os::restore_sticky_keys_shortcut();
    os::restore_sticky_keys_shortcut();  // the exit after the crash path: nothing twice
    EXPECT_EQ(rec.sticky_sets, c.sets_in_all);
    if (c.settable && c.flags) {
      EXPECT_EQ(rec.sticky, c.flags) << "the system's flags are as they were";
    }
  }
  os::forget_sticky_keys_shortcut();
}
