#pragma once
#include <cstdint>

// The File pull-down: 'C' copy, 'M' move, 'D' delete marked, or 0.
uint8_t fileMenu();
void copyMarked(bool move);
void deleteMarked();
// Set by the copy engine when the target disk filled up.
extern uint8_t diskFull;
