// The numbered texts of the current language, read from ROOT/lang/<code>.lng.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace korvel {

// Slots 1 to 100 hold lines 1 to 100 of the language file; slot 0 is never used.
extern std::array<std::string, 101> L_Text;

// Empties every slot, as at start-up.
void reset_lang_state();

// Reads the language file of `code` (any case) into L_Text. A missing or unreadable file speaks
// "Language file not found!" and ends the program with status 0. A Polish file is rewritten as UTF-8.
void ReadLang(const std::string& code);

// Stores the lines of the language `code` (lower case) in the table: trimmed, the welcome line fixed
// for "pl" and "en", the old name replaced in it for any other language, and the start-of-match
// announcements counting down from 3. Slots after the last line keep what they held.
void store_lang_lines(const std::string& code, const std::vector<std::string>& lines,
                      std::array<std::string, 101>& table);

}  // namespace korvel
