/*
 * Wraps the BIOS key calls and the mouse driver, and keeps the last mouse reading in one shared
 * record. mouseReset sets the presence flag that the other driver calls depend on, so it has to
 * run before them. mouseRead and mousePresses then refresh the record, and menuClick and toText
 * work from what it holds without asking the driver again.
 */
#include "console/input.h"

#include "console/layout.h"
#include "console/screen.h"
#include "console/windows.h"
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "settings/settings_record.h"

uint8_t keyAvailable;
MouseState mouse;

namespace {
uint16_t savedShiftState;

// The button state after the swap setting, and their sum.
void setButtons(uint16_t left, uint16_t right) {
  if (settings.mouseSwap) {
    const uint16_t t = left;
    left = right;
    right = t;
  }
  mouse.leftDown = left;
  mouse.rightDown = right;
  // A sum of two 0/1 values: it is 2 when both buttons are down, so test it for nonzero.
  mouse.anyDown = static_cast<uint16_t>(left + right);
}
}  // namespace

// Keyboard

uint16_t readKey() { return biosReadKey(); }

bool peekKey(uint16_t* key) { return biosPeekKey(key); }

uint16_t pollKey() {
  // Cleared first, so the early return leaves it 0 and a returned 0 is not taken for a key.
  keyAvailable = 0;
  uint16_t key = 0;
  if (!biosTakeKeyDropRest(&key)) return 0;
  keyAvailable = 1;
  return key;
}

void flushKeys() { biosFlushKeys(); }

uint8_t upcase(uint8_t ch) {
  return ch >= 'a' && ch <= 'z' ? static_cast<uint8_t>(ch - ('a' - 'A')) : ch;
}

void numLockOff() { biosSetKeyboardFlags(static_cast<uint16_t>(biosKeyboardFlags() & ~0x20u)); }

void saveShiftState() { savedShiftState = biosKeyboardFlags(); }

void restoreShiftState() { biosSetKeyboardFlags(savedShiftState); }

void idleWait() { waitForInput(20); }

// Mouse

void mouseReset() {
  uint16_t buttons = 0;
  mouse.mousePresent = mouseDriverReset(&buttons) != 0 ? 1 : 0;
}

void mouseTextPointer() {
  if (mouse.mousePresent) mouseDriverTextPointer(0xFFFF, 0x7700);
}

void mouseShow() {
  if (mouse.mousePresent) mouseDriverShow();
}

void mouseHide() {
  if (mouse.mousePresent) mouseDriverHide();
}

void mouseSetPos() {
  if (!mouse.mousePresent) return;
  mouseHide();
  mouseDriverSetPos(mouse.mouseX, mouse.mouseY);
  mouseShow();
}

void mouseSetLimits(uint16_t minX, uint16_t maxX, uint16_t minY, uint16_t maxY) {
  mouse.minX = minX;
  mouse.maxX = maxX;
  mouse.minY = minY;
  mouse.maxY = maxY;
  if (!mouse.mousePresent) return;
  mouseDriverXRange(minX, maxX);
  mouseDriverYRange(minY, maxY);
  // One column inside the left limit, because menuClick answers 'L' for a pointer exactly on minX.
  mouse.mouseX = static_cast<uint16_t>(minX + 8);
  mouse.mouseY = minY;
  mouseDriverSetPos(mouse.mouseX, mouse.mouseY);
  mouseShow();
}

void mouseMainLimits() {
  // At 80x25 this gives x 8-624 and y 24-192, in pixels of 8 per cell.
  mouseSetLimits(8, static_cast<uint16_t>((layout.cols - 2) * 8), 24, static_cast<uint16_t>(layout.lastRow * 8));
}

void mouseStartLimits() {
  mouseMainLimits();
  // Set after the limits, since mouseSetLimits overwrites the position with its own starting
  // point.
  mouse.mouseX = 104;
  mouse.mouseY = 40;
  mouseSetPos();
}

void mouseRead() {
  if (!mouse.mousePresent) return;
  uint16_t buttons = 0;
  mouseDriverRead(&buttons, &mouse.mouseX, &mouse.mouseY);
  setButtons(buttons & 1, (buttons >> 1) & 1);
}

void mouseForgetHeld() {
  if (mouse.mousePresent) mouseDriverForgetButtons();
  setButtons(0, 0);
}

int16_t mouseWheel() { return mouse.mousePresent ? mouseDriverWheel() : 0; }

void mousePresses() {
  if (!mouse.mousePresent) return;
  uint16_t left = 0, right = 0, x = 0, y = 0;
  // x and y are discarded, so the recorded pointer position stays as it was.
  mouseDriverPresses(0, &left, &x, &y);
  mouseDriverPresses(1, &right, &x, &y);
  setButtons(left ? 1 : 0, right ? 1 : 0);
}

void toText() {
  // Rounds up to the next cell: mouseY 24 gives row 3, 25 gives row 4. At 8 or below the row is 0
  // but the column is 1.
  console.cursorRow = static_cast<uint8_t>(mouse.mouseY <= 8 ? 0 : (mouse.mouseY + 7) / 8);
  console.cursorCol = static_cast<uint8_t>(mouse.mouseX <= 8 ? 1 : (mouse.mouseX + 7) / 8);
}

void toPixel() {
  mouse.mouseY = static_cast<uint16_t>(8 * console.cursorRow);
  mouse.mouseX = static_cast<uint16_t>(8 * console.cursorCol);
}

void waitKeyOrClick() {
  for (;;) {
    if (mouse.mousePresent) {
      mouseRead();
      if (mouse.anyDown) return;
    }
    // The key that ends the wait is consumed here and its value is not passed on.
    pollKey();
    if (keyAvailable) return;
    idleWait();
  }
}

void scrollDelay() {
  const uint8_t s = settings.scrollSpeed;
  if (s >= 100) return;
  // Speed 99 waits 2 ms and speed 0 waits 101 ms; from 100 up there is no wait.
  delayMs(101u - s);
}

uint8_t menuClick(bool rowSelection) {
  if (mouse.mouseX == mouse.minX) return 'L';
  if (mouse.mouseX == mouse.maxX) return 'R';
  if (!rowSelection) return 0;
  const int row = mouse.mouseY / 8;
  const int first = mouse.minY / 8;
  const int last = mouse.maxY / 8;
  if (row < first || row > last) return 0;
  // Items stand on every second row from minY. With minY 56, row 7 is item 1, row 8 gives 0 and
  // row 9 is item 2.
  const int offset = row - first;
  if (offset % 2 != 0) return 0;
  const int item = offset / 2 + 1;
  return item <= 8 ? static_cast<uint8_t>(item) : 0;
}
