// The Print pull-down and the page-count preview.
#pragma once
#include <cstdint>

// The Print pull-down: 1 when the user chose to print.
uint8_t printMenu();
// The preview window from the list (Alt-P): the today colour; closes at once after an Esc stop.
void previewPageCounts(const char* fileName);
// The preview in a given colour; from the Print menu an Esc stop in mode 0 or 3 still waits.
void previewPageCountsIn(const char* fileName, uint8_t colour, bool fromPrintMenu);
// The pages the file of the running preview gives in `mode`, by the formatter's counting rules;
// each page end shows the running count. Stops (countStoppedByEsc) when Esc waits before a block.
uint16_t countPages(uint8_t mode);
// The count of `mode` for a named file, the print mode set for it and restored afterwards.
uint16_t countPagesOf(const char* fileName, uint8_t mode);
extern uint8_t countStoppedByEsc;
