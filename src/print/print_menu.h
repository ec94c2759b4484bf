#pragma once
#include <cstdint>

// The Print pull-down: 1 when the user chose to print.
uint8_t printMenu();
void previewPageCounts(const char* fileName);
