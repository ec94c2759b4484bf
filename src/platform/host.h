// The pieces of the platform that talk to each other (not for program code).
#pragma once
#include <vector>

#include "platform/screen_output.h"
#include <cstdint>

#include "platform/key_decoder.h"

namespace host {

// Headless (the harness) or a real terminal.
extern bool headless;
extern bool terminalActive;
extern bool terminalCannotAddress;  // the last start found a terminal without cursor addressing
extern bool terminalNotAnsi;        // ... or one whose cursor addressing is not ANSI (a VT52)

// The terminal took a size of at least the smallest screen: the program is told (videoOnResize).
void screenResizedTo(int cols, int rows);

// The scrolls of whole rows made on the page since the terminal was last brought up to date.
std::vector<RowScroll>& pendingScrolls();

// The video BIOS state.
extern int cursorRow, cursorCol;
extern uint8_t cursorStart, cursorEnd;
bool cursorVisible();
uint64_t lastFlushAt();  // realMs() of the last videoFlush
bool cursorUnderline();
extern bool colorDisplay;
// The terminal shows UTF-8 (set from the locale when the terminal starts; the harness chooses).
extern bool utf8Screen;

// The mouse driver's software pointer as it is to be drawn.
struct Pointer {
  bool visible;
  int row, col;
  uint16_t screenMask, cursorMask;
};
Pointer pointer();
extern bool mouseAvailable;  // the terminal (or the harness) reports the mouse
void mouseApplyReport(const MouseReport& report);
// The harness: the pointer goes to a cell with the given buttons down (bit 0 left, bit 1 right).
void mouseSetState(int col, int row, unsigned buttons);
int mouseHideCount();
bool mouseButtonHeld();  // a button of the driver is down
void mouseClear();  // the driver as before its first reset

// The BIOS keyboard buffer.
bool keyBufferPut(uint16_t key);
bool keyBufferEmpty();
void keyBufferClear();

// The terminal.
bool terminalStart();
// The same on other descriptors (a pseudo-terminal in the benchmarks); later starts use them too.
bool terminalStartOn(int inFd, int outFd);
void terminalEnd();
void terminalFlush();
// Reads and decodes what the terminal sent, waiting up to timeoutMs for it (0 only looks, -1 waits
// for as long as it takes). True when a key, a mouse report or a resize arrived.
bool terminalPump(int timeoutMs);
// Drops the keys decoded but not yet in the key buffer (the rest of a paste); mouse reports are
// still applied.
void terminalDropTypedAhead();
void terminalBell();
uint64_t terminalBytesSent();  // every byte written to the terminal so far
uint64_t realMs();

// Headless mode's scripted terminal, virtual clock and beep counter. The headless harness (a
// library of its own, linked only by the tests and the benchmarks) installs them when it resets;
// the programs never run headless and hold none of it.
struct Headless {
  // Delivers the next scripted event to a waiting program; when the script is empty it ends the
  // wait its own way (the harness throws), so it never returns without having delivered.
  void (*deliver)();
  // A delay: only mouse events are delivered (a held button is released while the program pauses).
  void (*delay)(unsigned ms);
  // A poll that finds the buffer empty takes a key scripted to arrive while the program is busy.
  void (*busyPoll)();
  uint64_t (*nowMs)();
  void (*wallClock)(int* year, int* month, int* day, int* weekday, int* hour, int* minute,
                    int* second, int* hundredths);
  void (*countBeep)();
};
extern const Headless* headlessSide;

}  // namespace host
