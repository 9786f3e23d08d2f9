#include "files/config_format.h"

#include <nlohmann/json.hpp>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <cmath>
#include <limits>
#include <utility>

#include "files/text.h"
#include "platform/strings.h"

namespace korvel {

using json = nlohmann::ordered_json;

namespace {

// Atomic because keystreams are derived both by the saver's worker, when it writes, and by the
// thread that loads.
std::atomic<uint64_t> g_keystreams{0};

// Fills `out` with n bytes; `nonce` must point to at least 16. SHA-256 yields 32 bytes per block,
// so a body of 130 bytes takes five blocks of kConfigKdfIterations each. An empty body returns
// early and is not counted.
bool keystream(const ConfigKey& key, const uint8_t* nonce, std::size_t n, std::string& out) {
  out.assign(n, '\0');
  if (n == 0) return true;
  ++g_keystreams;
  return PKCS5_PBKDF2_HMAC(reinterpret_cast<const char*>(key.data()), static_cast<int>(key.size()), nonce, 16,
                           kConfigKdfIterations, EVP_sha256(), static_cast<int>(n),
                           reinterpret_cast<unsigned char*>(out.data())) == 1;
}

bool mac(const ConfigKey& key, std::string_view data, unsigned char out[32]) {
  unsigned int len = 0;
  return HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
              reinterpret_cast<const unsigned char*>(data.data()), data.size(), out, &len) != nullptr &&
         len == 32;
}

// XOR undoes itself, so the same call enciphers and deciphers. `stream` must be at least as long
// as `data`.
void xor_into(std::string& data, const std::string& stream) {
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(data[i] ^ stream[i]);
}

std::optional<long long> parse_whole(std::string_view text);

// A decimal number too large or too small for a double: infinite or zero, by its order of magnitude.
double out_of_range_value(std::string_view v) {
  // Called once from_chars has matched the whole text, so the syntax is known to be good. "12e400"
  // has magnitude 2 and exponent 400, which sum to 402 and give infinity; "0.001e-400" has -2 and
  // -400 and gives zero. Adding as doubles keeps a saturated exponent from overflowing.
  const std::size_t e = v.find_first_of("eE");
  const std::string_view mantissa = v.substr(0, e);
  const double exponent =
      e == std::string_view::npos ? 0.0 : static_cast<double>(parse_whole(v.substr(e + 1)).value_or(0));
  const std::size_t dot = mantissa.find('.');
  const std::string_view whole = mantissa.substr(0, dot);
  const std::string_view fraction = dot == std::string_view::npos ? std::string_view() : mantissa.substr(dot + 1);
  double magnitude;  // the power of ten of the first significant digit, plus one
  // Leading zeros do not count. With no other digit before the point, the zeros right after it
  // count downwards; the min covers a fraction without any nonzero digit, where the search returns
  // npos.
  if (std::size_t nz = whole.find_first_not_of('0'); nz != std::string_view::npos)
    magnitude = static_cast<double>(whole.size() - nz);
  else
    magnitude = -static_cast<double>(std::min(fraction.find_first_not_of('0'), fraction.size()));
  return magnitude + exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
}

// The number a text spells: blanks around, an optional sign, decimal digits, an optional fraction
// and exponent; also "inf" and "infinity".
std::optional<double> parse_real(std::string_view text) {
  std::string t = trim_blanks(text);
  std::string_view v = t;
  bool negative = false;
  if (!v.empty() && (v[0] == '+' || v[0] == '-')) {
    negative = v[0] == '-';
    v.remove_prefix(1);
  }
  // The sign is already taken off, and from_chars would accept a minus of its own, so without this
  // check "--5" would pass as 5.
  if (v.empty() || v[0] == '+' || v[0] == '-') return std::nullopt;
  double d = 0;
  auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), d, std::chars_format::general);
  // from_chars leaves `d` untouched when the value is out of range, so it has to be worked out
  // here. Both branches insist that the whole text was used: "5 dB" is no number.
  if (ec == std::errc::result_out_of_range && end == v.data() + v.size()) {
    d = out_of_range_value(v);
  } else if (ec != std::errc() || end != v.data() + v.size()) {
    return std::nullopt;
  }
  return negative ? -d : d;
}

