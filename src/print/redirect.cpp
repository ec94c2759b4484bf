#include "print/redirect.h"

// Stands in until the redirect lands.
uint8_t redirectMenu() { return 0; }
void redirectFile() {}
void notTextFileBox() {}
