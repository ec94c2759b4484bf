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

void sendEndCode() { sendCodeSlot(settings.codeEnd); }
