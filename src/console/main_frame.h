// The main screen frame: title and path line, menu bar, status bar, indicator toggles, clicks
// on the bars, and the Quit menu.
#pragma once
#include <cstdint>

void drawMenuBar();
void drawTitleLine();
void drawStatusBar();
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
