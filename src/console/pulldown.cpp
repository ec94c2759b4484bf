/*
 * Runs one framed pull-down menu from opening to closing. openPullDown puts the console state
 * aside, opens a window and paints the bar on item 1; pullDownChoice then loops over mouse and
 * keys until it can answer with an item number or a pullDown code, and closePullDown restores what
 * was put aside. menuItem and barRow hold the bar's place between these calls, and topItem names
 * the menu to go to when the answer is pullDownNeighbour.
 */
#include <algorithm>

#include "console/dialog_draw.h"
#include "console/input.h"
#include "console/layout.h"
#include "console/run_state.h"
#include "console/screen.h"
#include "console/windows.h"
#include "settings/settings_record.h"

uint8_t menuItem;
uint8_t barRow;
// Written just before pullDownChoice returns pullDownKey; after another answer it still holds an
// older value.
uint16_t pullDownKeyValue;

namespace {

// What the open pull-down put aside. One pull-down is open at a time: the next one opens only
// after this one has closed.
struct PullDownSaved {
  uint8_t cursorRow, cursorCol, attr;
  uint8_t winLeft, winTop, winRight, winBottom;
};
PullDownSaved saved;

uint8_t barLeftOf(const PullDownMenu& menu) {
  return menu.barLeft ? menu.barLeft : static_cast<uint8_t>(menu.left + 1);
}

// A menu without items counts as having one, so there is still a row to bound the pointer with.
uint8_t lastItemRow(const PullDownMenu& menu) {
  return pullDownItemRow(menu, menu.itemCount ? menu.itemCount : 1);
}

// The item whose row is `row`, or 0.
uint8_t itemAtRow(const PullDownMenu& menu, int row) {
  // Items stand two rows apart: with firstItemRow 6, row 10 has offset 4 and is item 3, while row
  // 9 lies between items and gives 0.
  const int offset = row - menu.firstItemRow;
  if (offset < 0 || offset % 2 != 0) return 0;
  const int item = offset / 2 + 1;
  return item <= menu.itemCount ? static_cast<uint8_t>(item) : 0;
}

bool onEdge(const PullDownMenu& menu, uint8_t col) { return col == menu.left || col == menu.right; }

// The item box: the frame's top line opens under the menu's own item of the menu bar.
void drawItemBox(const PullDownMenu& menu) {
  // The box spans separators number - 1 to number, so this keeps both indexes within 0 to 9.
  if (menu.number < 1 || menu.number > 9) return;
  const uint8_t a = settings.colorNormal;
  const uint8_t from = kMenuBarSeparators[menu.number - 1];
  const uint8_t to = kMenuBarSeparators[menu.number];
  mouseHide();
  // A separator in line with the frame's side continues as a vertical line; elsewhere the top line
  // turns a corner.
  pokeCell(4, from, onEdge(menu, from) ? 0xBA : 0xBC, a);
  for (int c = from + 1; c < to; ++c) pokeCell(4, static_cast<uint8_t>(c), ' ', a);
  pokeCell(4, to, onEdge(menu, to) ? 0xBA : 0xC8, a);
  mouseShow();
}

// Leaves the window columns and the cursor changed, so callers set or restore them afterwards.
// paintBar stops one column short of winRight, which spares the frame.
void paintItemRow(const PullDownMenu& menu, uint8_t row, uint8_t attribute) {
  console.winLeft = barLeftOf(menu);
  console.winRight = menu.right;
  console.cursorRow = row;
  paintBar(attribute);
}

// The last row the menu's items or text stand on.
uint8_t lastContentRow(const PullDownMenu& menu) {
  uint8_t row = menu.itemCount ? lastItemRow(menu) : menu.firstItemRow;
  if (menu.text) {
    uint8_t textRow = menu.textRow;
    // Each 0x0D starts another row: a text from row 6 with two of them ends on row 8.
    for (const char* p = menu.text; *p; ++p)
      if (*p == '\r') ++textRow;
    if (textRow > row) row = textRow;
  }
  return row;
}

// The frame, the item box under the menu-bar item and the items, in the window set to the menu.
void drawPullDownBody(const PullDownMenu& menu) {
  console.attr = settings.colorNormal;
  drawFrame();
  drawItemBox(menu);

  console.attr = menuColor;
  if (menu.text) {
    // printText returns to winLeft at each line break, so the text's lines align here. The frame
    // must be drawn before this, as it uses the same field.
    console.winLeft = menu.textColumn;
    moveTo(menu.textRow, menu.textColumn);
    printText(menu.text);
  } else if (menu.items) {
    for (uint8_t i = 1; i <= menu.itemCount; ++i) {
      moveTo(pullDownItemRow(menu, i), menu.textColumn);
      printText(menu.items[i - 1]);
    }
  }
}

// The open pull-down and what its menu draws in it beyond its items, for a resize.
const PullDownMenu* openMenu;
void (*openMenuExtras)();

void placeOpenPullDown() { setWindow(4, openMenu->left, pullDownBottom(*openMenu), openMenu->right); }

void drawOpenPullDown() {
  console.attr = menuColor;
  clearWindow();
  drawPullDownBody(*openMenu);
  placeOpenPullDown();
  paintItemRow(*openMenu, barRow, settings.colorHighlight);
  // paintItemRow narrowed the window to the bar; the extras get the whole menu rectangle again.
  placeOpenPullDown();
  if (openMenuExtras) openMenuExtras();
}

}  // namespace

