#include "browser/list_loop.h"

// Stands in until the list loop lands.
uint8_t listLoop() { return 0x1B; }
void toggleMark() {}
void toggleAllMarks() {}
uint8_t listClick() { return 0; }
void drawInfoLine() {}
