// Placeholder until the language files land.
#include "files/lang.h"

std::array<std::string, 101> L_Text;

void ReadLang(const std::string&) {}
