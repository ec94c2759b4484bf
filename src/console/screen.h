// The console: one global state and the output operations on the 80×25 text page.
//
// Screen texts are zero-terminated CP437 byte strings: 0x0D breaks the line back to winLeft,
// 0x01 shows the next character in the highlight colour; every other byte is shown as it is.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/unicode_text.h"

struct Console {
  uint8_t cursorRow;   // signed when the hardware cursor is set (negative becomes 0)
  uint8_t cursorCol;
  uint16_t outPos;     // cell number of the next character written
  uint8_t attr;        // attribute of all character output, clearing and window opening
  uint8_t winLeft, winTop, winRight, winBottom;  // inclusive window rectangle
  uint8_t transparentSpaces;  // a printed space leaves the cell beneath unchanged
  uint8_t bannerFill;         // drawn in place of 0xB0 by printBanner; starts as 0xFA
  uint16_t videoSegment;      // 0xB800 colour, 0xB000 monochrome
  uint16_t statusPort;
  uint16_t adapterCode;       // 1 MDA, 2 Hercules, 3 CGA, 4 EGA, 5 VGA
  uint8_t retraceWait;
};
extern Console console;
// The console record as the program starts with it.
extern const Console kConsoleAtStart;

// The menu colour: a copy of the mark colour taken at every screen rebuild.
extern uint8_t menuColor;

void setCursor();
void locate();
void stepRight();
void stepLeft();
void putCell(uint8_t ch);
void printText(const char* text);
void printBanner(const char* text);
uint16_t readCell();        // character (low byte) and attribute (high byte) under the hardware cursor
void invertAttr();
// zeroMode 0: leading zeros as blanks; 1: leading zeros kept.
void writeNumber(uint16_t value, int places, int zeroMode);
void writeTime(uint8_t hour, uint8_t minute);
// The screen form of a date at the current position: "Mar.   3  1991 "; "BOGUS DATE!" for a
// month above 12.
void writeDateOnScreen(uint16_t year, uint8_t month, uint8_t day);
// The four-character month names of both date forms, screen and printed; index 1-12.
extern const char* const kMonthNames[13];
void clearWindow();
void clearScreen();
void hideCursor();
void showCursor();
void detectVideo();
void detectAdapter();

// Convenience used by every drawing routine: set cursorRow/cursorCol and locate.
void moveTo(uint8_t row, uint8_t col);
// Set the window rectangle.
void setWindow(uint8_t top, uint8_t left, uint8_t bottom, uint8_t right);

// Direct cell access for frames, bars and saved windows: row and column outside the page are
// ignored (peekCell answers 0). The console fields are not touched.
void pokeCell(uint8_t row, uint8_t col, uint8_t ch, uint8_t attribute);
uint16_t peekCell(uint8_t row, uint8_t col);  // character low byte, attribute high byte
void recolorCell(uint8_t row, uint8_t col, uint8_t attribute);

// Characters beyond code page 437 (platform/cells.h). putGrapheme writes one grapheme cluster at
// outPos with the attribute: one cell, or two for a wide one (a wide one in the row's last
// column becomes a blank there); returns the cells written (0 for a cluster of no column).
// cursorRow and cursorCol do not change.
uint8_t putGrapheme(const Grapheme& g, uint8_t attribute);
// Prints UTF-8 text (no markup) from outPos in attr, at most maxColumns columns: a wide character
// that would pass the limit ends the text as one blank; an invalid byte shows as the replacement
// character. cursorCol steps on by the columns written (returned) and the hardware cursor follows.
int printUtf8(const uint8_t* text, size_t n, int maxColumns);
// The same for a name in a field of `field` columns: one too long keeps its first clusters (up
// to keepStart columns), then "...", then as much of its end as fills the field.
int printUtf8Shortened(const uint8_t* text, size_t n, int field, int keepStart);