// Call it after openPullDown: that clears the extras, and setWindowRedraw applies to the topmost
// open window.
void redrawPullDownOnResize(void (*extras)()) {
  openMenuExtras = extras;
  setWindowRedraw(placeOpenPullDown, drawOpenPullDown);
}

uint8_t pullDownBottom(const PullDownMenu& menu) {
  const int room = layout.statusRow - 1;
  if (menu.bottom <= room) return menu.bottom;
  // The bottom is pulled up to the row above the status bar, but never onto the content: with room
  // 20, content ending on row 18 gives 20, and content ending on row 22 gives 23.
  return static_cast<uint8_t>(std::max<int>(room, lastContentRow(menu) + 1));
}

void openPullDown(const PullDownMenu& menu) {
  saved = {console.cursorRow, console.cursorCol, console.attr, console.winLeft,
           console.winTop,    console.winRight,  console.winBottom};
  topItem = menu.number;
  menuItem = 1;
  barRow = menu.firstItemRow;

  // openWindow clears the rectangle in console.attr, so the colour is set first.
  console.attr = menuColor;
  setWindow(4, menu.left, pullDownBottom(menu), menu.right);
  openWindow();
  if (menu.maxX != 0) {
    mouseSetLimits(menu.minX, menu.maxX, menu.minY, menu.maxY);
  } else {
    // Pointer units are 8 to a cell. The side limits fall on the frame columns, where a click
    // means the neighbouring menu.
    mouseSetLimits(static_cast<uint16_t>(menu.left * 8), static_cast<uint16_t>(menu.right * 8),
                   static_cast<uint16_t>(menu.firstItemRow * 8),
                   static_cast<uint16_t>(lastItemRow(menu) * 8));
  }
  drawPullDownBody(menu);
  // Only the address is kept, so the menu must outlive the pull-down for a resize to redraw it.
  openMenu = &menu;
  openMenuExtras = nullptr;
  console.winLeft = barLeftOf(menu);
  console.winRight = menu.right;
  console.cursorRow = barRow;
  paintBar(settings.colorHighlight);
  // The click that opened the menu must not count as a choice in it.
  waitRelease();
}

void movePullDownBar(const PullDownMenu& menu, uint8_t item) {
  if (item < 1 || item > menu.itemCount) return;
  const Console before = console;
  // The old row loses its highlight while barRow still names it.
  paintItemRow(menu, barRow, menuColor);
  barRow = pullDownItemRow(menu, item);
  paintItemRow(menu, barRow, settings.colorHighlight);
  menuItem = item;
  console = before;
}

