// The text page and the video BIOS services, as the console layer sees them.
//
// screenCells is the text page, row by row: one Cell a column (platform/cells.h: a character as
// the terminal shows it, and the attribute byte). Program code writes it directly; the platform
// shows it on the terminal (only the cells that changed) whenever the program waits for input or
// pauses, and at most 50 ms apart during long work (videoTick).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/cells.h"

// The page is as large as the terminal, from 80x24 (80x25 where the terminal has no size) up to
// 255x255; screenRows and screenCols hold its size, which only setScreenSize changes.
constexpr int kMaxScreenRows = 255;
constexpr int kMaxScreenCols = 255;
extern int screenRows, screenCols;

extern Cell screenCells[kMaxScreenRows * kMaxScreenCols];
inline Cell& screenCell(int row, int col) { return screenCells[row * screenCols + col]; }
// The smallest screen the program is drawn on; a smaller terminal shows only the size notice.
constexpr int kMinScreenRows = 24;
constexpr int kMinScreenCols = 80;
// A page of the size (clamped to the largest), all blank (0x20/0x07).
void setScreenSize(int cols, int rows);
// Called when the terminal takes a new size of at least the smallest one, from inside the wait
// for input or a flush: the program sets the page to it (setScreenSize) and draws it again.
// Without one the page is only set to the size.
void videoOnResize(void (*handler)(int cols, int rows));
// Thrown from the wait for input when q, Esc or Ctrl-C is typed while the size notice is up.
struct SizeNoticeQuit {};
// The notice shown on a terminal smaller than the smallest screen, as lines that fit its
// width and height (the shortest form from 20x3 up; nothing below that).
std::vector<std::string> sizeNoticeLines(int cols, int rows);
// True for the keys that end the program from the size notice.
bool quitsFromSizeNotice(uint16_t key);

// Whether the terminal shows UTF-8 (the locale's codeset is UTF-8): otherwise text files and
// names are shown through code page 437 as on the PC.
bool screenShowsUtf8();

// Display detection. A colour display is a terminal with colours and no NO_COLOR variable;
// the BIOS values below answer as a VGA colour or an MDA monochrome adapter would.
bool videoIsColor();
uint16_t biosEquipmentWord();   // bits 4-5 both set: 80×25 monochrome
uint16_t biosCrtcBasePort();    // word at 0040:0063 (0x3D4 colour, 0x3B4 monochrome)
uint8_t biosEgaInfo();          // byte at 0040:0087
uint8_t biosVgaFunctionality(uint8_t buffer[64]);  // service 0x1B: returns 0x1B when answered
uint8_t portIn(uint16_t port);  // adapter status ports (0x3DA, 0x3BA)

// Video BIOS services on page 0.
void biosSetCursorPos(uint8_t row, uint8_t col);           // service 0x02
void biosSetCursorShape(uint8_t startLine, uint8_t endLine); // service 0x01; start 0x20 hides
// Services 0x06/0x07: scroll the rectangle up/down by `lines` (0 = blank it all) filling with attr.
void biosScrollUp(uint8_t lines, uint8_t attr, uint8_t top, uint8_t left, uint8_t bottom, uint8_t right);
void biosScrollDown(uint8_t lines, uint8_t attr, uint8_t top, uint8_t left, uint8_t bottom, uint8_t right);
uint16_t biosReadCell();  // service 0x08: character (low byte, cellByte) and attribute (high byte) at the cursor

// Send what changed to the terminal now.
void videoFlush();
// Cheap enough to call per printed byte: flushes when 50 ms have passed since the last flush.
void videoTick();
