// The window stack, frames, text entry, number fields, beep and pause, and the pull-down menu.
#pragma once
#include <cstdint>

#include "platform/video.h"

// The room of the window stack on an 80x25 screen; a larger screen adds the bytes of its
// further cells, so that a window the size of the screen always finds room.
constexpr int kWindowStackBytes = 7470;
constexpr int kWindowStackMostBytes = kWindowStackBytes + 2 * (kMaxScreenRows * kMaxScreenCols - 2000);
struct WindowStack {
  uint8_t area[kWindowStackMostBytes];
};
int windowStackRoom();
// Around a change of the screen's size: the first keeps what each open window shows; after the
// screen beneath them was drawn again in the new size, the second saves that screen beneath each
// window again, from the bottom window up, and shows each window again: by its redraw when it has
// one, or else its cells where they stood, from the top-left corner (the cells that fall off a
// smaller screen are left out). A window that covered the whole screen covers the new one whole.
void windowsBeforeResize();
// `between` (if any) is drawn after the first `betweenDepth` windows, beneath the rest.
void windowsAfterResize(void (*between)() = nullptr, int betweenDepth = 0);
// Gives the window opened last its redraw for a resize: `place` (may be null) sets the window
// fields to where it stands in the new size, `draw` draws it there whole, in the state it is in
// (the window fields set to its rectangle; what it changes of the console is put back). Closing
// the window drops them.
void setWindowRedraw(void (*place)(), void (*draw)());
extern WindowStack windowStack;

void openWindow();
void closeWindow();
void drawFrame();
void scrollWindowUp();
void scrollWindowDown();
void paintBar(uint8_t attribute);

// The longest name or path a field takes: the host's longest path, less its NUL.
constexpr uint16_t kPathFieldMost = 4095;
// The count of a field left with Esc, or refused.
constexpr uint16_t lineCancelled = 0xFFFF;

// A one-line entry field: maxLength set by the owner; count is the number of characters entered
// or lineCancelled after Esc; text holds the characters, then 0x0D and 0x00.
// A field with a width shows at most `width` columns from where it starts, scrolling
// horizontally when the text is longer, so that the cursor stays in sight (the first column then
// shows 0x11 for the part out of sight); with width 0 it never scrolls. A whole-or-nothing field
// (names and paths) never takes a part of what was typed: typing past maxLength makes Enter
// refuse the entry with a message, and the count is lineCancelled.
struct LineBuffer {
  uint16_t maxLength;
  uint16_t count;
  uint8_t width;
  bool wholeOrNothing;
  uint8_t text[kPathFieldMost + 2];
};
// A field for a name or a path: any length the host takes, shown in `width` columns.
void setPathField(LineBuffer& buffer, uint8_t width);
void editLine(LineBuffer& buffer);
// The value of a number field; false (after a beep) when empty, not all digits, more than five
// characters or above 65,535.
bool parseNumber(const LineBuffer& buffer, uint16_t* value);

void beep();
void pause(uint16_t units);  // one unit is 30 ms

// Empties the window stack (start-up state: every byte zero, no failed opens pending).
void windowStackReset();
// Number of windows saved on the stack.
int windowDepth();

// Menu state shared by all pull-down menus.
extern uint8_t menuItem;
extern uint8_t barRow;

// Separator columns of the menu bar on rows 2-4: item n (topItem) stands between
// kMenuBarSeparators[n - 1] and kMenuBarSeparators[n].
constexpr uint8_t kMenuBarSeparators[10] = {0, 8, 16, 23, 38, 48, 54, 61, 68, 79};

// Behaviour switches of a pull-down (PullDownMenu::flags).
enum : uint8_t {
  pullDownQuitOnQ = 0x01,         // Q closes like Esc
  pullDownNoRowSelection = 0x02,  // a click on an item row does not choose the item
  pullDownPassKeys = 0x04,        // keys the menu does not know come back as pullDownKey
  pullDownPassClicks = 0x08,      // left clicks on no item and no frame come back as pullDownClick
  pullDownRawClicks = 0x10,       // every left click comes back at once as pullDownClick, without
                                  // waitRelease and without the frame test (holding repeats)
};

