#include "platform/mouse.h"

#include <algorithm>

#include "platform/host.h"
#include "platform/video.h"

namespace {

struct Driver {
  bool reset;            // the program reset the driver and it answered
  int hide;              // hides not yet matched by a show; visible at 0
  int x, y;              // driver units
  int minX, maxX, minY, maxY;
  unsigned buttons;      // bit 0 left, bit 1 right
  int wheel;             // notches since the last look, positive towards the user
  unsigned ignored;      // buttons pressed outside the limits, not yet released (the harness)
  uint16_t presses[2];
  int pressX[2], pressY[2];
  uint16_t screenMask, cursorMask;
};

Driver driver;

void clampPosition() {
  driver.x = std::clamp(driver.x, driver.minX, driver.maxX);
  driver.y = std::clamp(driver.y, driver.minY, driver.maxY);
}

void moveToCell(int col, int row) {
  driver.x = col * 8;
  driver.y = row * 8;
  clampPosition();
}

// A PC driver confines the pointer, so a press can only happen inside the limits; a terminal
// reports the cell where it was made, which may lie outside them or beyond the screen.
bool insideLimits(int col, int row) {
  if (col < 0 || row < 0 || col >= screenCols || row >= screenRows) return false;
  const int x = col * 8, y = row * 8;
  return x >= driver.minX && x <= driver.maxX && y >= driver.minY && y <= driver.maxY;
}

void press(int button) {
  driver.buttons |= 1u << button;
  if (driver.presses[button] < 0xFFFF) ++driver.presses[button];
  driver.pressX[button] = driver.x;
  driver.pressY[button] = driver.y;
}

void resetDriverState() {
  unsigned buttons = driver.buttons;
  int x = driver.x, y = driver.y;
  driver = Driver{};
  driver.hide = 1;
  driver.minX = 0;
  driver.maxX = screenCols * 8 - 1;
  driver.minY = 0;
  driver.maxY = screenRows * 8 - 1;
  driver.screenMask = 0x77FF;
  driver.cursorMask = 0x7700;
  driver.buttons = buttons;
  driver.x = x;
  driver.y = y;
}

}  // namespace

namespace host {

bool mouseAvailable = false;

Pointer pointer() {
  Pointer p{};
  p.visible = driver.reset && driver.hide == 0;
  p.row = driver.y / 8;
  p.col = driver.x / 8;
  p.screenMask = driver.screenMask;
  p.cursorMask = driver.cursorMask;
  return p;
}

void mouseApplyReport(const MouseReport& report) {
  // Middle button and wheel are not part of a two-button driver.
  const int button = report.button == 0 ? 0 : report.button == 2 ? 1 : -1;
  if (report.action == MouseReport::press) {
    // Outside the limits a press does nothing at all, and the pointer stays where it is.
    if (button >= 0 && insideLimits(report.col, report.row)) {
      moveToCell(report.col, report.row);
      press(button);
    }
    return;
  }
  if (report.action == MouseReport::wheel) {
    // Anywhere on the screen, whatever the limits; the pointer does not move. Buttons 64 and 65
    // are the vertical wheel (up, down); 66 and 67 a horizontal one, not used.
    const bool onScreen = report.col >= 0 && report.row >= 0 && report.col < screenCols && report.row < screenRows;
    if (onScreen && report.button == 0 && driver.wheel > -1000) --driver.wheel;
    if (onScreen && report.button == 1 && driver.wheel < 1000) ++driver.wheel;
    return;
  }
  if (report.action == MouseReport::release) {
    // The pointer moves to a release only inside the limits (a press outside never moved it).
    if (insideLimits(report.col, report.row)) moveToCell(report.col, report.row);
    if (button >= 0) driver.buttons &= ~(1u << button);
    else if (report.button < 0) driver.buttons = 0;
    return;
  }
  moveToCell(report.col, report.row);
  // Motion with nothing held: a release was lost.
  if (report.action == MouseReport::motion && report.button < 0) driver.buttons = 0;
}

void mouseSetState(int col, int row, unsigned buttons) {
  buttons &= 3;
  const bool inside = insideLimits(col, row);
  // A button going down outside the limits is a press that does nothing (as on the terminal),
  // and so is its release.
  const unsigned going = buttons & ~(driver.buttons | driver.ignored);
  if (going != 0 && !inside) {
    driver.ignored |= going;
    return;
  }
  const unsigned released = (driver.buttons | driver.ignored) & ~buttons;
  driver.ignored &= buttons;
  if (inside || released == 0) moveToCell(col, row);
  for (int b = 0; b < 2; ++b) {
    const unsigned bit = 1u << b;
    if ((going & bit) != 0) press(b);
  }
  driver.buttons = buttons & ~driver.ignored;
}

int mouseHideCount() { return driver.hide; }

bool mouseButtonHeld() { return driver.reset && driver.buttons != 0; }

void mouseClear() { driver = Driver{}; }

}  // namespace host

uint16_t mouseDriverReset(uint16_t* buttonCount) {
  if (!host::mouseAvailable) {
    driver.reset = false;
    if (buttonCount) *buttonCount = 0;
    return 0;
  }
  resetDriverState();
  driver.reset = true;
  driver.x = 320;
  driver.y = 96;
  if (buttonCount) *buttonCount = 2;
  return 0xFFFF;
}

void mouseDriverShow() {
  if (driver.reset && driver.hide > 0) --driver.hide;
}

void mouseDriverHide() {
  if (driver.reset) ++driver.hide;
}

void mouseDriverForgetButtons() { driver.buttons = 0; }

void mouseDriverRead(uint16_t* buttons, uint16_t* x, uint16_t* y) {
  if (!driver.reset) {
    *buttons = 0;
    return;
  }
  *buttons = static_cast<uint16_t>(driver.buttons);
  *x = static_cast<uint16_t>(driver.x);
  *y = static_cast<uint16_t>(driver.y);
}

void mouseDriverSetPos(uint16_t x, uint16_t y) {
  if (!driver.reset) return;
  driver.x = x;
  driver.y = y;
  clampPosition();
}

void mouseDriverPresses(uint16_t button, uint16_t* count, uint16_t* x, uint16_t* y) {
  if (!driver.reset || button > 1) {
    *count = 0;
    return;
  }
  *count = driver.presses[button];
  *x = static_cast<uint16_t>(driver.pressX[button]);
  *y = static_cast<uint16_t>(driver.pressY[button]);
  driver.presses[button] = 0;
}

void mouseDriverXRange(uint16_t minX, uint16_t maxX) {
  if (!driver.reset) return;
  driver.minX = std::min(minX, maxX);
  driver.maxX = std::max(minX, maxX);
  clampPosition();
}

void mouseDriverYRange(uint16_t minY, uint16_t maxY) {
  if (!driver.reset) return;
  driver.minY = std::min(minY, maxY);
  driver.maxY = std::max(minY, maxY);
  clampPosition();
}

int16_t mouseDriverWheel() {
  if (!driver.reset) return 0;
  const int16_t notches = static_cast<int16_t>(driver.wheel);
  driver.wheel = 0;
  return notches;
}

void mouseDriverTextPointer(uint16_t screenMask, uint16_t cursorMask) {
  if (!driver.reset) return;
  driver.screenMask = screenMask;
  driver.cursorMask = cursorMask;
}
