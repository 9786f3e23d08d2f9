// Placeholder until the configuration file lands: the defaults stay in force.
#include "files/config.h"

void load_config() {}
void save_config() {}
