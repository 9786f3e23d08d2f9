#include "update/signature.h"

#include <gtest/gtest.h>

#include "report/tls_server.h"
#include "update/release_keys.h"

using testing_release::key;
using testing_release::other_key;
using testing_release::sign;

TEST(ReleaseKey, OnlyBase64OfExactly32BytesIsAKey) {
  EXPECT_TRUE(decode_release_key(key().public_b64).has_value());
  EXPECT_TRUE(decode_release_key(" " + key().public_b64 + "\n").has_value());
  for (const char* bad : {"", "not base64 at all!", "AAAA", "D4m+EzZDeKbenQ1No9chuk6cHrpWZLfjMNXPy14HF2w",
                          "D4m+EzZDeKbenQ1No9chuk6cHrpWZLfjMNXPy14HF2w=AAAA",
                          "-----BEGIN PUBLIC KEY-----"}) {
    EXPECT_FALSE(decode_release_key(bad).has_value()) << bad;
  }
}

TEST(ReleaseSignature, TheSigningScriptsSignatureIsAcceptedAndNothingElse) {
  testing_tls::ScratchDir dir("sig");
  const std::string exe = dir / "korvel.exe.new";
  const std::string content = std::string("MZ") + std::string(100000, '\x90') + "end";
  testing_tls::spit(exe, content);
  const std::string good = sign(key(), content);
  ASSERT_EQ(good.size(), 64u);

  EXPECT_TRUE(verify_release_file(key().public_b64, good, exe));

  struct Case {
    const char* what;
    std::string public_key;
    std::string signature;
  };
  std::string flipped = good;
  flipped[10] = static_cast<char>(flipped[10] ^ 1);
  const Case refused[] = {
      {"signed by another key", key().public_b64, sign(other_key(), content)},
      {"checked against another key", other_key().public_b64, good},
      {"a signature of other content", key().public_b64, sign(key(), content + "x")},
      {"a damaged signature", key().public_b64, flipped},
      {"a cut signature", key().public_b64, good.substr(0, 63)},
      {"no signature", key().public_b64, ""},
      {"no key", "", good},
  };
  for (const Case& c : refused) EXPECT_FALSE(verify_release_file(c.public_key, c.signature, exe)) << c.what;
  EXPECT_FALSE(verify_release_file(key().public_b64, good, dir / "missing.exe"));
}
