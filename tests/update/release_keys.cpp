/*
 * Makes signing keys and signatures for the update tests by running tools/sign_release.sh, with
 * all data passed through files in one scratch folder. Each key pair is made on first use and kept
 * for the rest of the run, so signatures and public key match across tests. A script that fails
 * throws instead of returning an empty result.
 */
#include "update/release_keys.h"

#include <stdexcept>

#include "report/tls_server.h"

namespace korvel {

namespace testing_release {

namespace {

const testing_tls::ScratchDir& folder() {
  static testing_tls::ScratchDir dir("keys");
  return dir;
}

std::string script() { return std::string(KORVEL_SOURCE_DIR) + "/tools/sign_release.sh"; }

Key make(const std::string& name) {
  Key k;
  k.private_pem = folder() / (name + ".pem");
  const std::string out = folder() / (name + ".pub");
  if (testing_tls::run(script() + " keygen '" + k.private_pem + "' > '" + out + "' 2>/dev/null") != 0)
    throw std::runtime_error("sign_release.sh keygen failed");
  k.public_b64 = testing_tls::slurp(out);
  while (!k.public_b64.empty() && (k.public_b64.back() == '\n' || k.public_b64.back() == '\r')) k.public_b64.pop_back();
  return k;
}

}  // namespace

const Key& key() {
  static Key k = make("release");
  return k;
}

const Key& other_key() {
  static Key k = make("stranger");
  return k;
}

std::string sign(const Key& k, const std::string& version_file, const std::string& content) {
  // Numbers the files of each call, so a later signature never overwrites an earlier payload or
  // version file.
  static int n = 0;
  const std::string file = folder() / ("payload" + std::to_string(++n));
  const std::string version = folder() / ("version" + std::to_string(n));
  testing_tls::spit(file, content);
  testing_tls::spit(version, version_file);
  if (testing_tls::run(script() + " sign '" + k.private_pem + "' '" + version + "' '" + file + "' 2>/dev/null") != 0)
    throw std::runtime_error("sign_release.sh sign failed");
  return testing_tls::slurp(file + ".sig");
}

}  // namespace testing_release

}  // namespace korvel
