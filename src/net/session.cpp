// Placeholder until network play lands: hosting and joining return straight to the main menu's loop.
#include "net/session.h"

void CreateServer() {}
void ConnectToServer() {}
