// The headless harness: the same platform with a scripted terminal, for tests.
//
// The program runs unchanged. Scripted input is delivered one event at a time whenever the program
// waits for input: biosReadKey with an empty buffer (it takes events until a key is in the
// buffer) and waitForInput (one event). A delay (delayMs) moves the virtual clock by its length and
// delivers the next event only when it is a mouse event, so a held button can be released while
// the program pauses and keys stay for the next wait for input. Each delivered event takes 1 ms of
// virtual time. A wait for input with nothing left in the script throws HarnessInputExhausted at
// once, so a test never hangs; a delay never throws.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/cells.h"

struct HarnessInputExhausted {};

// A fresh headless platform: blank screen (0x20/0x07), empty queues, mouse present, colour
// display, virtual clock at 2026-03-14 10:30:00, no beeps, printer capturing, no drives mapped.
void harnessReset();

// Input script.
void harnessKey(uint16_t key);              // one BIOS key value
// A key that arrives while the program is busy: the next keyboard poll (biosPeekKey,
// biosTakeKeyDropRest) that finds the buffer empty takes it, as a key typed during a print job.
void harnessKeyWhileBusy(uint16_t key);
// The same, once the printer capture holds at least `bytes` bytes (a key pressed mid-job).
void harnessKeyAfterPrinted(uint16_t key, size_t bytes);
// Called at every keyboard poll of a busy program (before a busy key is taken), so a test can read
// the screen while the program works and script a key from what it sees. Empty: none.
void harnessOnBusyPoll(std::function<void()> hook);
void harnessText(const char* text);         // one key per character (ASCII, scan codes filled in)
// A step of the test itself, taken when the program next waits for input, just before the event
// scripted after it is delivered (another program changing a file while a question is shown).
void harnessRun(std::function<void()> step);
void harnessTypeAhead(const std::vector<uint16_t>& keys);  // several keys arriving together
void harnessMouse(int col, int row, unsigned buttons);     // pointer to a cell; bit 0 left, bit 1 right
void harnessClick(int col, int row, unsigned button = 1);  // press then release
// harnessMouse/harnessClick events are absolute: the pointer goes to the cell (clamped to the
// driver's limits) and a button that goes down counts as a press. As on a terminal, a button
// that goes down outside the limits (or off the 80x25 screen) does nothing, nor does its release,
// and neither moves the pointer.
// Wheel notches with the pointer over a cell: positive towards the user (down), negative away.
void harnessWheel(int col, int row, int notches);
// The terminal takes a new size while the program waits for input: at least 80x24, the program
// is told and draws the screen in it; smaller, the size notice is up (harnessSizeNotice) and
// every key is dropped but q, Esc and Ctrl-C, which throw SizeNoticeQuit as the terminal does.
void harnessResize(int cols, int rows);
// The same while the program is busy (at its next keyboard poll, as harnessKeyWhileBusy).
void harnessResizeWhileBusy(int cols, int rows);
// The screen's size from the start, as a terminal of that size would give it (before the
// program draws; 80x25 after harnessReset).
void harnessSetScreenSize(int cols, int rows);
bool harnessSizeNoticeShown();
std::vector<std::string> harnessSizeNotice();  // its lines while it is up
void harnessSetMousePresent(bool present);  // before the program resets the driver
void harnessSetColor(bool color);           // colour or monochrome display
size_t harnessPendingInput();               // script events not yet delivered

// The screen.
std::string harnessRowText(int row);        // the row's characters as CP437 bytes (cellByte)
std::string harnessRowUtf8(int row);        // the row's characters as UTF-8, a wide one once
const Cell& harnessCell(int row, int col);
// Whether the terminal shows UTF-8 (harnessReset: yes); no: a locale of another codeset.
void harnessSetUtf8Terminal(bool utf8);
uint8_t harnessChar(int row, int col);
uint8_t harnessAttr(int row, int col);
int harnessCursorRow();
int harnessCursorCol();
bool harnessCursorVisible();
int harnessMouseHideCount();               // hides not matched by shows (1 after a driver reset)
// The mouse driver's software pointer: never written into the cells, only shown on the terminal.
bool harnessPointerVisible();
int harnessPointerRow();
int harnessPointerCol();
uint8_t harnessShownAttr(int row, int col); // the attribute the terminal shows (pointer applied)

// Sound and time.
int harnessBeeps();
void harnessSetClock(int year, int month, int day, int hour, int minute, int second);
uint64_t harnessVirtualMs();

// Printer capture. harnessReset turns it on (harnessResetPrinter): the printer routes write here
// instead of QUILPRN. The bytes read back include what the routes still buffer.
const std::string& harnessPrinterBytes();
// The write of byte `index` (0-based, counted over the capture) and every later one fail, until
// the job is restarted after the user chose to go on (prnRestartJob): the printer is back on line.
// With `seenAtWrite` the failure is seen only when the buffered bytes are written (as on a real
// route), not at the byte itself.
void harnessPrinterFailAtByte(long index, bool seenAtWrite = false);
void harnessPrinterNotReady(bool notReady); // the printer cannot be opened
// From byte `index` on the printer takes nothing (it stalls, as a command that does not read):
// for `waits` waits of the program for the printer, or with -1 for good (each wait then delivers
// the next scripted event). A negative index: no stall.
void harnessPrinterStallAtByte(long index, int waits = -1);
int harnessPrinterWaits();                  // the program's waits for a stalled printer
int harnessPrinterJobsEnded();              // jobs that were opened and then ended (prnEndJob)
void harnessResetPrinter();                 // empty capture, no fail point, ready
void harnessPrinterCapture(bool on);        // off: the real QUILPRN routes, as in the terminal
void harnessPrinterTextRoute(bool on);      // the capture takes what a plain-text CUPS queue takes
void harnessPrinterPageWidth(bool on);      // the capture's lines are as wide as a PDF route's page

// Drives: host directories mapped as DOS drives (letter 'C' = drive 2). The current drive and
// directory become the given drive's root.
// Mapping a drive switches the DOS services to the harness's drives (QUILDRIVES is not read)
// until harnessResetDrives.
void harnessMapDrive(char letter, const std::string& hostDir);
// Makes `letter` the current drive and changes its current directory to `dosDir` ("\SUB",
// "SUB\DEEP"); throws std::runtime_error when the drive or directory does not exist.
void harnessSelectStart(char letter, const std::string& dosDir);
// Clears every mapping, open handle, search and name cache, and any injected write fault.
// Temporary drives made by harnessMapTempDrive are removed. Called by harnessReset.
void harnessResetDrives();
// A new empty temporary directory mapped as the drive; returns its host path. It is removed at
// the next harnessResetDrives (and at exit).
std::string harnessMapTempDrive(char letter = 'C');
// The host path a DOS path leads to (for a new name: its directory's host path and the name as
// typed); "" when the drive or a directory on the way does not exist.
std::string harnessHostPath(const char* dosPath);
// Sets a host file's last-write time (local time) and its access time.
void harnessSetFileTime(const std::string& hostPath, int year, int month, int day, int hour,
                        int minute, int second);
// Writes through the DOS file handles succeed for `bytes` more bytes, then fail: a full disk
// (a short count with code 0) or, with diskFull false, an I/O error (code 29). Negative: never.
void harnessFailWritesAfter(long bytes, bool diskFull = true);
