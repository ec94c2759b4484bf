// The page formatter: byte by byte, what of a text file reaches the printer and where the pages
// end. Four print modes (0 raw, 1 pages, 2 and 3 pages with blank lines squeezed), the print
// width of the route (80 columns, wider on a rendered page), the control filter, the box translation, line numbers and page counting.
#pragma once
#include <cstdint>

#include "platform/text_charset.h"

class PrnSheetCount;

// The print width of a printer taken as 80 columns wide (the raw and plain-text routes).
constexpr uint8_t kPrintWidth = 80;

// The print modes, described once: what each does with control bytes, page ends, runs of empty
// lines, wrapped lines and the closing form feed. The formatter, its block path, the preview's
// count (the formatter itself, run without output) and the redirect's conversion all follow it.
struct PrintModeRules {
  uint8_t filtered;       // the filter setting applies (mode 0 sends every byte)
  uint8_t skipsLines;     // a page is the page length less the lines to skip, ended by the form-feed code
  uint8_t squeeze;        // the most line feeds a run of empty lines keeps; 0: none are dropped
  uint8_t numbersWraps;   // with line numbers, a wrapped line's rest gets a number of its own
  uint8_t endNeedsLines;  // the closing form feed only for a last page of more than one line
};
constexpr PrintModeRules kPrintModes[4] = {
    {0, 0, 0, 0, 1},  // 0: raw
    {1, 1, 0, 0, 0},  // 1: pages
    {1, 1, 2, 1, 0},  // 2: pages, at most one empty line between text lines
    {1, 1, 1, 1, 0},  // 3: pages, no empty lines
};
// The rules of a mode as the settings store it: a mode above 3 is mode 1.
inline const PrintModeRules& modeRules(uint8_t mode) { return kPrintModes[mode > 3 ? 1 : mode]; }

// What the formatter reads of the settings: taken when a file starts, so that a run can lay out
// a file by other settings than the record's (the preview's count in each mode, a command line's
// options) without changing the record.
struct PrintLayout {
  uint8_t mode = 1;         // 0-3; a stored mode above 3 is taken as 1
  uint8_t headerOn = 1;     // the first page holds the header's lines
  uint8_t lineNumbers = 0;
  uint8_t filter = 1;       // drop bytes below 32 but tab, line feed and carriage return
  uint8_t userBox = 0;      // bytes from 0x7F up become the user's box characters
  uint8_t boxChars[12] = {'+', '+', '+', '+', '+', '|', '-', '+', '+', '+', '+', '#'};
  uint16_t pageLength = 66;
  uint16_t skipLines = 6;
  uint8_t skipsOn = 1;      // modes 1-3 end every page with the form-feed code
  uint8_t pageRange = 0;    // the job ends after lastPage
  // The columns a printed line holds, its number's included: past them the line wraps and
  // counts as two. The route's (prnLineColumns): 80, or the width of a rendered page.
  uint8_t printWidth = kPrintWidth;
};
// The layout the settings record, SKIPS and the page-range request give, with the print width of
// the route in force.
PrintLayout layoutFromSettings();
// Lines per page of a layout: the page length in mode 0, page length less the lines to skip in
// modes 1-3. A page length that leaves no line (0, or not above the lines to skip) makes one
// endless page of 65,535 lines.
uint16_t linesPerPageOf(const PrintLayout& layout);

