// Redirect>file: the cleaned copy of the file under the cursor in a new text file.
#pragma once
#include <cstdint>

// The Redirect pull-down: 1 when the user chose to redirect.
uint8_t redirectMenu();
// Asks for the target and writes it.
void redirectFile();
void notTextFileBox();

// The character treatment of the print mode, block by block: a new file starts with
// startConversion; convertBlock writes the bytes that pass to `out` and returns their count.
void startConversion();
uint16_t convertBlock(const uint8_t* in, uint16_t count, uint8_t* out);
