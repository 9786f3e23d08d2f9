// The numbered texts of the current language.
#pragma once

#include <array>
#include <string>

extern std::array<std::string, 101> L_Text;

// Reads the language file of `code`; a missing file speaks a notice and ends the program.
void ReadLang(const std::string& code);
