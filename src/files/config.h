// The enciphered, authenticated settings file.
#pragma once

void load_config();
void save_config();
