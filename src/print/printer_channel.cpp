#include "print/printer_channel.h"

#include <cstring>

#include "console/input.h"
#include "platform/text_charset.h"

uint8_t prnLastChar = 0;
uint8_t suppressOutput = 0;
uint8_t prnError = prnErrorNone;
uint8_t prnNotReady = 0;

uint8_t prnStatusTested = 0;
uint8_t prnStatusError = 0;

void prnPutCharTested(uint8_t ch) {
  const uint8_t status = lptStatus(0);
  if ((status & 0x08) == 0) {
    prnStatusError = (status & 0x20) ? 2 : 1;
    return;
  }
  prnOutputCharFast(ch);
}

void prnWriteFailed() {
  prnNotReady = 1;
  prnError = prnErrorFailed;
}

uint32_t prnPutBlock(const uint8_t* run, uint32_t count) {
  if (count == 0) return 0;
  if (suppressOutput || prnStatusTested) {
    for (uint32_t i = 0; i < count; ++i) prnPutChar(run[i]);  // the tested route has no prnError
    return count;
  }
  uint32_t i = 0;
  for (;;) {
    const uint32_t room = prnBufferLimit > prnBufferFill ? prnBufferLimit - prnBufferFill : 0;
    const uint32_t n = room < count - i ? room : count - i;
    memcpy(prnBufferBytes + prnBufferFill, run + i, n);
    prnBufferFill += n;
    i += n;
    if (i == count) break;
    prnPutChar(run[i++]);  // a full buffer: written out, or a job opened, by the route
    if (prnError != 0) return i;
    if (i == count) return count;
  }
  prnLastChar = run[count - 1];
  prnError = prnErrorNone;
  prnNotReady = 0;
  return count;
}

void prnPutString(const char* text) {
  prnSetStreamCharset(charsetCp437);  // the header's box and text
  const bool translate = settings.userBoxOn != 0;
  for (const uint8_t* p = reinterpret_cast<const uint8_t*>(text); *p != 0; ++p)
    prnPutChar(translate ? translateBox(*p) : *p);
}

void prnPutRaw(uint8_t ch) { prnOutputCharFast(ch); }

void prnFlushChannel() {
  if (prnFlush() != 0 && settings.printerSerial != 1) prnWriteFailed();
}

namespace {

constexpr uint8_t kEscKey = 0x1B;
constexpr int kPrinterWaitMs = 20;
constexpr char kPrinterStillReason[] = "the printer took nothing for 2 s";

// The page of each mark, and the printer offset where its bytes start; a ring of the newest.
struct PageMark {
  uint64_t at;
  uint16_t page;
};
constexpr uint32_t kPageMarks = 1024;
PageMark pageMarks[kPageMarks];
uint32_t pageMarkCount = 0;

// A key waiting in the buffer: true for Esc (left there), any other is thrown away.
bool escWaiting() {
  uint16_t key = 0;
  while (peekKey(&key)) {
    if (keyChar(key) == kEscKey) return true;
    readKey();
  }
  return false;
}

}  // namespace

void prnWaitWhileBehind() {
  while (prnBehind()) {
    if (escWaiting()) return;
    prnWaitPrinter(kPrinterWaitMs);
  }
}

bool prnCodesGivenUp = false;
const char* prnCodesGivenUpWhy = "";

bool prnFinishJob(bool afterAbort) {
  prnCodesGivenUp = false;
  // A job whose print server an Esc gave up takes nothing more; after an abort one that has failed
  // is dropped quietly.
  bool abandon = prnGivenUp() || (afterAbort && prnFlush() != 0);
  const char* why = nullptr;
  while (!abandon && prnPending()) {
    if (escWaiting()) {
      abandon = true;
      if (afterAbort) why = "given up with Esc";
      break;
    }
    if (afterAbort && prnIdleMs() >= kPrinterStillMs) {
      abandon = true;
      why = kPrinterStillReason;
      break;
    }
    prnWaitPrinter(kPrinterWaitMs);
  }
  if (abandon) {
    // Given up: the rest is dropped without an error of its own. The Esc that gave up is answered
    // here, not by the next screen.
    flushKeys();
    if (why != nullptr) {
      prnGiveUpJob(why);
      prnCodesGivenUp = true;
      prnCodesGivenUpWhy = why;
    } else {
      prnAbandonJob();
    }
    return true;
  }
  if (prnEndJob() == 0 || settings.printerSerial == 1) return true;  // Serial has no error result
  prnWriteFailed();
  return false;
}

void prnResetPageMarks() { pageMarkCount = 0; }

void prnMarkPage(uint16_t page) {
  pageMarks[pageMarkCount++ % kPageMarks] = {prnBytesHanded(), page};
  if (prnPageEnd() != 0 && settings.printerSerial != 1) prnWriteFailed();
}

uint16_t prnFailedPage() {
  const uint64_t lost = prnBytesTaken();
  const uint32_t kept = pageMarkCount < kPageMarks ? pageMarkCount : kPageMarks;
  for (uint32_t k = 0; k < kept; ++k) {
    const PageMark& m = pageMarks[(pageMarkCount - 1 - k) % kPageMarks];
    if (m.at <= lost) return m.page;
  }
  // Before every mark: the file's first page, or the oldest page still known.
  return pageMarkCount <= kPageMarks ? 1 : pageMarks[pageMarkCount % kPageMarks].page;
}

void prnResetChannel() {
  prnLastChar = 0;
  suppressOutput = 0;
  prnError = prnErrorNone;
  prnNotReady = 0;
  prnStatusTested = 0;
  prnStatusError = 0;
  prnResetPageMarks();
}
