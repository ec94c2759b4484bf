// The window stack, frames, text entry, number fields, beep and pause, and the pull-down menu.
#pragma once
#include <cstdint>

constexpr int kWindowStackBytes = 7470;
struct WindowStack {
  uint8_t area[kWindowStackBytes];
};
extern WindowStack windowStack;

void openWindow();
void closeWindow();
void drawFrame();
void scrollWindowUp();
void scrollWindowDown();
void paintBar(uint8_t attribute);

// A one-line entry field: maxLength set by the owner; count is the number of characters entered
// or 0xFF after Esc; text holds the characters, then 0x0D and 0x00.
struct LineBuffer {
  uint8_t maxLength;
  uint8_t count;
  uint8_t text[68];
};
void editLine(LineBuffer& buffer);
// The value of a number field; false (after a beep) when empty, not all digits, more than five
// characters or above 65,535.
bool parseNumber(const LineBuffer& buffer, uint16_t* value);

void beep();
void pause(uint16_t units);  // one unit is 30 ms

// Menu state shared by all pull-down menus.
extern uint8_t menuItem;
extern uint8_t barRow;

// A pull-down menu hanging from its menu-bar item: its window's top row is row 4, its items stand
// on every second row from firstItemRow at textColumn, each text carrying its hot key's markup.
struct PullDownMenu {
  uint8_t number;        // topItem of this menu, 1-9
  uint8_t left, right;   // frame columns
  uint8_t bottom;        // bottom frame row
  uint8_t firstItemRow;
  uint8_t textColumn;
  uint8_t itemCount;
  const char* const* items;  // screen texts
  const char* hotKeys;       // upper-case hot-key letter of each item, in order
};

enum : uint8_t {
  pullDownEsc = 0,        // Esc or a right click: closed with topItem unchanged
  pullDownNeighbour = 0xFE,  // Left/Right or a frame click: topItem names the neighbour to open
};
// Steps 1-4 of the convention: save cursor and attr, topItem, menuItem = 1, open, frame, item box,
// items, bar on item 1, waitRelease.
void openPullDown(const PullDownMenu& menu);
// Step 5 until a choice: the chosen item (1..itemCount, by Enter, hot key or click), pullDownEsc,
// or pullDownNeighbour. The menu stays open: the caller acts and may call it again.
uint8_t pullDownChoice(const PullDownMenu& menu);
// Step 6: close the window, restore cursor and attr, main mouse limits.
void closePullDown();
// Repaints the bar from barRow to the row of `item` and sets menuItem.
void movePullDownBar(const PullDownMenu& menu, uint8_t item);

// Yes/no: reads keys (upper-cased) until Y, N or Esc and returns that letter code ('Y', 'N', 0x1B).
uint8_t askYesNo();
// Message window held until a key or a click (waitRelease, waitKeyOrClick, waitRelease).
void holdUntilKeyOrClick();
