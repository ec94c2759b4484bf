#include "browser/viewer.h"

// Stands in until the viewer lands.
uint8_t viewMenu() { return 0; }
void viewFile() {}
