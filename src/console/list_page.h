// The listing's bookkeeping that the frame, the list loop and the jobs share, and the status
// characters of the list's cells. The cells' places come from the layout (console/layout.h).
#pragma once
#include <cstdint>

#include "console/layout.h"

// Status characters of a cell (its 13th character).
enum : uint8_t {
  statusPlain = 0xB3,
  statusDirectory = 0xBA,
  statusToday = 0xFD,
  statusMarked = 0x11,
  statusMarkedToday = 0x1B,
  statusDeleted = 0xB1,
};

struct ListState {
  uint16_t totalCount;      // entries accepted in both groups
  uint16_t groupCount;      // entries accepted in the group being read
  uint16_t groupStart;      // first entry of the file group
  uint16_t nextIndex;       // 1-based number of the next entry to draw
  uint16_t nextEntry;       // position in the entry list of the next entry to draw
  uint8_t listNotEmpty;
  uint8_t pageFull;
  uint8_t lastCellRow, lastCellCol;
  uint16_t lastFindResult;
  uint8_t readFailed;       // the last directory read failed
  uint8_t firstPageAgain;   // PgDn wrapped back to the first page
  uint8_t infoDisplay = 1;  // Alt-I: information line of the selected entry on row 1 (on at start)
  uint8_t skipSortBox;      // set by the viewer: the next read shows no sort box
  uint8_t skipBarOnce;      // the next list loop entry leaves the cursor bar as the screen shows it
  uint8_t tooManyEntries;   // the last read stopped at the list's room; the list loop tells the user
  uint8_t endOfPage;        // a cursor move ran into the end of the page
};
extern ListState listState;
