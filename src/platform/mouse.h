// The mouse driver (interrupt 0x33) in text mode: positions in driver units, 8 per cell.
// Without mouse reporting on the terminal the reset answers 0 and the rest do nothing.
#pragma once
#include <cstdint>

uint16_t mouseDriverReset(uint16_t* buttonCount);   // fn 0x00: 0xFFFF when present, else 0; pointer hidden
void mouseDriverShow();                              // fn 0x01 (show/hide calls nest)
void mouseDriverHide();                              // fn 0x02
void mouseDriverRead(uint16_t* buttons, uint16_t* x, uint16_t* y);  // fn 0x03: bit 0 left, bit 1 right
void mouseDriverSetPos(uint16_t x, uint16_t y);      // fn 0x04 (clamped to the limits)
// fn 0x05: presses of `button` (0 left, 1 right) since the last call; the count is then cleared.
void mouseDriverPresses(uint16_t button, uint16_t* count, uint16_t* x, uint16_t* y);
void mouseDriverXRange(uint16_t minX, uint16_t maxX);  // fn 0x07
void mouseDriverYRange(uint16_t minY, uint16_t maxY);  // fn 0x08
// The wheel (as the wheel extension of later drivers reports it with fn 0x03): notches turned
// since the last call over the screen, positive towards the user, negative away; then cleared.
int16_t mouseDriverWheel();
// The buttons held now count as up until they go down again: a release that the terminal never
// sent is taken as given.
void mouseDriverForgetButtons();
void mouseDriverTextPointer(uint16_t screenMask, uint16_t cursorMask);  // fn 0x0A, software pointer
