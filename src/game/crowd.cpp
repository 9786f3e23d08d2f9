#include "game/crowd.h"

void HandleSpecials() {}
