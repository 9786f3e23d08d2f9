// Placeholder until network play lands: against the computer nothing is sent or received.
#include "net/transport.h"

void HandleReceived() {}
void SendString(const std::string&) {}
