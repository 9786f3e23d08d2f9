// Placeholder until the menus land: the window stays up and answers until it is closed.
#include "menus/main_menu.h"

#include "io/input.h"

void ShowTitleScreen() {}

void HandleMenus() {
  for (;;) {
    ExamineKeyboard();
    WaitWindowEvent(1);
    CustomSleep(16);
  }
}
