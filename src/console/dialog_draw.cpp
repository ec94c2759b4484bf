#include "console/dialog_draw.h"

#include <cstddef>

#include "console/input.h"
#include "console/screen.h"
#include "console/windows.h"
#include "platform/dos_files.h"
#include "platform/video.h"
#include "settings/settings_record.h"

ConsoleView saveView() {
  return ConsoleView{console.cursorRow, console.cursorCol, console.attr,
                     console.winLeft,   console.winTop,    console.winRight,
                     console.winBottom, console.transparentSpaces};
}

void restoreView(const ConsoleView& view) {
  console.cursorRow = view.cursorRow;
  console.cursorCol = view.cursorCol;
  console.attr = view.attr;
  console.winLeft = view.winLeft;
  console.winTop = view.winTop;
  console.winRight = view.winRight;
  console.winBottom = view.winBottom;
  console.transparentSpaces = view.transparentSpaces;
  locate();
  setCursor();
}

void openFramedWindow(uint8_t top, uint8_t left, uint8_t bottom, uint8_t right, uint8_t fill,
                      uint8_t frame) {
  setWindow(top, left, bottom, right);
  console.attr = fill;
  openWindow();
  console.attr = frame;
  drawFrame();
  console.attr = fill;
}

void textAt(uint8_t row, uint8_t col, const char* text) {
  console.winLeft = col;
  moveTo(row, col);
  printText(text);
}

void textEndAt(uint8_t row, uint8_t col, const char* text, uint8_t room) {
  size_t length = 0;
  while (text[length] != 0) ++length;
  if (length <= room || room < 3) {
    textAt(row, col, text);
    return;
  }
  textAt(row, col, "...");
  printText(text + (length - (room - 3)));
}

void nameMiddleAt(uint8_t row, uint8_t col, const char* name, uint8_t room) {
  size_t length = 0;
  while (name[length] != 0) ++length;
  size_t head = length, tail = 0;
  if (length > room && room > 3) {
    head = (room - 3u) / 3u;
    tail = room - 3u - head;
  }
  uint8_t at = col;
  const auto put = [&](uint8_t ch) { cellAt(row, at++, ch); };
  for (size_t i = 0; i < head && i < length; ++i) put(static_cast<uint8_t>(name[i]));
  if (tail != 0) {
    for (int i = 0; i < 3; ++i) put('.');
    for (size_t i = length - tail; i < length; ++i) put(static_cast<uint8_t>(name[i]));
  }
}

void hostNameMiddleAt(uint8_t row, uint8_t col, const char* hostName, uint8_t room) {
  static char shown[4 * dosPathRoom];
  if (!screenShowsUtf8()) {
    dosShowHostName(hostName, shown, sizeof shown);
    nameMiddleAt(row, col, shown, room);
    return;
  }
  dosTextHostName(hostName, shown, sizeof shown);
  moveTo(row, col);
  size_t length = 0;
  while (shown[length] != 0) ++length;
  printUtf8Shortened(reinterpret_cast<const uint8_t*>(shown), length, room, room > 3 ? (room - 3) / 3 : room);
}

void textIn(uint8_t row, uint8_t col, uint8_t colour, const char* text) {
  const uint8_t saved = console.attr;
  console.attr = colour;
  textAt(row, col, text);
  console.attr = saved;
}

void cellAt(uint8_t row, uint8_t col, uint8_t ch) {
  moveTo(row, col);
  putCell(ch);
}

void code3At(uint8_t row, uint8_t col, uint16_t value) {
  moveTo(row, col);
  // A value loaded from a damaged file may not fit three places; show the most three can.
  writeNumber(value > 999 ? 999 : value, 3, 0);
}

void editFieldAt(uint8_t row, uint8_t col, LineBuffer& buffer) {
  moveTo(row, col);
  setCursor();
  showCursor();
  editLine(buffer);
  hideCursor();
}

void waitRelease() {
  if (!mouse.mousePresent) {
    mouse.anyDown = 0;
    return;
  }
  for (int i = 0; i < 255; ++i) {
    mouseRead();
    if (!mouse.anyDown) return;
    pause(1);
  }
  // Held for too long: ask for the release instead of waiting for ever.
  const Console saved = console;
  openFramedWindow(7, 8, 17, 72, settings.colorHighlight, settings.colorHighlight);
  console.winLeft = 21;
  moveTo(8, 21);
  printText("PLEASE release your Drag button\r\r"
            "on your Mouse, Trackball or other\r\r"
            "pointing device.\r\r"
            "                   THEN PRESS A KEY.");
  mouse.anyDown = 0;
  flushKeys();
  readKey();
  // Any key answers it, Esc too: the button counts as released whether or not its release ever
  // arrives, so that the box does not come back at the next look at the mouse.
  mouseForgetHeld();
  closeWindow();
  console = saved;
  setCursor();
}

void toggleButtonSwap() {
  settings.mouseSwap = settings.mouseSwap ? 0 : 1;
  const Console saved = console;
  openFramedWindow(10, 25, 14, 55, settings.colorNormal, settings.colorNormal);
  moveTo(12, 27);
  printText(settings.mouseSwap ? " MOUSE BUTTONS REVERSE" : "MOUSE BUTTONS SET NORMAL");
  pause(15);
  closeWindow();
  console = saved;
  setCursor();
}
