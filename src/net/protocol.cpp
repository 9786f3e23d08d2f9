// Placeholder until network play lands.
#include "net/protocol.h"

void server_start_match() {}
void HandleStrings() {}
void HandleServer() {}
