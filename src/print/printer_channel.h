// The printer channel: every byte the print engine sends goes through prnPutChar, which honours
// the page-range silence, picks the route by the printer type and turns a failed write into the
// engine's error state.
#pragma once
#include <cstdint>

#include "platform/printer.h"
#include "settings/settings_record.h"

extern uint8_t prnLastChar;     // the last character handed to prnPutChar, even when silenced
extern uint8_t suppressOutput;  // set: prnPutChar sends nothing and keeps the error state
extern uint8_t prnError;        // prnErrorNone, prnErrorFailed or prnErrorDeclined
extern uint8_t prnNotReady;     // set with prnError = 1 by a failed write

enum : uint8_t {
  prnErrorNone = 0,
  prnErrorFailed = 1,    // the last write failed
  prnErrorDeclined = 5,  // the user declined to go on after an error
};

// The Parallel route saw a failed write.
void prnWriteFailed();

// The companion's channel: LPT1's status register is read before every byte; while its error
// bit reads clear the byte is not sent and prnStatusError says why (1 not ready, 2 out of paper).
extern uint8_t prnStatusTested;
extern uint8_t prnStatusError;
void prnPutCharTested(uint8_t ch);

// Sends one byte. Callers look at prnError after it.
inline void prnPutChar(uint8_t ch) {
  prnLastChar = ch;
  if (suppressOutput) return;
  if (prnStatusTested) {
    prnPutCharTested(ch);
    return;
  }
  prnError = prnErrorNone;
  prnNotReady = 0;
  if (settings.printerSerial == 1) {
    prnOutputCharFast(ch);  // the Serial route never reports a failure
    return;
  }
  if (prnHandleWriteByte(ch) != 0) prnWriteFailed();
}

// The block entry: a run of bytes, as prnPutChar would send them one by one. What the printer
// buffer has room for is copied into it at once; a full buffer is handed on by the next byte's
// prnPutChar. Returns how many bytes were taken: all of them, or up to and with the byte whose
// write failed. Callers look at prnError after it: the failed byte may be the run's last.
uint32_t prnPutBlock(const uint8_t* run, uint32_t count);
// A zero-terminated string through prnPutChar, box-translated when user box characters are on.
void prnPutString(const char* text);
// One byte straight to the printer-output service: no silence test, no error detection.
void prnPutRaw(uint8_t ch);
// Hands the buffered bytes to the printer now. The formatter calls it at every page end; every
// question to the user must be preceded by it, so that a failed write is seen first. A failure
// of the job sets prnError = 1 and prnNotReady on the Parallel route.
void prnFlushChannel();
// Ends the printer job (the CUPS job, the command, the file). On the Parallel route a job that
// did not end well returns false and sets prnError = 1 and prnNotReady; Serial always ends well.
// A printer that has stopped taking bytes is waited for as prnWaitWhileBehind does, until Esc
// gives it up (what waits is then dropped, and the job counts as ended). With `afterAbort` (the
// user has aborted, the untaken text is dropped and the codes that put the printer back follow)
// the wait also ends when the printer has taken nothing for kPrinterStillMs; the codes given up
// by Esc or by that time set prnCodesGivenUp, with the reason in prnFailureReason.
constexpr uint64_t kPrinterStillMs = 2000;
extern bool prnCodesGivenUp;
extern const char* prnCodesGivenUpWhy;  // "the printer took nothing for 2 s", "given up with Esc"
bool prnFinishJob(bool afterAbort = false);
// While the printer is behind (it has stopped taking bytes), waits for it with the keyboard and
// the screen kept going: an Esc is left in the key buffer and ends the wait (the caller's Esc
// poll takes it), any other key is thrown away, as the poll would. Returns at once otherwise.
void prnWaitWhileBehind();
// Page marks: the page whose bytes start at the printer's present offset. The formatter marks
// each page's start (a device is written to then, and a failure seen); after a failed write prnFailedPage names the page that holds the first byte
// that did not reach the printer (the page to resume at).
void prnResetPageMarks();
void prnMarkPage(uint16_t page);
uint16_t prnFailedPage();
// The channel as at program start: nothing silenced, no error, no status test, no page marks.
void prnResetChannel();
