#include "update/signature.h"

#include <openssl/evp.h>

#include <fstream>
#include <memory>
#include <vector>

#include "platform/fileio.h"

namespace korvel {

namespace {

// Gives 0 to 63, or -1 for anything outside the alphabet, '=' included; padding is the caller's
// business.
int base64_value(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// Standard base64 with padding; blanks and line breaks are skipped, anything else fails.
std::optional<std::vector<unsigned char>> base64_decode(const std::string& text) {
  std::string clean;
  for (char ch : text)
    if (ch != ' ' && ch != '\t' && ch != '\r' && ch != '\n') clean.push_back(ch);
  if (clean.size() % 4 != 0) return std::nullopt;
  std::vector<unsigned char> out;
  for (std::size_t i = 0; i < clean.size(); i += 4) {
    int v[4];
    int pad = 0;
    for (int k = 0; k < 4; ++k) {
      unsigned char c = static_cast<unsigned char>(clean[i + static_cast<std::size_t>(k)]);
      if (c == '=' && i + 4 == clean.size() && k >= 2) {
        v[k] = 0;
        ++pad;
      } else if (pad > 0 || (v[k] = base64_value(c)) < 0) {
        return std::nullopt;
      }
    }
    unsigned triple = (unsigned(v[0]) << 18) | (unsigned(v[1]) << 12) | (unsigned(v[2]) << 6) | unsigned(v[3]);
    out.push_back(static_cast<unsigned char>(triple >> 16));
    if (pad < 2) out.push_back(static_cast<unsigned char>((triple >> 8) & 0xFF));
    if (pad < 1) out.push_back(static_cast<unsigned char>(triple & 0xFF));
  }
  return out;
}

}  // namespace

std::optional<std::array<unsigned char, 32>> decode_release_key(const std::string& base64) {
  auto bytes = base64_decode(base64);
  // Empty text decodes to zero bytes without an error, so it is this size test that rejects an
  // empty key.
  if (!bytes || bytes->size() != 32) return std::nullopt;
  std::array<unsigned char, 32> key{};
  std::copy(bytes->begin(), bytes->end(), key.begin());
  return key;
}

bool verify_release_file(const std::string& public_key_base64, const std::string& signature, const std::string& version,
                         const std::string& path) {
  auto key = decode_release_key(public_key_base64);
  // The signature is raw bytes: even one trailing line break makes it 65 long and fails it.
  if (!key || signature.size() != 64 || version.empty()) return false;
  // The version ends at its line feed: a version text holding one could pass for another.
  if (version.find('\n') != std::string::npos) return false;

  std::ifstream in(path_of_utf8(path), std::ios::binary | std::ios::ate);
  if (!in) return false;
  // The file was opened at its end, so this position is its size; it is checked before that much
  // memory is asked for.
  std::streamoff size = in.tellg();
  if (size < 0 || static_cast<unsigned long long>(size) > kMaxReleaseBytes) return false;
  std::string data;
  data.reserve(version.size() + 1 + static_cast<std::size_t>(size));
  data += version;
  data += '\n';
  const std::size_t head = data.size();
  data.resize(head + static_cast<std::size_t>(size));
  in.seekg(0);
  // An empty file has nothing to read and leaves just the version and line feed to be verified.
  if (size > 0 && !in.read(data.data() + head, size)) return false;

  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pkey(
      EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key->data(), key->size()), EVP_PKEY_free);
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  if (!pkey || !ctx) return false;
  // No digest is named because Ed25519 does its own hashing, which is also why the whole message
  // goes in at once.
  if (EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1) return false;
  // Only 1 means a match; 0 and negative results both count as refusal.
  return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                          reinterpret_cast<const unsigned char*>(data.data()), data.size()) == 1;
}

}  // namespace korvel
