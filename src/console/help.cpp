#include "console/help.h"

// Stands in until the help and title screens land.
void helpMenu() {}
void helpScreen() {}
void keyHelpScreen(uint8_t) {}
void titleScreen() {}
