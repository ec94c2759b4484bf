// The print job: the marked files of the page, or one file, or a range of pages of one file.
#pragma once
#include <cstdint>

void runPrintJob();
// The page-range dialog: sets startPage, lastPage and pageRangeMode; false when cancelled.
bool askPageRange();
// The confirmation of a one-file job; may replace jobFileName; false when cancelled.
bool confirmFile();
// Between slices of a few hundred bytes of the file: Esc brings up the question.
uint8_t pollEsc();
