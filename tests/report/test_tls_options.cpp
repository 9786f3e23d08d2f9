// The TLS options of every HTTPS request (updates and reports): on Windows, revocation is checked on a
// best-effort basis, so a network that blocks the revocation lists does not break them.
#include <curl/curl.h>
#include <gtest/gtest.h>

#include "report/https.h"

using namespace korvel;

TEST(HttpsTlsOptions, WindowsAcceptsAnUncheckableRevocationAndTrustsItsOwnRootsWithoutACaFile) {
  struct Case {
    bool windows, own_ca;
    long expected;
  };
  const Case cases[] = {
      {true, false, CURLSSLOPT_REVOKE_BEST_EFFORT | CURLSSLOPT_NATIVE_CA},
      {true, true, CURLSSLOPT_REVOKE_BEST_EFFORT},
      {false, false, 0},
      {false, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "windows=" << c.windows << " own_ca=" << c.own_ca);
    const long options = https::tls_options(c.windows, c.own_ca);
    EXPECT_EQ(options, c.expected);
    // Never the switch that turns revocation checks off altogether.
    EXPECT_EQ(options & CURLSSLOPT_NO_REVOKE, 0);
  }
}
