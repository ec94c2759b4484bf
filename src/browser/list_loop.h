// The file list loop: cursor moves, marks and hot keys; returns a command key to the command loop.
#pragma once
#include <cstdint>

// The command key in upper case ('V', 'P', 'F', 'R', 'X', 'D', 'S', 'H', 0x0D, 0x1B), or 0 with a
// request flag (rescanRequested, refreshRequested, pageRangeRequested, previewRequested) set.
uint8_t listLoop();
// Mouse selection in the list; returns 0x0D when the click fell on the entry already selected.
uint8_t listClick();
// The information line of the entry under the cursor on row 1.
void drawInfoLine();
// The information line's divider, unless a reason on the line stands over it.
void drawInfoDivider();
