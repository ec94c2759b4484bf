#include "print/printer_channel.h"

#include <cstring>

#include "platform/text_charset.h"
#include "print/page_formatter.h"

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
    prnBufferFill = static_cast<uint16_t>(prnBufferFill + n);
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

bool prnFinishJob() {
  if (prnEndJob() == 0 || settings.printerSerial == 1) return true;  // Serial has no error result
  prnWriteFailed();
  return false;
}
