// The View pull-down and the file viewer.
#pragma once
#include <cstdint>

// The View pull-down: returns 1 when the file is to be viewed (topItem 10), else 0 with topItem
// 1 (closed) or the neighbour to open (9 on the left, 2 on the right).
uint8_t viewMenu();
// Views the file under the cursor full screen until Esc; the screen, the cursor and the main
// mouse limits are as they were afterwards, and the next directory read shows no sort box.
void viewFile();
