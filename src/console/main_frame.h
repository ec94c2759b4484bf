// The main screen frame: title and path line, menu bar, status bar, indicator toggles, clicks
// on the bars, and the Quit menu.
#pragma once
#include <cstdint>

void drawMenuBar();
void drawTitleLine();
// The double frame of the title box on rows 0-2, columns 0-79, in the normal colour.
void drawTitleBox();
void drawStatusBar();
// The "[~Page Dn~]" hint on the title box (the mark colour), and whether a cell is on it.
void drawPageDnHint();
bool onPageDnHint(uint8_t row, uint8_t col);
void drawFreeSpace();   // free space of the current drive at row 1, column 69
void toggleBlink();
void toggleSound();
void toggleMarkAdvance();
void toggleBoxGraphics();
void toggleFilter();
void toggleLineNumbers();
void toggleInfoDisplay();
// The letter of the top-bar item under the pointer, or 0.
uint8_t topBarClick();
// Acts on a left click on row 24; returns 1 when the click asks the list to toggle all marks.
uint8_t statusBarClick();
// 'Y', 'N', 0x1B for cancel, or 0 when it closed towards a neighbour (topItem says which).
uint8_t quitMenu();

// A byte count in nine characters, right-aligned, NUL-terminated: below 1,000,000,000 the plain
// decimal number without leading zeros ("      123"), above it tenths of a unit ("   93.4 G",
// units of 10^9, 10^12, 10^15, 10^18 bytes: G, T, P, E).
void formatByteCount(uint64_t value, char out[10]);

// The pointer's text row and column (8 units a cell; a value at or below 8 counts as row 0 or
// column 1, as the driver's text mode reports it), without touching the console fields.
uint8_t pointerRow();
uint8_t pointerCol();
