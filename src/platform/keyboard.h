// The BIOS keyboard: a 15-key buffer filled from the terminal's input.
//
// A key value is the 16-bit word the BIOS delivers: character code in the low byte, PC scan code
// in the high byte (Enter 0x1C0D, Esc 0x011B, Alt-P 0x1900, Up 0x4800 ...).
#pragma once
#include <cstdint>

// Service 0x00: waits for a key and removes it. While waiting the screen is shown and no CPU is used.
uint16_t biosReadKey();
// Service 0x01: the next key without removing it; false when the buffer is empty. Never waits.
bool biosPeekKey(uint16_t* key);
// The head/tail trick of the list and menu loops: takes the oldest key and drops every later one.
// Never waits; costs next to nothing per call (the terminal is looked at about once a millisecond).
bool biosTakeKeyDropRest(uint16_t* key);
// Tail := head.
void biosFlushKeys();
// The keyboard flags word at 0040:0017 (a terminal has no lock keys to change).
uint16_t biosKeyboardFlags();
void biosSetKeyboardFlags(uint16_t flags);

// An idle polling loop calls this when it found no key and no mouse change: waits until input
// arrives or the terminal is resized, using no CPU meanwhile; while a mouse button is held (the
// caller repeats an action) it also ends after maxMs. Shows the screen first. A pause of a given
// length is delayMs, not this.
void waitForInput(int maxMs);