// A whole number, saturated at the limits of long long; a text must hold only digits (and a sign).
std::optional<long long> parse_whole(std::string_view text) {
  std::string t = trim_blanks(text);
  std::string_view v = t;
  bool negative = false;
  if (!v.empty() && (v[0] == '+' || v[0] == '-')) {
    negative = v[0] == '-';
    v.remove_prefix(1);
  }
  if (v.empty()) return std::nullopt;
  long long n = 0;
  constexpr long long kMax = std::numeric_limits<long long>::max();
  for (char c : v) {
    if (c < '0' || c > '9') return std::nullopt;
    // The test comes before the multiplication, so nothing overflows. At n = 922337203685477580 a
    // next digit 7 still fits and gives exactly kMax, while 8 saturates; once at kMax, further
    // digits keep it there. Negating kMax also fits.
    n = n > (kMax - (c - '0')) / 10 ? kMax : n * 10 + (c - '0');
  }
  return negative ? -n : n;
}

// Casting a double outside the range of long long is undefined, hence limits slightly inside it.
// NaN passes both comparisons, so the caller must rule it out first.
long long saturate(double d) {
  if (d >= 9.2e18) return std::numeric_limits<long long>::max();
  if (d <= -9.2e18) return std::numeric_limits<long long>::min();
  return static_cast<long long>(d);  // the fraction is cut off
}

// A member as a real number: numbers, true/false as 1/0, and texts that spell a number. Not a
// number (NaN) counts as no number at all: it cannot be a volume.
std::optional<double> to_real(const json& v) {
  std::optional<double> r;
  if (v.is_boolean())
    r = v.get<bool>() ? 1.0 : 0.0;
  else if (v.is_number())
    r = v.get<double>();
  else if (v.is_string())
    r = parse_real(v.get_ref<const std::string&>());
  if (r && std::isnan(*r)) return std::nullopt;
  return r;
}

// A member as a whole number: integers, reals with the fraction cut off, true/false, and texts of
// digits.
std::optional<long long> to_whole(const json& v) {
  if (v.is_boolean()) return v.get<bool>() ? 1 : 0;
  // Must come before the is_number_integer test, which is also true for unsigned values and would
  // let those above the signed maximum wrap to negative.
  if (v.is_number_unsigned()) {
    auto u = v.get<unsigned long long>();
    return u > static_cast<unsigned long long>(std::numeric_limits<long long>::max())
               ? std::numeric_limits<long long>::max()
               : static_cast<long long>(u);
  }
  if (v.is_number_integer()) return v.get<long long>();
  if (v.is_number_float()) {
    double d = v.get<double>();
    if (!std::isfinite(d)) return std::nullopt;
    return saturate(d);
  }
  // Stricter than for real numbers: the number 80.5 gives 80, but the text "80.5" gives nothing.
  if (v.is_string()) return parse_whole(v.get_ref<const std::string&>());
  return std::nullopt;
}

// The caller must have checked that `v` is a string. A blank name means no preferred device,
// matching the empty text that config_body writes for one.
std::optional<std::string> device_from(const json& v) {
  std::string name = trim_blanks(v.get_ref<const std::string&>());
  if (name.empty()) return std::nullopt;
  return name;
}

// The options of Options, Speech and Sound, after every member the game had before them: an older game
// reads the members it knows and passes over these. Each is written only when it differs from its
// default, so the file of a player who never touched them is the one the older game wrote.
constexpr std::array<std::pair<SpeechPacing, const char*>, 4> kPacingNames{{{SpeechPacing::Normal, "normal"},
                                                                            {SpeechPacing::Faster, "faster"},
                                                                            {SpeechPacing::Slower, "slower"},
                                                                            {SpeechPacing::Off, "off"}}};
constexpr std::array<std::pair<StereoMode, const char*>, 3> kStereoNames{
    {{StereoMode::Normal, "normal"}, {StereoMode::Swapped, "swapped"}, {StereoMode::Narrow, "narrow"}}};
// Longer than any name of an output; a longer text is not one and is not kept.
constexpr std::size_t kMaxOutputNameBytes = 32;

template <typename E, std::size_t N>
const char* name_of(const std::array<std::pair<E, const char*>, N>& names, E value) {
  for (const auto& [v, n] : names)
    if (v == value) return n;
  return names[0].second;
}

template <typename E, std::size_t N>
void read_name(const json& j, const char* member, const std::array<std::pair<E, const char*>, N>& names, E& field) {
  auto it = j.find(member);
  if (it == j.end() || !it->is_string()) return;
  for (const auto& [v, n] : names)
    if (it->get_ref<const std::string&>() == n) field = v;
}