// A pull-down menu hanging from its menu-bar item: its window's top row is row 4, its items stand
// on every second row from firstItemRow at textColumn. Item texts show their hot key in brackets
// ("[V]iew file"); they are screen texts, so 0x01 markup works too. Fields after hotKeys may be
// left out (zero): they only change what the menu needs changed.
struct PullDownMenu {
  uint8_t number;        // topItem of this menu, 1-9
  uint8_t left, right;   // frame columns
  uint8_t bottom;        // bottom frame row
  uint8_t firstItemRow;
  uint8_t textColumn;
  uint8_t itemCount;
  const char* const* items;  // screen texts, one per item; may be null when `text` is given
  const char* hotKeys;       // upper-case hot-key letter of each item, in order (' ' for none)
  // When set, this one screen text is printed from (textRow, textColumn) with its line breaks
  // back to textColumn, instead of the item texts (for menus with headings and empty lines).
  const char* text;
  uint8_t textRow;
  uint8_t flags;         // pullDown... switches above
  uint8_t barLeft;       // first column of the bar; 0: the first inner column (left + 1)
  // Mouse limits in pointer units; maxX 0: x from left to right frame column, y from the first
  // to the last item row.
  uint16_t minX, maxX, minY, maxY;
};

enum : uint8_t {
  pullDownEsc = 0,           // Esc, Q with pullDownQuitOnQ, or a right click: closed as Esc
  pullDownNeighbour = 0xFE,  // Left/Right or a frame click: topItem names the neighbour to open
  pullDownKey = 0xFD,        // with pullDownPassKeys: a key the menu does not handle, in pullDownKeyValue
  pullDownClick = 0xFC,      // with pullDownPassClicks/RawClicks: a left click; mouse.mouseX/mouseY
                             // hold where the button went down
};
// The key of the last pullDownKey answer (character upper-cased, scan code kept).
extern uint16_t pullDownKeyValue;

// Steps 1-4 of the convention: save cursor, attr and window fields, topItem, menuItem = 1, open
// in the menu colour, mouse limits, frame in the normal colour, item box under the menu-bar item,
// items in the menu colour, bar on item 1 in the highlight colour, waitRelease.
void openPullDown(const PullDownMenu& menu);
// Step 5 until a choice: the chosen item (1..itemCount, by Enter, hot key or click), pullDownEsc,
// pullDownNeighbour, or (when the flags ask for them) pullDownKey / pullDownClick. Enter and a
// click on an item row move the bar to the item chosen; a hot key leaves the bar where it was.
// The menu stays open: the caller acts and may call it again. Polls; idle-waits when nothing came.
// Clicks: the left and right frame columns are mouse.minX and mouse.maxX (as menuClick reads them);
// the item rows come from firstItemRow, so limits set wider than the item rows shift nothing.
uint8_t pullDownChoice(const PullDownMenu& menu);
// After openPullDown: a resize draws the open pull-down anew in the new size (its bottom may move,
// see pullDownBottom), then `extras`, which draws what the menu shows in it beyond its items (its
// switches' states). Without it a resize shows the pull-down's cells again as they stood.
void redrawPullDownOnResize(void (*extras)());
// Step 6: close the window, restore cursor, attr and window fields, main mouse limits.
void closePullDown();
// Repaints the bar from barRow to the row of `item` (menu colour, then highlight colour over the
// menu's bar columns) and sets menuItem and barRow.
void movePullDownBar(const PullDownMenu& menu, uint8_t item);
// The bottom frame row a pull-down stands on: its own, or on a screen too short for it the row
// above the status bar, the blank rows under its last item and text giving way (the rows a menu
// draws below them move up as far).
uint8_t pullDownBottom(const PullDownMenu& menu);
// The row of item k (1-based) of a menu.
inline uint8_t pullDownItemRow(const PullDownMenu& menu, uint8_t item) {
  return static_cast<uint8_t>(menu.firstItemRow + 2 * (item - 1));
}
// The neighbours of a top-bar item in the circle 1..9.
inline uint8_t previousTopItem(uint8_t item) { return item <= 1 ? 9 : static_cast<uint8_t>(item - 1); }
inline uint8_t nextTopItem(uint8_t item) { return item >= 9 ? 1 : static_cast<uint8_t>(item + 1); }

// Yes/no: reads keys (upper-cased) until Y, N or Esc and returns that letter code ('Y', 'N', 0x1B).
uint8_t askYesNo();
// Message window held until a key or a click (waitRelease, waitKeyOrClick, waitRelease).
void holdUntilKeyOrClick();
