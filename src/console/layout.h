// Where the areas of the screen stand, worked out from the size of the screen in use. The rows of
// the title box, the menu bar, the file list, the status bar and the key bars, the file list's
// grid and the viewer's text area are read from here and written nowhere else.
//
// At 80x25 the screen is the one the program has always drawn: the title box on rows 0-4, the
// list on rows 5-23 in six 13-cell columns from column 1, the status bar on row 24. A screen one
// row shorter loses a list row and keeps the bars on its last row; a larger one gets as many
// 13-cell columns and rows as fit, and its bars span the whole width.
#pragma once
#include <cstdint>

#include "platform/video.h"

struct ScreenLayout {
  uint8_t rows, cols;          // the screen in use
  uint8_t lastRow, lastCol;    // its bottom row and right column
  // The title box: the path line (row 0), the information line (row 1), the menu bar (row 3)
  // between its frame lines, and the Page Dn hint on its bottom frame line.
  uint8_t titleRow, infoRow, menuRow, hintRow;
  // The information line's divider, and the frame junctions above and below it.
  uint8_t infoDividerCol;
  // The file list: cells of kCellWidth (12 name characters and a status character) in
  // listColumnCount columns from listLeft, rows listTop-listBottom.
  uint8_t listTop, listBottom, listLeft, listColumnCount;
  uint8_t statusRow;           // the status bar and the key bars
  // The viewer's text area: rows viewTop-viewBottom, viewCols columns from column 0.
  uint8_t viewTop, viewBottom, viewCols;

  uint8_t listRows() const { return static_cast<uint8_t>(listBottom - listTop + 1); }
  uint16_t pageCells() const { return static_cast<uint16_t>(listRows() * listColumnCount); }
  uint8_t listColumn(uint16_t n) const { return static_cast<uint8_t>(listLeft + 13 * n); }
  uint8_t lastListColumn() const { return listColumn(static_cast<uint16_t>(listColumnCount - 1)); }
  uint8_t viewRows() const { return static_cast<uint8_t>(viewBottom - viewTop + 1); }
  // The frame line between the information line and the menu bar.
  uint8_t menuFrameRow() const { return static_cast<uint8_t>(menuRow - 1); }
};

constexpr uint8_t kCellWidth = 13;

extern ScreenLayout layout;
// The layout of a screen of that size (clamped to the smallest and largest screens); at 80x25
// until set.
ScreenLayout layoutFor(int cols, int rows);
// The screen page (platform/video.h) and the layout both take the size.
void setLayout(int cols, int rows);
// A screen that covers the main one (the viewer) draws itself again here after a resize, over
// the main screen and the windows; empty while none is up.
extern void (*redrawCoveringScreen)();
// How many of the open windows it covers: the windows opened over it are drawn again over it.
// Left at kCoversAllWindows by a screen that covers them all.
constexpr int kCoversAllWindows = 1 << 30;
extern int coveringScreenDepth;
