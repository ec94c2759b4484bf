// Help and title screens.
#pragma once
#include <cstdint>

enum : uint8_t { keyHelpAlt = 0, keyHelpCtrl = 1, keyHelpMouse = 2 };

void helpMenu();
void helpScreen();
void keyHelpScreen(uint8_t kind);
void titleScreen();
