#include "print/print_menu.h"

// Stands in until the print menu lands.
uint8_t printMenu() { return 0; }
void previewPageCounts(const char*) {}