uint8_t pullDownChoice(const PullDownMenu& menu) {
  const uint8_t count = menu.itemCount;
  for (;;) {
    if (mouse.mousePresent) {
      mouseRead();
      if (mouse.rightDown) {
        waitRelease();
        return pullDownEsc;
      }
      if (mouse.leftDown) {
        // Returned before waitRelease, so the caller can still follow the held button.
        if (menu.flags & pullDownRawClicks) return pullDownClick;
        const uint16_t x = mouse.mouseX, y = mouse.mouseY;
        waitRelease();
        // The place of the press counts, and a caller answered with pullDownClick finds it in
        // mouse.
        mouse.mouseX = x;
        mouse.mouseY = y;
        if (x == mouse.minX) {
          topItem = previousTopItem(menu.number);
          return pullDownNeighbour;
        }
        if (x == mouse.maxX) {
          topItem = nextTopItem(menu.number);
          return pullDownNeighbour;
        }
        if (!(menu.flags & pullDownNoRowSelection)) {
          const uint8_t item = itemAtRow(menu, y / 8);
          if (item) {
            movePullDownBar(menu, item);
            return item;
          }
        }
        if (menu.flags & pullDownPassClicks) return pullDownClick;
        continue;
      }
    }
    const uint16_t key = pollKey();
    if (!keyAvailable) {
      idleWait();
      continue;
    }
    const uint8_t ch = upcase(keyChar(key));
    if (ch == 0) {
      const uint8_t scan = keyScan(key);
      if (scan == keyScan(keyDown) && count) {
        movePullDownBar(menu, menuItem >= count ? 1 : static_cast<uint8_t>(menuItem + 1));
        continue;
      }
      if (scan == keyScan(keyUp) && count) {
        movePullDownBar(menu, menuItem <= 1 ? count : static_cast<uint8_t>(menuItem - 1));
        continue;
      }
      if (scan == keyScan(keyLeft)) {
        topItem = previousTopItem(menu.number);
        return pullDownNeighbour;
      }
      if (scan == keyScan(keyRight)) {
        topItem = nextTopItem(menu.number);
        return pullDownNeighbour;
      }
    } else {
      if (ch == 0x0D && count) return menuItem;
      if (ch == 0x1B) return pullDownEsc;
      if (ch == 'Q' && (menu.flags & pullDownQuitOnQ)) return pullDownEsc;
      // Keys arrive in upper case, so hotKeys must hold capitals. A blank there never matches, and
      // a match returns its item without moving the bar or menuItem.
      if (menu.hotKeys && ch != ' ') {
        for (uint8_t i = 0; i < count && menu.hotKeys[i]; ++i) {
          if (static_cast<uint8_t>(menu.hotKeys[i]) == ch) return static_cast<uint8_t>(i + 1);
        }
      }
    }
    if (menu.flags & pullDownPassKeys) {
      // The scan code stays in the high byte and the character is upper-cased: 0x1E61 becomes
      // 0x1E41.
      pullDownKeyValue = static_cast<uint16_t>((key & 0xFF00) | ch);
      return pullDownKey;
    }
  }
}

void closePullDown() {
  closeWindow();
  openMenu = nullptr;
  openMenuExtras = nullptr;
  // closeWindow leaves the closed window's rectangle in the console fields, so the saved ones go
  // back after it; locate then derives outPos, which is not saved.
  console.cursorRow = saved.cursorRow;
  console.cursorCol = saved.cursorCol;
  console.attr = saved.attr;
  setWindow(saved.winTop, saved.winLeft, saved.winBottom, saved.winRight);
  locate();
  mouseMainLimits();
}

uint8_t askYesNo() {
  for (;;) {
    const uint8_t ch = upcase(keyChar(readKey()));
    if (ch == 'Y' || ch == 'N' || ch == 0x1B) return ch;
  }
}

// The first wait keeps a button still held from ending the pause at once, the last keeps the
// ending click from the next reader.
void holdUntilKeyOrClick() {
  waitRelease();
  waitKeyOrClick();
  waitRelease();
}
