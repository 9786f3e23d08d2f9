/*
 * Holds the shared CFG and picks Polish or English texts from it; tr tests the language code on
 * each call, so a change shows from the next text on.
 */
#include "files/settings.h"

#include <cctype>

#include "korvel_version.h"

namespace korvel {

const char* game_version() noexcept { return kGameVersion; }

Settings CFG;

void reset_settings() { CFG = Settings{}; }

bool lang_is_pl() {
  const std::string& l = CFG.config_Language;
  return l.size() == 2 && std::tolower(static_cast<unsigned char>(l[0])) == 'p' &&
         std::tolower(static_cast<unsigned char>(l[1])) == 'l';
}

const char* tr(const char* pl, const char* en) { return lang_is_pl() ? pl : en; }

}  // namespace korvel