void add_option_members(json& j, const Settings& s) {
  const Settings d;
  if (s.speech_output != d.speech_output) j["speech_output"] = s.speech_output;
  if (s.speech_pacing != d.speech_pacing) j["speech_pacing"] = name_of(kPacingNames, s.speech_pacing);
  if (s.keys_cut_speech != d.keys_cut_speech) j["keys_cut_speech"] = s.keys_cut_speech;
  if (s.voice_rate != d.voice_rate) j["voice_rate"] = s.voice_rate;
  if (s.effects_volume != d.effects_volume) j["effects_volume"] = s.effects_volume;
  if (s.crowd_volume != d.crowd_volume) j["crowd_volume"] = s.crowd_volume;
  if (s.announcer_volume != d.announcer_volume) j["announcer_volume"] = s.announcer_volume;
  if (s.stereo != d.stereo) j["stereo"] = name_of(kStereoNames, s.stereo);
}

// A member that is missing or of no use keeps its setting, as every other member does.
void apply_option_members(const json& j, Settings& s) {
  if (auto it = j.find("speech_output"); it != j.end() && it->is_string()) {
    const std::string& name = it->get_ref<const std::string&>();
    if (!name.empty() && name.size() <= kMaxOutputNameBytes) s.speech_output = name;
  }
  read_name(j, "speech_pacing", kPacingNames, s.speech_pacing);
  if (auto it = j.find("keys_cut_speech"); it != j.end()) {
    if (auto v = to_whole(*it)) s.keys_cut_speech = *v != 0;
  }
  if (auto it = j.find("voice_rate"); it != j.end()) {
    if (auto v = to_whole(*it)) s.voice_rate = static_cast<int>(std::clamp(*v, -10LL, 10LL));
  }
  for (auto [name, field] :
       {std::pair{"effects_volume", &Settings::effects_volume}, std::pair{"crowd_volume", &Settings::crowd_volume},
        std::pair{"announcer_volume", &Settings::announcer_volume}}) {
    if (auto it = j.find(name); it != j.end()) {
      if (auto v = to_whole(*it)) s.*field = static_cast<int>(std::clamp(*v, 0LL, 100LL));
    }
  }
  read_name(j, "stereo", kStereoNames, s.stereo);
}

}  // namespace

uint64_t config_keystreams_derived() { return g_keystreams.load(); }

ConfigKey config_key(std::string_view material) {
  ConfigKey key{};
  unsigned int len = 0;
  EVP_Digest(material.data(), material.size(), key.data(), &len, EVP_sha256(), nullptr);
  return key;
}

std::string config_body(const Settings& s) {
  json j;
  j["v"] = 2;
  j["music_volume"] = s.Config_MusicVolume;
  j["host"] = s.ip;
  j["port"] = s.port;
  j["lang"] = ascii_lower(s.config_Language);
  j["intro_volume"] = s.Config_IntroVolume;
  j["master_volume"] = s.Config_MasterVolume;
  j["audio_device"] = s.PreferredAudioDevice.value_or("");
  add_option_members(j, s);
  // Compact and ASCII only; a broken byte in a device name becomes U+FFFD instead of failing the save.
  return j.dump(-1, ' ', true, json::error_handler_t::replace);
}

// The nonce must be new for each file, since the same key and nonce give the same keystream.
std::optional<std::string> seal_config(std::string_view body, const ConfigKey& key, const ConfigNonce& nonce) {
  std::string stream;
  if (!keystream(key, nonce.data(), body.size(), stream)) return std::nullopt;
  std::string file(kConfigMagic);
  file.append(reinterpret_cast<const char*>(nonce.data()), nonce.size());
  std::string cipher(body);
  xor_into(cipher, stream);
  file += cipher;
  unsigned char tag[32];
  // The tag covers everything after the magic, and so must be computed once the ciphertext is in
  // place. open_config cuts out the same range.
  if (!mac(key, std::string_view(file).substr(kConfigMagic.size()), tag)) return std::nullopt;
  file.append(reinterpret_cast<const char*>(tag), sizeof tag);
  return file;
}

