// The single-entry commands of the browser: drive and directory changes, rename, make
// directory and delete of the entry under the cursor.
#pragma once
#include <cstdint>

// The X Drive pull-down: 1 when a drive letter was chosen (the drive changed, or it did not
// exist and the drive current before is selected again): the directory is to be read again.
// 0 when it closed (topItem 5) or moved to a neighbour (topItem 4 or 6).
uint8_t driveMenu();
// The Dir pull-down for the entry under the cursor; enter = change into it at once, without the
// menu (Enter on a directory). Returns 1 when the change was chosen: the directory is to be read
// again. 0 when it closed (topItem 6) or moved to a neighbour (topItem 5 or 7).
uint8_t dirMenu(bool enter);
// Forgets the list cell a Dir pull-down remembered (left set by a run that ended inside it).
void forgetDirMenuCell();
// Enters the directory under the cursor, or asks for a path (for a file or an empty cell);
// returns 1 when the current directory changed.
uint8_t changePath();
// Alt-R, F5 and Alt-D, called from the list loop. Rename and make directory set rescanRequested
// when they changed the directory; Alt-D marks the deleted cell with 0xB1 instead.
void renameEntry();
void makeDirectory();
void deleteEntry();
