// The colour editor: a 16 by 16 grid of every attribute, a marker moved over it, and the five
// colour roles of the settings record.
#include "console/layout.h"
#include "console/input.h"
#include "console/run_state.h"
#include "console/screen.h"
#include "console/windows.h"
#include "console/dialog_draw.h"
#include "settings/settings_menus.h"
#include "settings/settings_record.h"

// Shows all 256 attributes as a grid and lets the user give one to a chosen colour role. The loop
// in colorEditor redraws the screen when needed, draws the marker, then waits for a key: letters
// pick the role, arrows move the marker, Enter stores the attribute under it and Esc leaves. The
// role is kept here between openings, until resetSettingsDialogs sets it back to normal text.
uint8_t colorRole = 1;

void resetSettingsDialogs() { colorRole = 1; }

namespace {

// Row 0 above the grid and column 59 beside it stay free for the two pointers that drawMarker
// places there.
constexpr uint8_t kGridTop = 1, kGridBottom = 16, kGridLeft = 60, kGridRight = 75;

struct GridPos {
  uint8_t row, col;
};
GridPos gridPos;
GridPos prevPos;
// The attribute read from under the marker: restoreGridCell repaints with it and Enter stores it
// in the role.
uint8_t cellAttr;

const char* const roleNames[6] = {"", "NORMAL  ", "HIGHLITE", "MARK    ", "TODAY   ", "CURSOR  "};

// Returns the address of the settings field, so that Enter can write through it; an unknown role
// falls back to the normal colour.
uint8_t* roleField(uint8_t role) {
  switch (role) {
    case 2: return &settings.colorHighlight;
    case 3: return &settings.colorMark;
    case 4: return &settings.colorToday;
    case 5: return &settings.colorCursor;
    default: return &settings.colorNormal;
  }
}

const char colorEditorText[] =
    "Pick one of these to change colors\r"
    " \x1F              \x1F          \x1F       \x1F        \x1F\r"
    "\r"
    "[N]ormal text  [H]ilight  [M]ark  [T]oday  [C]ursor\r"
    "\r"
    "Here is what your text will look like.\r"
    "in          text.\r"
    "\r"
    "Cursor to the desired color attribute --->\r"
    "then press [Enter].     [Esc] to leave.";

void drawColorScreen() {
  setWindow(0, 0, layout.lastRow, layout.lastCol);
  console.attr = settings.colorNormal;
  clearWindow();
  for (uint8_t r = kGridTop; r <= kGridBottom; ++r) {
    moveTo(r, kGridLeft);
    for (uint8_t c = kGridLeft; c <= kGridRight; ++c) {
      // The row gives the high four bits and the column the low four: row 3, column 65 is 2 * 16 +
      // 5 = 37.
      console.attr = static_cast<uint8_t>((r - kGridTop) * 16 + (c - kGridLeft));
      putCell('*');
    }
  }
  uint8_t role = colorRole >= 1 && colorRole <= 5 ? colorRole : 1;
  console.attr = *roleField(role);
  textAt(1, 1, colorEditorText);
  // Fills the gap left in the sample line "in          text."; the names are padded to eight
  // characters so that a shorter one covers a longer one.
  textAt(7, 4, roleNames[role]);
  textAt(2, 50, roleNames[role]);
  setWindow(0, 0, layout.lastRow, layout.lastCol);
}

void drawMarker() {
  console.cursorRow = gridPos.row;
  console.cursorCol = gridPos.col;
  setCursor();
  locate();
  // Must be read before putCell overwrites the cell. The marker is drawn in the same attribute, so
  // reading the cell again after an ignored key gives the same value.
  cellAttr = static_cast<uint8_t>(readCell() >> 8);
  console.attr = cellAttr;
  putCell(0x08);
  textAt(1, 50, " Color: ");
  const uint8_t roleColors[5] = {settings.colorNormal, settings.colorHighlight, settings.colorMark,
                                 settings.colorToday, settings.colorCursor};
  for (uint8_t i = 0; i < 5; ++i) {
    console.attr = roleColors[i];
    textAt(static_cast<uint8_t>(18 + i), 60, roleNames[i + 1]);
  }
  console.attr = settings.colorNormal;
  // A pointer is erased only if its coordinate changed; on a fresh screen prevPos equals gridPos
  // and nothing is erased.
  if (prevPos.col != gridPos.col) cellAt(0, prevPos.col, ' ');
  if (prevPos.row != gridPos.row) cellAt(prevPos.row, 59, ' ');
  cellAt(0, gridPos.col, 0x1F);
  cellAt(gridPos.row, 59, 0x10);
  prevPos = gridPos;
}

// Puts the grid's asterisk back in the colour read from under the marker.
void restoreGridCell() {
  console.attr = cellAttr;
  cellAt(gridPos.row, gridPos.col, '*');
}

// After a resize: the whole editor again, the marker where it stood.
void redrawColorEditor() {
  drawColorScreen();
  prevPos = gridPos;
  drawMarker();
}

}  // namespace

void colorEditor() {
  refreshRequested = 1;
  ConsoleView view = saveView();
  setWindow(0, 0, layout.lastRow, layout.lastCol);
  console.attr = settings.colorNormal;
  openWindow();
  setWindowRedraw(nullptr, redrawColorEditor);
  gridPos = {kGridTop, kGridLeft};
  prevPos = gridPos;
  bool full = true;
  for (;;) {
    if (full) drawColorScreen();
    full = false;
    drawMarker();
    uint16_t k = 0;
    for (;;) {
      k = pollKey();
      if (keyAvailable) break;
      idleWait();
    }
    uint8_t key = upcase(keyChar(k));
    if (key == 0x1B) break;
    switch (key) {
      case 'N': colorRole = 1; full = true; continue;
      case 'H': colorRole = 2; full = true; continue;
      case 'M': colorRole = 3; full = true; continue;
      case 'T': colorRole = 4; full = true; continue;
      case 'C': colorRole = 5; full = true; continue;
      case 0x0D:
        restoreGridCell();
        *roleField(colorRole) = cellAttr;
        full = true;
        continue;
      default: break;
    }
    // Only extended keys, whose character is 0 or 0xE0, go on to the scan code test.
    if (key != 0 && key != 0xE0) continue;
    GridPos next = gridPos;
    uint8_t scan = keyScan(k);
    if (scan == keyScan(keyDown) && gridPos.row < kGridBottom) ++next.row;
    else if (scan == keyScan(keyUp) && gridPos.row > kGridTop) --next.row;
    else if (scan == keyScan(keyLeft) && gridPos.col > kGridLeft) --next.col;
    else if (scan == keyScan(keyRight) && gridPos.col < kGridRight) ++next.col;
    if (next.row == gridPos.row && next.col == gridPos.col) continue;
    // Must come before gridPos changes, because it repaints the cell at gridPos.
    restoreGridCell();
    gridPos = next;
  }
  // Reached by Esc, which does not undo colours already stored with Enter.
  settings.colorNormalCopy = settings.colorNormal;
  closeWindow();
  restoreView(view);
  hideCursor();
}
