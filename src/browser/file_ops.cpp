#include "browser/file_ops.h"

// Stands in until copy, move and delete land.
uint8_t diskFull;
uint8_t fileMenu() { return 0; }
void copyMarked(bool) {}
void deleteMarked() {}
