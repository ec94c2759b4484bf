/*
 * Holds the live settings and the built-in defaults, and maps line-drawing bytes to the user's
 * replacement characters. One function builds both records, so a reset is a plain copy of one over
 * the other. The mapping uses a table built at compile time that turns a byte into an index of the
 * twelve user characters.
 */
#include "settings/settings_record.h"

#include <array>
#include <cstring>

namespace {
constexpr SettingsRecord makeDefaults() {
  // Zeroes the whole record, so fields not set below default to 0 and fileSpec ends after its
  // three characters.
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
  // Must follow the fill: the 0xFF left in the next byte ends the slot.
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

namespace {

constexpr uint8_t kPassBox = 0xFF;

// For every byte, the index of its user box character, or kPassBox.
constexpr std::array<uint8_t, 256> makeBoxSlots() {
  std::array<uint8_t, 256> t{};
  // Bytes from 0x7F up that no group names fall to slot 11.
  for (int i = 0; i < 256; ++i) t[i] = i < 0x7F ? kPassBox : 11;
  const uint8_t groups[11][4] = {
      {0xDA, 0xD5, 0xC9, 0xD6}, {0xBF, 0xB8, 0xBB, 0xB7}, {0xC0, 0xD4, 0xC8, 0xD3},
      {0xD9, 0xBE, 0xBC, 0xBD}, {0xC5, 0xD8, 0xCE, 0xD7}, {0xB3, 0xBA, 0xB3, 0xBA},
      {0xC4, 0xCD, 0xC4, 0xCD}, {0xC3, 0xC6, 0xCC, 0xC7}, {0xB4, 0xB5, 0xB9, 0xB6},
      {0xC2, 0xD1, 0xCB, 0xD2}, {0xC1, 0xCF, 0xCA, 0xD0}};
  for (int slot = 0; slot < 11; ++slot)
    for (int k = 0; k < 4; ++k) t[groups[slot][k]] = static_cast<uint8_t>(slot);
  return t;
}
constexpr std::array<uint8_t, 256> kBoxSlots = makeBoxSlots();

}  // namespace

uint8_t translateBox(uint8_t b) { return translateBox(b, settings.userBoxChars); }

uint8_t translateBox(uint8_t b, const uint8_t* userChars) {
  // Keeps kPassBox from being used as an index. From 0x7F up, 0xCD for example gives slot 6, by
  // default '-'.
  if (b < 0x7F) return b;
  return userChars[kBoxSlots[b]];
}

void resetSettings() { settings = builtInSettings; }
