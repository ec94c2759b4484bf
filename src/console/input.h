// Keyboard and mouse input: the BIOS key primitives and the mouse state every screen reads.
#pragma once
#include <cstdint>

// Key values (character low byte, scan code high byte).
enum : uint16_t {
  keyEnter = 0x1C0D,
  keyEsc = 0x011B,
  keyBackspace = 0x0E08,
  keyTab = 0x0F09,
  keySpace = 0x3920,
  keyUp = 0x4800,
  keyDown = 0x5000,
  keyLeft = 0x4B00,
  keyRight = 0x4D00,
  keyHome = 0x4700,
  keyEnd = 0x4F00,
  keyPgUp = 0x4900,
  keyPgDn = 0x5100,
  keyF1 = 0x3B00,
  keyF4 = 0x3E00,
  keyF5 = 0x3F00,
  keyF10 = 0x4400,
  keyAltA = 0x1E00,
  keyAltB = 0x3000,
  keyAltC = 0x2E00,
  keyAltD = 0x2000,
  keyAltF = 0x2100,
  keyAltI = 0x1700,
  keyAltM = 0x3200,
  keyAltP = 0x1900,
  keyAltR = 0x1300,
  keyAltS = 0x1F00,
};
inline uint8_t keyChar(uint16_t key) { return static_cast<uint8_t>(key & 0xFF); }
inline uint8_t keyScan(uint16_t key) { return static_cast<uint8_t>(key >> 8); }

extern uint8_t keyAvailable;

uint16_t readKey();
bool peekKey(uint16_t* key);
uint16_t pollKey();       // sets keyAvailable; the value is meaningful only when it is 1
void flushKeys();
uint8_t upcase(uint8_t ch);
void numLockOff();
void saveShiftState();
void restoreShiftState();
// A polling loop that found nothing calls this before polling again: waits for input (while a
// mouse button is held, ~20 ms at most).
void idleWait();

struct MouseState {
  uint16_t mousePresent;
  uint16_t mouseX, mouseY;
  uint16_t leftDown, rightDown, anyDown;
  uint16_t minX, maxX, minY, maxY;
  uint16_t savedX, savedY;
};
extern MouseState mouse;

void mouseReset();
void mouseTextPointer();
void mouseShow();
void mouseHide();
void mouseSetPos();
void mouseSetLimits(uint16_t minX, uint16_t maxX, uint16_t minY, uint16_t maxY);
void mouseMainLimits();
void mouseStartLimits();
void mouseRead();
// The buttons held now count as released (the terminal may never send their release).
void mouseForgetHeld();
// Wheel notches turned since the last call (positive towards the user); 0 without a mouse.
int16_t mouseWheel();
void mousePresses();
void toText();
void toPixel();
void waitKeyOrClick();
void scrollDelay();
// A left click inside an open pull-down (limits set by the menu): 'L' left frame, 'R' right frame,
// an item number 1-8 when row selection is on and the row holds an item, else 0.
uint8_t menuClick(bool rowSelection);
