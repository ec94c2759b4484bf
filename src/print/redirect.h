// Redirect>file: the cleaned copy of the file under the cursor in a new text file.
#pragma once
#include <cstdint>

// The Redirect pull-down: 1 when the user chose to redirect.
uint8_t redirectMenu();
// Asks for the target and writes it.
void redirectFile();
void notTextFileBox(const char* reason = nullptr);

// The character treatment of one redirect, block by block: the print mode, filter and box
// characters of the settings as it started, and what it carries from one block to the next.
struct Conversion {
  uint8_t mode = 1;
  uint8_t filter = 1;
  uint8_t boxOn = 0;
  uint8_t blankRun = 0;    // modes 2 and 3: line ends since the last byte with ink
  uint8_t lastWasCR = 0;   // the last byte seen was a carriage return
  uint8_t dropNextLF = 0;  // a dropped carriage return takes its line feed, also in the next block
  uint8_t charset = 0;     // the source's charset: a UTF-8 source gives a UTF-8 target
};
// A new file's conversion, by the settings as they are now.
Conversion startConversion();
// Writes the bytes of the block that pass to `out` and returns their count.
uint16_t convertBlock(Conversion& c, const uint8_t* in, uint16_t count, uint8_t* out);
