// The marked-files pull-down: copy or move the marked files of the page to a typed directory,
// or delete them.
#pragma once
#include <cstdint>

// The File pull-down: 'C' copy, 'M' move, 'D' delete marked, or 0 with topItem 3 (closed) or the
// neighbour to open (2 on the left, 4 on the right).
uint8_t fileMenu();
// Asks for the destination and copies (or moves) the marked files there, unmarking each one
// handled. Sets diskFull when the last file attempted did not fit, and rescanRequested when a
// move moved a file. Leaves the cursor bar on the cell it was on and the menu bar redrawn.
void copyMarked(bool move);
// Asks, then deletes the marked files; sets rescanRequested when it went on.
void deleteMarked();
// Set by the copy engine when the target disk filled up.
extern uint8_t diskFull;
