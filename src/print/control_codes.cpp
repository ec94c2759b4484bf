#include "print/control_codes.h"

#include "platform/text_charset.h"
#include "print/printer_channel.h"
#include "settings/settings_record.h"

namespace {
constexpr int kCodesPerSlot = 9;
constexpr uint8_t kSlotEnd = 0xFF;
}  // namespace

void sendCodeSlot(const uint8_t* slot) {
  // The code bytes go out as they are, also in the middle of a UTF-8 file's text.
  const uint8_t charset = prnStreamCharset();
  bool high = false;
  for (int i = 0; i < kCodesPerSlot && slot[i] != kSlotEnd; ++i) high = high || slot[i] >= 0x80;
  if (high) prnSetStreamCharset(charsetCp437);
  // A printer drawn as pages takes the slot's bytes as codes: it interprets them, and draws none.
  prnCodesFollow(true);
  for (int i = 0; i < kCodesPerSlot && slot[i] != kSlotEnd; ++i) prnPutChar(slot[i]);
  prnCodesFollow(false);
  if (high) prnSetStreamCharset(charset);
}

namespace {
// A plain-text queue takes no printer codes: they would print as junk. Its page break is the
// form feed.
void sendCodeSlotUnlessText(const uint8_t* slot) {
  if (!prnTakesText()) sendCodeSlot(slot);
}

void setPageForm() { prnSetPageForm(pageFormOfSettings()); }
}  // namespace

PrnPageForm pageFormOfSettings() {
  PrnPageForm form;
  form.lines = settings.pageLength != 0 ? settings.pageLength : 66;
  form.columns = settings.lineNumbers ? 86 : 80;
  form.compress = settings.compressOn != 0;
  form.nlq = settings.nlqOn != 0;
  return form;
}

void sendSetupCodes() {
  const uint8_t saved = suppressOutput;
  suppressOutput = 0;
  setPageForm();
  sendCodeSlotUnlessText(settings.codeInit);
  if (settings.compressOn) sendCodeSlotUnlessText(settings.codeCompress);
  if (settings.picaOn) sendCodeSlotUnlessText(settings.codePica);
  if (settings.nlqOn) sendCodeSlotUnlessText(settings.codeNlq);
  if (settings.specialOn) sendCodeSlotUnlessText(settings.codeSpecial);
  // The switches decide the face, whatever the codes said.
  setPageForm();
  suppressOutput = saved;
}

void sendFormFeedCode() {
  if (!prnTakesText()) {
    sendCodeSlot(settings.codeFormFeed);
  } else if (settings.codeFormFeed[0] != kSlotEnd) {
    prnPutChar(0x0C);
  }
}

void countFormFeedCode(PrnSheetCount& sheets) {
  if (!prnTakesText()) {
    int n = 0;
    while (n < kCodesPerSlot && settings.codeFormFeed[n] != kSlotEnd) ++n;
    sheets.write(settings.codeFormFeed, static_cast<size_t>(n), false, true);
  } else if (settings.codeFormFeed[0] != kSlotEnd) {
    const uint8_t feed = 0x0C;
    sheets.write(&feed, 1, false, false);
  }
}

// Like the set-up codes it closes, the End string reaches the printer even while the pages are
// silenced (a range whose start page the file never reaches, a range job cancelled before it
// printed), so that the printer is never left in the job's print mode.
void sendEndCode() {
  const uint8_t saved = suppressOutput;
  suppressOutput = 0;
  sendCodeSlotUnlessText(settings.codeEnd);
  suppressOutput = saved;
}
