// The settings record: every setting of the program, 528 bytes, byte-packed, words low byte
// first; the same bytes are the settings data file.
#pragma once
#include <cstddef>
#include <cstdint>

// A 16-bit word stored low byte first whatever the host's byte order.
struct LeWord {
  uint8_t lo, hi;
  constexpr operator uint16_t() const { return static_cast<uint16_t>(lo | (hi << 8)); }
  constexpr LeWord& operator=(uint16_t v) {
    lo = static_cast<uint8_t>(v & 0xFF);
    hi = static_cast<uint8_t>(v >> 8);
    return *this;
  }
};
static_assert(sizeof(LeWord) == 2 && alignof(LeWord) == 1);

// A printer code slot: up to nine codes, ended by 0xFF; 0xFF first sends nothing.
constexpr int kCodeSlotBytes = 11;

struct SettingsRecord {
  uint8_t colorNormal;               // 0x000
  uint8_t colorNormalCopy;           // 0x001
  uint8_t colorHighlight;            // 0x002
  uint8_t colorMark;                 // 0x003
  uint8_t colorCursor;               // 0x004 (bit 7 = blink)
  uint8_t colorToday;                // 0x005
  uint8_t headerOff;                 // 0x006
  uint8_t printMode;                 // 0x007
  uint8_t reserved008;               // 0x008
  uint8_t fileSpec[68];              // 0x009
  uint8_t reserved04D[5];            // 0x04D
  uint8_t userBoxChars[12];          // 0x052
  uint8_t userBoxOn;                 // 0x05E
  uint8_t markAdvance;               // 0x05F
  uint8_t soundOff;                  // 0x060
  uint8_t codeInit[kCodeSlotBytes];      // 0x061
  uint8_t codeFormFeed[kCodeSlotBytes];  // 0x06C
  uint8_t codeSpecial[kCodeSlotBytes];   // 0x077
  uint8_t reservedSlot[kCodeSlotBytes];  // 0x082
  uint8_t codePica[kCodeSlotBytes];      // 0x08D
  uint8_t codeCompress[kCodeSlotBytes];  // 0x098
  uint8_t codeNlq[kCodeSlotBytes];       // 0x0A3
  uint8_t codeEnd[kCodeSlotBytes];       // 0x0AE
  LeWord reserved0B9;                // 0x0B9
  uint8_t picaOn;                    // 0x0BB
  uint8_t nlqOn;                     // 0x0BC
  uint8_t compressOn;                // 0x0BD
  uint8_t filterControls;            // 0x0BE
  uint8_t mouseSwap;                 // 0x0BF
  uint8_t lineNumbers;               // 0x0C0
  uint8_t scrollSpeed;               // 0x0C1
  uint8_t newCopyDate;               // 0x0C2
  uint8_t specialOn;                 // 0x0C3
  uint8_t printerSerial;             // 0x0C4
  LeWord lptIndex;                   // 0x0C5
  LeWord sortKeyLength;              // 0x0C7
  LeWord sortKeyOffset;              // 0x0C9
  LeWord sortKeyOffset2;             // 0x0CB
  uint8_t sortMode;                  // 0x0CD
  LeWord sortLabel;                  // 0x0CE
  LeWord pageLength;                 // 0x0D0
  LeWord skipLines;                  // 0x0D2
  LeWord linesPerPage;               // 0x0D4
  uint8_t reservedText[310];         // 0x0D6
  uint8_t titlePause;                // 0x20C
  uint8_t clearOnExit;               // 0x20D
  uint8_t reserved20E[2];            // 0x20E
};

