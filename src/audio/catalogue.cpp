// Placeholder until the sound catalogue lands.
#include "audio/catalogue.h"

void LoadSounds() {}
