// The printer's own control codes: the code slots of the settings record and when they go out.
#pragma once
#include <cstdint>

// Up to nine bytes of the slot through prnPutChar, stopping before the first 0xFF. No box
// translation.
void sendCodeSlot(const uint8_t* slot);
// On a plain-text queue (prnTakesText) no slot is sent but the FormFeed slot, as a form feed.
// Initialize, then Compress, Pica, NLQ and Special where switched on; never silenced.
void sendSetupCodes();
// The FormFeed slot, silenced like any text byte.
void sendFormFeedCode();
// The End slot; never silenced.
void sendEndCode();
