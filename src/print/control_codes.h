// The printer's own control codes: the code slots of the settings record and when they go out.
#pragma once
#include <cstdint>

#include "platform/printer.h"

// Up to nine bytes of the slot through prnPutChar, stopping before the first 0xFF. No box
// translation.
void sendCodeSlot(const uint8_t* slot);
// On a plain-text queue (prnTakesText) no slot is sent but the FormFeed slot, as a form feed.
// Initialize, then Compress, Pica, NLQ and Special where switched on; never silenced.
void sendSetupCodes();
// The FormFeed slot, silenced like any text byte.
void sendFormFeedCode();
// The FormFeed slot as sendFormFeedCode sends it, into the preview's count of sheets.
void countFormFeedCode(PrnSheetCount& sheets);
// The page form and face of the settings, for a printer drawn as pages: the page length at 6
// lines an inch, 80 columns (86 with line numbers) at 10 characters an inch, Compress and NLQ.
PrnPageForm pageFormOfSettings();
// The End slot; never silenced.
void sendEndCode();