// The formatter's state for one job: its layout, where it stands on the line and on the page, the
// numbers it counts and the job's page range. A fresh job's state is a fresh struct.
struct FormatterState {
  PrintLayout layout;
  uint8_t column = 0;          // bytes passed on since the last line end
  uint16_t lineOnPage = 0;     // lines counted on the current page
  uint16_t linesPerPage = 60;  // lines that make a page in the layout's mode
  uint8_t blankRun = 0;        // modes 2 and 3: line feeds since the last byte with ink
  uint32_t lineNumber = 1;     // number of the next line to be numbered
  uint16_t pageNumber = 1;     // current page
  uint16_t startPage = 1;      // first page sent while output is silenced
  uint16_t lastPage = 1;       // last page of a range (layout.pageRange)
  uint8_t stopAfterPage = 0;   // the last page of the range has ended
  // The companion's pages: every page starts its count at 6 with the header on, 0 without.
  uint8_t companionPaging = 0;
  // Where every page end shows the number of the page it begins (the print job's status window,
  // a row of the preview): five places, leading zeros kept or blank. Row 0: nowhere.
  uint8_t showRow = 0, showCol = 0, showAttr = 0, showZeros = 0;
  // The charset of the file being formatted (text_charset.h): set by startFile from QUILCHARSET,
  // decided by formatFileBlock while undecided.
  uint8_t fileCharset = charsetUndecided;
  // A UTF-8 file: the character whose bytes are coming in. Its bytes are sent as they come; it
  // takes its column (and may wrap the line) with its last byte, so that nothing the page logic
  // sends (a line number, the form-feed code) ever stands inside a character.
  Utf8Decoder utf8Pending{};
  // The printer takes code page 437 (a raw route): the formatter turns a UTF-8 file's characters
  // into it itself. Set for each file.
  bool rawRoute = false;
  // The columns of the current printed line that its line number takes (0 without one): the
  // line's text starts there, and a carriage return there is not sent.
  uint8_t lineStart = 0;
  // The number of the line that starts goes out with the line's first byte, so that a number is
  // never printed without its line.
  uint8_t numberPending = 0;
  uint32_t pendingNumber = 0;
  // Something has been laid out on the current page (the header, a byte of the file).
  uint8_t pageUsed = 0;
  // The preview's count: the same layout with nothing sent and the printer channel untouched.
  uint8_t counting = 0;
  // While counting for a route that lays out its own sheets (prnRouteLaysOutSheets): what the
  // formatter would send goes there, and the count is its sheets. Not owned.
  PrnSheetCount* sheets = nullptr;
};

// The pages a file has laid out once endFile has run: every page ended, and the last one when
// something stands on it. A page end never follows another with nothing between them.
inline uint16_t pagesLaidOut(const FormatterState& s) {
  return static_cast<uint16_t>(s.pageNumber - 1 + (s.pageUsed ? 1 : 0));
}

// The program's print job: the state that the print job, its error question, the Print menu's
// form feed and the companion share. resetPrintEngine makes it fresh.
extern FormatterState printState;
// SKIPS of the Print menu: on at program start, never stored.
extern uint8_t skipsOn;

// One byte of the file. False when the job is to stop: the last page of the range has ended.
bool formatByte(FormatterState& s, uint8_t b);
// The bytes of a block in order, exactly as formatByte on each, but with the plain bytes of a
// line taken in a tight loop. Returns how many bytes were taken: all of them, or fewer when a
// byte made the job stop (stopAfterPage) or left prnError set, that byte being the last taken.
// A job that polls the keyboard between calls hands over slices of a few hundred bytes.
uint32_t formatBytes(FormatterState& s, const uint8_t* data, uint32_t count);
// A block just read from the file through `handle`, before its bytes are formatted: decides the
// file's charset while it is undecided. A UTF-8 file's characters take one column each, and with
// user box characters on each becomes one box character.
void formatFileBlock(FormatterState& s, uint16_t handle, const uint8_t* data, uint32_t count);
// Start of a file, after the header, laid out by `layout`: counters reset, the first line's
// number.
void startFile(FormatterState& s, const PrintLayout& layout);
// End of a file: the closing form feed by the mode's rule.
void endFile(FormatterState& s);
// The end of a file's text (endFile does it first): on a raw route, a UTF-8 character that the
// file's end cut off becomes one replacement mark, as any broken character.
void endFileText(FormatterState& s);
// End of a page.
void pageBreak(FormatterState& s);
// After a failed write: the page that holds the first byte the printer did not take becomes the
// current page and is shown in the status window (the page to resume at).
void showFailedPage(FormatterState& s);
// The number of the page begun where the state shows it (showRow; nowhere when 0).
void showPageNumber(const FormatterState& s);
// The number of the line that starts now (carriage return, five places, a blank).
void numberLine(FormatterState& s);
// The print layer as at program start: the formatter's counters and page range, SKIPS on, the
// channel without silence or error (prnResetChannel). A run calls it before it prints.
void resetPrintEngine();