std::optional<std::string> open_config(std::string_view file, const std::vector<ConfigKey>& keys) {
  // The size check also keeps the subtractions below from wrapping. In a file of 180 bytes the
  // signed part is 145 long, 16 of nonce and 129 of ciphertext, and the MAC starts at offset 148.
  if (file.size() < kConfigMinFileBytes || file.size() > kConfigMaxFileBytes ||
      file.substr(0, kConfigMagic.size()) != kConfigMagic)
    return std::nullopt;
  const std::string_view signed_part = file.substr(3, file.size() - 3 - kConfigMacBytes);  // nonce + ciphertext
  const std::string_view stored_mac = file.substr(file.size() - kConfigMacBytes);
  const auto* nonce = reinterpret_cast<const uint8_t*>(signed_part.data());
  for (const ConfigKey& key : keys) {
    unsigned char tag[32];
    // Checked before the keystream is derived, so a key that does not fit costs one HMAC and not
    // the slow stretching.
    if (!mac(key, signed_part, tag) || CRYPTO_memcmp(tag, stored_mac.data(), sizeof tag) != 0) continue;
    std::string body(signed_part.substr(16)), stream;
    if (!keystream(key, nonce, body.size(), stream)) continue;
    xor_into(body, stream);
    if (!is_valid_utf8(body) || !json::accept(body)) continue;
    return body;
  }
  return std::nullopt;
}

ApplyResult apply_config_body(std::string_view body, Settings& s,
                              const std::function<std::vector<std::string>()>& languages) {
  const json j = json::parse(body, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return ApplyResult::Rejected;
  const auto member = [&](const char* name) -> const json* {
    auto it = j.find(name);
    return it == j.end() ? nullptr : &*it;
  };

  // A volume that is not a number stops here: the settings after it keep their values.
  for (auto [name, field] : {std::pair{"music_volume", &Settings::Config_MusicVolume},
                             std::pair{"intro_volume", &Settings::Config_IntroVolume}}) {
    if (const json* v = member(name)) {
      auto r = to_real(*v);
      if (!r) return ApplyResult::Stopped;
      s.*field = std::clamp(*r, 0.0, 10.0);
    }
  }
  if (const json* v = member("host"); v && v->is_string()) s.ip = v->get<std::string>();
  if (const json* v = member("port")) {
    if (auto p = to_whole(*v); p && *p >= 1 && *p <= 65535) s.port = static_cast<int>(*p);
  }
  if (const json* v = member("lang"); v && v->is_string()) {
    std::string code = ascii_lower(v->get<std::string>());
    auto codes = languages();
    if (std::find(codes.begin(), codes.end(), code) != codes.end()) s.config_Language = code;
  }
  const json* master = member("master_volume");
  if (master) {
    if (auto m = to_whole(*master)) s.Config_MasterVolume = static_cast<int>(std::clamp(*m, 0LL, 100LL));
  }
  const json* device = member("audio_device");
  if (device && device->is_string()) s.PreferredAudioDevice = device_from(*device);
  apply_option_members(j, s);
  return master || device ? ApplyResult::Applied : ApplyResult::AppliedPreAudio;
}

LegacyResult apply_legacy_prefs(std::string_view json_text, Settings& s) {
  if (!is_valid_utf8(json_text)) return LegacyResult::NotJson;
  const json j = json::parse(json_text, nullptr, false);
  // The distinction matters to the caller, which leaves the file in place on NotJson but deletes
  // it on either other result.
  if (j.is_discarded()) return LegacyResult::NotJson;
  if (!j.is_object()) return LegacyResult::Unchanged;  // JSON, but nothing in it for us
  bool changed = false;
  // Only real JSON numbers count here; true or "80", which apply_config_body would accept, are
  // passed over.
  if (auto it = j.find("master_volume"); it != j.end() && it->is_number()) {
    if (auto m = to_whole(*it)) {
      int volume = static_cast<int>(std::clamp(*m, 0LL, 100LL));
      if (volume != s.Config_MasterVolume) {
        s.Config_MasterVolume = volume;
        changed = true;
      }
    }
  }
  if (auto it = j.find("audio_device"); it != j.end() && it->is_string()) {
    auto device = device_from(*it);
    // A blank name clears a stored device, and is no change when there was none.
    if (device || s.PreferredAudioDevice) {
      s.PreferredAudioDevice = device;
      changed = true;
    }
  }
  return changed ? LegacyResult::Changed : LegacyResult::Unchanged;
}

}  // namespace korvel
