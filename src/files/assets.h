// Where the game's data lives, and paths under it.
#pragma once

#include <string>
#include <vector>

extern std::string ROOT;

std::string pjoin(const std::string& a, const std::string& b);
std::string pjoin(const std::string& a, const std::string& b, const std::string& c);

// Finds the asset root for this kind of build and stores it in ROOT.
void init_asset_root();

// The language codes for which ROOT/lang holds a ".lng" file, in lower case.
std::vector<std::string> available_languages();
