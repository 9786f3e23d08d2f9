// Placeholder until network play lands.
#include "net/session.h"

#include "menus/main_menu.h"

void CreateServer() { HandleMenus(); }
void ConnectToServer() { HandleMenus(); }
