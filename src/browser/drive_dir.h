#pragma once
#include <cstdint>

// The X Drive pull-down: 1 when the drive or path changed.
uint8_t driveMenu();
// The Dir pull-down for the entry under the cursor; enter = open it at once (Enter on a directory).
// Returns 1 when the directory changed.
uint8_t dirMenu(bool enter);
uint8_t changePath();
void renameEntry();
void makeDirectory();
void deleteEntry();
