// Release keys and signatures for the tests, made with the project's own signing script.
#pragma once

#include <string>

namespace korvel {

namespace testing_release {

struct Key {
  std::string private_pem;  // path of the private key
  std::string public_b64;   // what the game is built with
};

// Two independent keys, made once per test run.
const Key& key();
const Key& other_key();

// The detached signature (64 raw bytes) under `k` of the build `content` published with the version
// file `version_file` (its first line is the version that is signed with it).
std::string sign(const Key& k, const std::string& version_file, const std::string& content);

}  // namespace testing_release

}  // namespace korvel
