// Placeholder until positional sound lands.
#include "audio/positional.h"

void UpdateSounds() {}
