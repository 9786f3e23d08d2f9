#include "files/lang.h"

#include <exception>

#include "files/assets.h"
#include "files/text.h"
#include "platform/strings.h"
#include "report/diag.h"

namespace korvel {

std::array<std::string, 101> L_Text;

void reset_lang_state() { L_Text.fill(std::string()); }

void store_lang_lines(const std::string& code, const std::vector<std::string>& lines,
                      std::array<std::string, 101>& table) {
  // Lines past the 100th have no slot and are dropped.
  for (std::size_t i = 1; i < table.size() && i <= lines.size(); ++i) table[i] = trim_blanks(lines[i - 1]);

  // The welcome line names the game by its current name whatever an older file says.
  if (code == "pl")
    table[20] = "Witaj w Korvel!";
  else if (code == "en")
    table[20] = "Welcome to Korvel!";
  else
    table[20] = replace_all(table[20], "Zentaro", "Korvel");

  // The match now starts after a three-second countdown; older files still announce ten.
  for (std::size_t slot : {7u, 12u})
    if (!table[slot].empty()) table[slot] = replace_all(table[slot], "10", "3");
}

void ReadLang(const std::string& code) {
  const std::string lc = ascii_lower(code);
  const std::string path = pjoin("lang", lc + ".lng");
  std::vector<std::string> lines;
  try {
    lines = _read_text_lines(path);
  } catch (const std::exception& e) {
    diag_absorbed("ReadLang", e.what());
    speak_final_notice("Language file not found!");
    exit_program(0);
  }
  if (lc == "pl") _normalize_to_utf8(path, lines);
  store_lang_lines(lc, lines, L_Text);
}

}  // namespace korvel
