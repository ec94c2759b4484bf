// The file list as the browser keeps it: the entries read (listArea.entries), the state of each
// (its status: plain, directory, today, marked, deleted), the page shown and the cursor's cell
// in it. The list's cells on the screen are drawn from here and never read back: the walks over
// the marked files, the cursor moves and the marks all go over the model. The list's cursor is
// the model's: the console cursor is put on its cell, and a console cursor a window or a resize
// left elsewhere never names the entry a key acts on.
#pragma once
#include <cstdint>

#include "browser/listing.h"

struct ListModel {
  uint8_t state[kMaxEntries];  // an entry's status character; 0 while its page was not drawn
  uint16_t pageFirst;          // the entry in the page's first cell
  uint16_t pageCount;          // the cells of the page that show an entry
  uint16_t cursor;             // the cursor's cell, counted in column order from 0
};
extern ListModel listModel;

// A page cell's place on the screen; false for a cell past the grid.
bool cellPlace(uint16_t cell, uint8_t* row, uint8_t* col);
// The page cell that starts at a screen position; -1 for a position that starts none.
int cellAtPlace(uint8_t row, uint8_t col);
// The page cell of the list's cursor (-1 when the grid has no such cell).
int cursorCell();
// The list's cursor as an entry of listArea.entries, and its cell's place on the screen.
uint16_t cursorEntry();
bool cursorPlace(uint8_t* row, uint8_t* col);
// Puts the list's cursor back on an entry it stood on: on its cell while the page shows it, else
// on the page's first cell (a resize may have turned the page meanwhile).
void placeCursorOnEntry(uint16_t entry);
// True when the page cell shows an entry with a name.
bool cellHoldsEntry(uint16_t cell);
// A page cell's entry state (0 for a cell that shows none).
uint8_t cellState(uint16_t cell);
void setCellState(uint16_t cell, uint8_t state);
// The entry's name in a cell as a NUL-terminated name (empty for a cell that shows none).
void cellName(uint16_t cell, char name[13]);
// True for the states of a marked file.
inline bool isMarkedState(uint8_t state) { return state == statusMarked || state == statusMarkedToday; }
// Draws a page cell from the model in its state's colour (or the given attribute).
void drawCell(uint16_t cell);
void drawCellIn(uint16_t cell, uint8_t attribute);
// Draws every cell of the page from the model, the cursor's cell with the cursor bar.
void drawPageFromModel();
// After a change of the grid's size: the page becomes the one that holds the cursor's entry at
// the new size (pages start at whole multiples of the page's cells, as paging counts them), each
// entry new to it with the state it has on disk and the others with theirs, marks too; the
// cursor keeps its entry.
void fitPageToGrid();
// Puts an entry with its state into a page cell and draws the cell in the given colour, as the
// listing would have drawn it (the page grows to hold the cell).
void setPageEntry(uint16_t cell, const char* name, uint8_t state, uint8_t attribute);
// Puts the console cursor on a page cell and takes it as the list's cursor.
void placeCursor(uint16_t cell);
// Takes the cell that the console cursor stands on as the list's cursor.
void takeCursorCell();
