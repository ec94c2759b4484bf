// Small drawing steps shared by the dialogs: the console fields saved and put back, a framed
// window, a text or a character at a position, a three-place number, an entry field; and the
// mouse's two small boxes.
#pragma once
#include <cstddef>
#include <cstdint>

#include "console/screen.h"
#include "console/windows.h"

// The console fields a dialog changes, taken on entry and put back on the way out.
struct ConsoleView {
  uint8_t cursorRow, cursorCol;
  uint8_t attr;
  uint8_t winLeft, winTop, winRight, winBottom;
  uint8_t transparentSpaces;
};
ConsoleView saveView();
void restoreView(const ConsoleView& view);

// Opens a window on the rectangle cleared in `fill` and draws its double frame in `frame`;
// attr is left at `fill`.
void openFramedWindow(uint8_t top, uint8_t left, uint8_t bottom, uint8_t right, uint8_t fill,
                      uint8_t frame);
// Prints a screen text at (row, col) with col as the left margin of its line breaks.
void textAt(uint8_t row, uint8_t col, const char* text);
// A text in a field of `room` columns at (row, col): as it is when it fits, else "..." and its
// last room - 3 characters (the end of a path tells most).
void textEndAt(uint8_t row, uint8_t col, const char* text, uint8_t room);
// A name (not a screen text: every byte is a character) in a field of `room` columns at
// (row, col): whole when it fits, else its start, "..." and its end, the end taking the most
// room (a path's own file name stays in sight).
void nameMiddleAt(uint8_t row, uint8_t col, const char* name, uint8_t room);
// A host name (or a path that holds host names) the same way, in its own characters on a UTF-8
// terminal (columns counted, a byte that is not UTF-8 as the small square), else through code
// page 437 (dosShowHostName).
void hostNameMiddleAt(uint8_t row, uint8_t col, const char* hostName, uint8_t room);
// The same in `colour`, attr left as it was.
void textIn(uint8_t row, uint8_t col, uint8_t colour, const char* text);
// Writes one character with attr at (row, col); the cursor fields are left on that cell.
void cellAt(uint8_t row, uint8_t col, uint8_t ch);
// A value as three characters, leading zeros as blanks (7 as "  7"), at (row, col).
void code3At(uint8_t row, uint8_t col, uint16_t value);
// Puts the hardware cursor on (row, col), shows it, reads one entry and hides it again.
void editFieldAt(uint8_t row, uint8_t col, LineBuffer& buffer);

// A failure's reason in the system's own words ("Permission denied", "\TEMP: No such
// directory") on the free rows of a window: from (row, col) in `width` cells a row, broken at
// blanks onto a second row when it is longer (a word longer than a row where the row ends),
// never cut; a reason that even kReasonRows rows cannot hold keeps its start and its end with
// "..." between. A character that is not plain ASCII shows as '?'. `keepFrom`: where the cause
// starts after what it is about (a route, a path), a byte offset; when the "..." is needed the
// cause stays whole, the start of the rest keeping half a row at least.
constexpr uint8_t kReasonRows = 2;
constexpr size_t kKeepNone = static_cast<size_t>(-1);
uint8_t reasonRowCount(const char* reason, uint8_t width, size_t keepFrom = kKeepNone);  // 0 for no reason
void reasonAt(uint8_t row, uint8_t col, uint8_t width, const char* reason, size_t keepFrom = kKeepNone);

// A reason beside a failure's text on the information line (row 1), from `col` in `attr`: on the
// line's own field (to column 65, over the divider at column 38) when it fits there, else on the
// whole row to the title box's right frame (over the free space), and a reason longer than that
// goes on onto the same columns of the frame line below it (row 2). What it covers stays covered
// until infoReasonClear, which the next drawing of the information line calls.
void infoReasonAt(uint8_t col, uint8_t attr, const char* reason);
// The cells a reason took beyond the line's own field are cleared in `attr` and the frame line is
// drawn again; nothing when no reason stands there.
void infoReasonClear(uint8_t attr);
// Column `col` of row 1 is under a reason shown there (the divider or the free space is then not
// drawn over it).
bool infoReasonCovers(uint8_t col);

// A window of the PC's that shows its fixed text of a failure, with the system's reason beside
// it on the rows below the text.
struct FailureBox {
  uint8_t top, left, bottom, right;  // the window as the PC draws it
  uint8_t fill, frame;               // attributes
  bool framed;                       // a double frame is drawn in `frame`
  uint8_t textRow, textCol;          // where the PC's text starts; its line breaks go back to textCol
  const char* text;                  // a screen text
  uint8_t reasonRow;                 // the first row free for the reason, which starts at textCol
  const char* reason;                // null or empty: the window exactly as the PC drew it
  size_t reasonKeepFrom = kKeepNone;  // see reasonAt
};
// The cells a row of the box's reason takes: from textCol to one cell before the right edge
// (or its frame).
uint8_t failureBoxReasonWidth(const FailureBox& box);
// Opens the box (taller by the rows its reason needs beyond the free ones, as far as the screen
// goes), writes the text in `fill` and the reason, and leaves it open for the caller to close.
void openFailureBox(const FailureBox& box);

// "Not a Valid Text File!" for a moment; with the system's reason on the free row below, until a
// key or a click.
void notTextFileWindow(const char* reason);

// Waits until the mouse buttons are up; a button held for too long asks for its release in a
// box ("PLEASE release your Drag button ...") and waits for a key.
void waitRelease();
// Ctrl-B: swaps the two mouse buttons and says so in a box for a moment.
void toggleButtonSwap();
