#include "print/control_codes.h"

#include "print/printer_channel.h"
#include "settings/settings_record.h"

namespace {
constexpr int kCodesPerSlot = 9;
constexpr uint8_t kSlotEnd = 0xFF;
}  // namespace

void sendCodeSlot(const uint8_t* slot) {
  for (int i = 0; i < kCodesPerSlot && slot[i] != kSlotEnd; ++i) prnPutChar(slot[i]);
}

void sendSetupCodes() {
  const uint8_t saved = suppressOutput;
  suppressOutput = 0;
  sendCodeSlot(settings.codeInit);
  if (settings.compressOn) sendCodeSlot(settings.codeCompress);
  if (settings.picaOn) sendCodeSlot(settings.codePica);
  if (settings.nlqOn) sendCodeSlot(settings.codeNlq);
  if (settings.specialOn) sendCodeSlot(settings.codeSpecial);
  suppressOutput = saved;
}

void sendFormFeedCode() { sendCodeSlot(settings.codeFormFeed); }

// Like the set-up codes it closes, the End string reaches the printer even while the pages are
// silenced (a range whose start page the file never reaches, a range job cancelled before it
// printed), so that the printer is never left in the job's print mode.
void sendEndCode() {
  const uint8_t saved = suppressOutput;
  suppressOutput = 0;
  sendCodeSlot(settings.codeEnd);
  suppressOutput = saved;
}
