// Placeholder until the menu engine lands: the feedback menu answers "back" at once.
#include "menus/feedback_menu.h"

int feedback_menu_choice() { return 3; }
