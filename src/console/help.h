// Help and title screens.
#pragma once
#include <cstdint>

enum : uint8_t { keyHelpAlt = 0, keyHelpCtrl = 1, keyHelpMouse = 2 };

// The key-help screen showing (kind above); 0 again when it closes.
extern uint8_t helpKind;

void helpMenu();
void helpScreen();
void keyHelpScreen(uint8_t kind);
void titleScreen();
