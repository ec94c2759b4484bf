// The cursor and the marks of the file list: the cursor (console.cursorRow/cursorCol) moves over
// the page's cells, and the entry under it is marked or unmarked in its status character.
#pragma once
#include <cstdint>

// Cursor moves over the page: each repaints the old cell in its status colour and paints the
// cursor bar on the new one.
void moveDown();
void moveUp();
void moveLeft();
void moveRight();
void moveHome();
void moveEnd();
// True when the cursor stands on the cell.
bool cellIsCursor(uint8_t row, uint8_t col);
void toggleMark();
void toggleAllMarks();
