#pragma once
#include <cstdint>

// The View pull-down: returns 1 when the file is to be viewed (topItem 10), else 0.
uint8_t viewMenu();
void viewFile();
