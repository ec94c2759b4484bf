#include "settings/settings_record.h"

#include <cstring>

namespace {
constexpr SettingsRecord makeDefaults() {
  SettingsRecord r{};
  r.colorNormal = 0x07;
  r.colorNormalCopy = 0x07;
  r.colorHighlight = 0x31;
  r.colorMark = 0x1F;
  r.colorCursor = 0x6E;
  r.colorToday = 0x09;
  r.headerOff = 0;
  r.printMode = 1;
  r.fileSpec[0] = '*';
  r.fileSpec[1] = '.';
  r.fileSpec[2] = '*';
  r.reserved04D[0] = 0x07;
  const char box[] = "+++++|-++++#";
  for (int i = 0; i < 12; ++i) r.userBoxChars[i] = static_cast<uint8_t>(box[i]);
  uint8_t* slots[] = {r.codeInit, r.codeFormFeed, r.codeSpecial, r.reservedSlot,
                      r.codePica, r.codeCompress, r.codeNlq,     r.codeEnd};
  for (uint8_t* slot : slots)
    for (int i = 0; i < kCodeSlotBytes; ++i) slot[i] = 0xFF;
  r.codeFormFeed[0] = 0x0C;
  r.reserved0B9 = 66;
  r.picaOn = 1;
  r.filterControls = 1;
  r.scrollSpeed = 75;
  r.sortKeyLength = 8;
  r.pageLength = 66;
  r.skipLines = 6;
  r.linesPerPage = 60;
  r.titlePause = 1;
  return r;
}
}  // namespace

const SettingsRecord builtInSettings = makeDefaults();
SettingsRecord settings = makeDefaults();
