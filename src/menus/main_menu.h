// The title screen and the main menu.
#pragma once

void ShowTitleScreen();
void HandleMenus();