static_assert(sizeof(SettingsRecord) == 528);
static_assert(offsetof(SettingsRecord, colorNormal) == 0x000);
static_assert(offsetof(SettingsRecord, colorNormalCopy) == 0x001);
static_assert(offsetof(SettingsRecord, colorHighlight) == 0x002);
static_assert(offsetof(SettingsRecord, colorMark) == 0x003);
static_assert(offsetof(SettingsRecord, colorCursor) == 0x004);
static_assert(offsetof(SettingsRecord, colorToday) == 0x005);
static_assert(offsetof(SettingsRecord, headerOff) == 0x006);
static_assert(offsetof(SettingsRecord, printMode) == 0x007);
static_assert(offsetof(SettingsRecord, fileSpec) == 0x009);
static_assert(offsetof(SettingsRecord, reserved04D) == 0x04D);
static_assert(offsetof(SettingsRecord, userBoxChars) == 0x052);
static_assert(offsetof(SettingsRecord, userBoxOn) == 0x05E);
static_assert(offsetof(SettingsRecord, markAdvance) == 0x05F);
static_assert(offsetof(SettingsRecord, soundOff) == 0x060);
static_assert(offsetof(SettingsRecord, codeInit) == 0x061);
static_assert(offsetof(SettingsRecord, codeFormFeed) == 0x06C);
static_assert(offsetof(SettingsRecord, codeSpecial) == 0x077);
static_assert(offsetof(SettingsRecord, reservedSlot) == 0x082);
static_assert(offsetof(SettingsRecord, codePica) == 0x08D);
static_assert(offsetof(SettingsRecord, codeCompress) == 0x098);
static_assert(offsetof(SettingsRecord, codeNlq) == 0x0A3);
static_assert(offsetof(SettingsRecord, codeEnd) == 0x0AE);
static_assert(offsetof(SettingsRecord, reserved0B9) == 0x0B9);
static_assert(offsetof(SettingsRecord, picaOn) == 0x0BB);
static_assert(offsetof(SettingsRecord, nlqOn) == 0x0BC);
static_assert(offsetof(SettingsRecord, compressOn) == 0x0BD);
static_assert(offsetof(SettingsRecord, filterControls) == 0x0BE);
static_assert(offsetof(SettingsRecord, mouseSwap) == 0x0BF);
static_assert(offsetof(SettingsRecord, lineNumbers) == 0x0C0);
static_assert(offsetof(SettingsRecord, scrollSpeed) == 0x0C1);
static_assert(offsetof(SettingsRecord, newCopyDate) == 0x0C2);
static_assert(offsetof(SettingsRecord, specialOn) == 0x0C3);
static_assert(offsetof(SettingsRecord, printerSerial) == 0x0C4);
static_assert(offsetof(SettingsRecord, lptIndex) == 0x0C5);
static_assert(offsetof(SettingsRecord, sortKeyLength) == 0x0C7);
static_assert(offsetof(SettingsRecord, sortKeyOffset) == 0x0C9);
static_assert(offsetof(SettingsRecord, sortKeyOffset2) == 0x0CB);
static_assert(offsetof(SettingsRecord, sortMode) == 0x0CD);
static_assert(offsetof(SettingsRecord, sortLabel) == 0x0CE);
static_assert(offsetof(SettingsRecord, pageLength) == 0x0D0);
static_assert(offsetof(SettingsRecord, skipLines) == 0x0D2);
static_assert(offsetof(SettingsRecord, linesPerPage) == 0x0D4);
static_assert(offsetof(SettingsRecord, reservedText) == 0x0D6);
static_assert(offsetof(SettingsRecord, titlePause) == 0x20C);
static_assert(offsetof(SettingsRecord, clearOnExit) == 0x20D);
static_assert(offsetof(SettingsRecord, reserved20E) == 0x20E);

// The one record of the program.
extern SettingsRecord settings;
// The built-in defaults.
extern const SettingsRecord builtInSettings;

// The user's box character for a byte from 0x7F up; lower bytes pass unchanged.
uint8_t translateBox(uint8_t b);
// The same with the twelve user characters given.
uint8_t translateBox(uint8_t b, const uint8_t* userChars);
// The record as at program start: the built-in settings.
void resetSettings();
