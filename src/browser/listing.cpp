#include "browser/listing.h"

// Stands in until the directory listing lands.
ListArea listArea;
char currentFileName[13];
void readDirectory() {}
void sortGroup(uint16_t, uint16_t) {}
void showFirstPage() {}
void showNextPage() {}
void drawEntryCell() {}
void nameUnderCursor() {}
bool nextMarkedEntry() { return false; }
bool stepToNextCell() { return false; }
void cycleSortMode() {}
void setupSortLabel() {}
