// The page formatter: byte by byte, what of a text file reaches the printer and where the pages
// end. Four print modes (0 raw, 1 pages, 2 and 3 pages with blank lines squeezed), a print width
// of 80 columns, the control filter, the box translation, line numbers and page counting.
#pragma once
#include <cstdint>

constexpr uint8_t kPrintWidth = 80;

extern uint8_t column;         // bytes passed on since the last line end
extern uint16_t lineOnPage;    // lines counted on the current page
extern uint16_t linesPerPage;  // lines that make a page in the current mode
extern uint8_t blankRun;       // modes 2 and 3: line feeds since the last byte with ink
extern uint32_t lineNumber;    // number of the next line to be numbered
extern uint16_t pageNumber;    // current page
extern uint16_t startPage;     // first page sent while output is silenced
extern uint16_t lastPage;      // last page of a range (pageRangeMode, run_state.h)
extern uint8_t stopAfterPage;  // the last page of the range has ended
extern uint8_t skipsOn;        // modes 1-3 end every page with the form-feed code
// The companion's pages: every page starts its count at 6 with the header on, 0 without.
extern uint8_t companionPaging;
// The print job's status window is open: every page end rewrites its page number (row 2,
// column 30).
extern uint8_t pageStatusShown;

// The charset of the file being formatted (text_charset.h): set by startFile from QUILCHARSET,
// decided by formatFileBlock while undecided.
extern uint8_t fileCharset;

// The print mode in force: printMode, with a value above 3 taken as mode 1.
uint8_t effectivePrintMode();
// Lines per page for the mode in force: the page length in mode 0, page length less the lines to
// skip in modes 1-3. A page length that leaves no line (0, or not above the lines to skip) makes
// one endless page of 65,535 lines.
uint16_t computeLinesPerPage();

// One byte of the file. False when the job is to stop: the last page of the range has ended.
bool formatByte(uint8_t b);
// The bytes of a block in order, exactly as formatByte on each, but with the plain bytes of a
// line taken in a tight loop. Returns how many bytes were taken: all of them, or fewer when a
// byte made the job stop (stopAfterPage) or left prnError set, that byte being the last taken.
// A job that polls the keyboard between calls hands over slices of a few hundred bytes.
uint32_t formatBytes(const uint8_t* data, uint32_t count);
// A block just read from the file through `handle`, before its bytes are formatted: decides the
// file's charset while it is undecided. A UTF-8 file's characters take one column each, and with
// user box characters on each becomes one box character.
void formatFileBlock(uint16_t handle, const uint8_t* data, uint32_t count);
// Start of a file, after the header: counters reset, the first line's number.
void startFile();
// End of a file: the closing form feed by the mode's rule.
void endFile();
// The end of a file's text (endFile does it first): on a raw route, a UTF-8 character that the
// file's end cut off becomes one replacement mark, as any broken character.
void endFileText();
// End of a page.
void pageBreak();
// After a failed write: the page that holds the first byte the printer did not take becomes the
// current page and is shown in the status window (the page to resume at).
void showFailedPage();
// The number of the line that starts now (carriage return, five places, a blank).
void numberLine();
// The print layer as at program start: the formatter's counters and page range, SKIPS on, the
// channel without silence or error (prnResetChannel). A run calls it before it prints.
void resetPrintEngine();
