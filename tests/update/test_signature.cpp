/*
 * Checks which keys and which signatures the game accepts for a downloaded build. The signatures
 * come from the project's signing script through sign(), or straight from the openssl command
 * where a test needs one over bytes of its own choosing. The tests write a build into a scratch
 * folder and pass its path to verify_release_file with the key, the signature and the version; the
 * right combination must pass and the altered ones must fail.
 */
#include <gtest/gtest.h>

#include "report/tls_server.h"
#include "update/release_keys.h"
#include "update/signature.h"

using namespace korvel;

using testing_release::key;
using testing_release::other_key;
using testing_release::sign;

TEST(ReleaseKey, OnlyBase64OfExactly32BytesIsAKey) {
  EXPECT_TRUE(decode_release_key(key().public_b64).has_value());
  EXPECT_TRUE(decode_release_key(" " + key().public_b64 + "\n").has_value());
  // In base64, 32 bytes take 43 characters and one '='. "AAAA" is well formed but gives three
  // bytes; the longer two lack the padding or go on after it.
  for (const char* bad : {"", "not base64 at all!", "AAAA", "D4m+EzZDeKbenQ1No9chuk6cHrpWZLfjMNXPy14HF2w",
                          "D4m+EzZDeKbenQ1No9chuk6cHrpWZLfjMNXPy14HF2w=AAAA", "-----BEGIN PUBLIC KEY-----"}) {
    EXPECT_FALSE(decode_release_key(bad).has_value()) << bad;
  }
}

TEST(ReleaseSignature, TheSigningScriptsSignatureIsAcceptedAndNothingElse) {
  testing_tls::ScratchDir dir("sig");
  const std::string exe = dir / "korvel.exe.new";
  // Mostly bytes that are not text, 100005 in all, so the file has to be read as raw bytes to
  // match.
  const std::string content = std::string("MZ") + std::string(100000, '\x90') + "end";
  testing_tls::spit(exe, content);
  // The version file as published: blanks and later lines around the version, which the game drops.
  const std::string good = sign(key(), " 1.26\r\nreleased today\n", content);
  // Stops the test here if the length is wrong, since the cases below index into the signature and
  // cut it to 63 bytes.
  ASSERT_EQ(good.size(), 64u);

  EXPECT_TRUE(verify_release_file(key().public_b64, good, "1.26", exe));

  // Each row departs from the accepted call above in a single argument, so a refusal can be put
  // down to that one.
  struct Case {
    const char* what;
    std::string public_key;
    std::string signature;
    std::string version;
  };
  std::string flipped = good;
  // One bit changes and the length stays 64, so a check of the length alone would not refuse it.
  flipped[10] = static_cast<char>(flipped[10] ^ 1);
  const Case refused[] = {
      {"signed by another key", key().public_b64, sign(other_key(), "1.26", content), "1.26"},
      {"checked against another key", other_key().public_b64, good, "1.26"},
      {"a signature of other content", key().public_b64, sign(key(), "1.26", content + "x"), "1.26"},
      {"offered under another version", key().public_b64, good, "1.27"},
      {"offered under a longer version", key().public_b64, good, "1.26.1"},
      {"offered under a version with a line break", key().public_b64, good, "1.26\nMZ"},
      {"offered under no version", key().public_b64, sign(key(), "1.26", content), ""},
      {"a damaged signature", key().public_b64, flipped, "1.26"},
      {"a cut signature", key().public_b64, good.substr(0, 63), "1.26"},
      {"no signature", key().public_b64, "", "1.26"},
      {"no key", "", good, "1.26"},
  };
  for (const Case& c : refused) EXPECT_FALSE(verify_release_file(c.public_key, c.signature, c.version, exe)) << c.what;
  EXPECT_FALSE(verify_release_file(key().public_b64, good, "1.26", dir / "missing.exe"));
}

// The signed bytes are the version, one line feed and the file. Ed25519 signatures are deterministic,
// so the script's signature must equal a plain signature of exactly those bytes, and a plain signature
// of the file alone must be refused.
TEST(ReleaseSignature, CoversTheVersionALineFeedAndTheFile) {
  testing_tls::ScratchDir dir("sigform");
  auto plain_signature = [&](const std::string& bytes) {
    const std::string in = dir / "plain.bin";
    const std::string out = dir / "plain.sig";
    testing_tls::spit(in, bytes);
    // With -rawin openssl takes the file as the message itself, not as a digest made beforehand.
    EXPECT_EQ(testing_tls::run("openssl pkeyutl -sign -rawin -inkey '" + key().private_pem + "' -in '" + in +
                               "' -out '" + out + "'"),
              0);
    return testing_tls::slurp(out);
  };
  const std::string exe = dir / "korvel.exe.new";
  testing_tls::spit(exe, "MZ build");
  const std::string scripted = sign(key(), "1.26\n", "MZ build");
  EXPECT_EQ(scripted, plain_signature("1.26\nMZ build"));
  EXPECT_TRUE(verify_release_file(key().public_b64, scripted, "1.26", exe));
  EXPECT_FALSE(verify_release_file(key().public_b64, plain_signature("MZ build"), "1.26", exe))
      << "a signature of the file alone";
  // The line feed fixes where the version ends: without it, version "1.2" with a file "6MZ build"
  // would give the same bytes as "1.26" with "MZ build".
  EXPECT_FALSE(verify_release_file(key().public_b64, plain_signature("1.26MZ build"), "1.26", exe))
      << "the version glued to the file";
}
