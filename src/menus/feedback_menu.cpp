#include "menus/feedback_menu.h"

#include "menus/menu_engine.h"

int feedback_menu_choice() { return ShowMenu("feedback"); }
