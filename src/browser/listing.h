// The directory listing: the entry list, the file buffer that follows it, reading, sorting and
// drawing the page, the name under the cursor and the walk over the marked entries.
#pragma once
#include <cstdint>

#include "console/list_page.h"

// Room for the entries of one directory; the 16-bit counters of the list hold one more.
constexpr int kMaxEntries = 65000;
constexpr int kFileBufferBytes = 22800;

struct FileEntry {
  uint8_t name[12];
};

// The entry list and the only input/output buffer of the print job, preview, redirect, copy
// engine and viewer, in one area.
struct ListArea {
  FileEntry entries[kMaxEntries];
  uint8_t fileBuffer[kFileBufferBytes];
};
extern ListArea listArea;

// The name of the file under the cursor (or the current marked file), NUL-terminated.
extern char currentFileName[13];

void readDirectory();
void sortGroup(uint16_t first, uint16_t count);
void showFirstPage();
void showNextPage();
// PgUp: the page before the one shown; from the first page, the last.
void showPreviousPage();
void nameUnderCursor();
// From the cursor's cell: true with currentFileName set when a marked entry was found.
bool nextMarkedEntry();
// The marked entries of the page: how many, and the name of the first in column order (in
// `first`, "" when none). The cursor stays where it is.
uint16_t markedEntries(char first[13]);
// One cell on in column order from the cursor; false when that runs off the page.
bool stepToNextCell();
void cycleSortMode();
void setupSortLabel();

// The cells of the page on screen.
bool cellEmpty(uint8_t row, uint8_t col);             // the place starts no cell with an entry
uint8_t statusColor(uint8_t status);                  // the colour a status character calls for
void paintCell(uint8_t row, uint8_t col, uint8_t attribute);  // all 13 characters, keeping them
void paintStatusColor(uint8_t row, uint8_t col);      // the cell loses the cursor bar
void paintCursorBar();                                // the cursor's cell in the cursor colour
// After a read that stopped at the list's room: tells the user once for the directory.
void tellTooManyEntries();
// The browser as at program start: no file name, no disk-full copy, the sort box and the list's
// room notice not shown, the Dir pull-down's cell forgotten.
void resetBrowser();
