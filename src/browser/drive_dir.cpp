#include "browser/drive_dir.h"

// Stands in until the drive and directory commands land.
uint8_t driveMenu() { return 0; }
uint8_t dirMenu(bool) { return 0; }
uint8_t changePath() { return 0; }
void renameEntry() {}
void makeDirectory() {}
void deleteEntry() {}
