// Code slots and the set-up, form-feed and end codes.
#include <vector>

#include "print_fixture.h"

namespace {

using CodesTest = PrintTest;

// Fills the whole slot with the 0xFF end mark first, so that a list shorter than the slot ends
// right after its last code. The copy does not check the length: a list must fit in
// kCodeSlotBytes.
void fill(uint8_t* slot, const std::vector<int>& codes) {
  memset(slot, 0xFF, kCodeSlotBytes);
  int i = 0;
  for (int c : codes) slot[i++] = static_cast<uint8_t>(c);
}

TEST_F(CodesTest, SlotStopsAtItsEndMarkOrAfterNineCodes) {
  const struct {
    std::vector<int> slot;
    // Kept as std::string because a code of 0 is a byte to send: a plain "\0" literal would
    // compare as empty.
    std::string sent;
  } cases[] = {
      {{27, 64, 0xFF, 1, 2}, "\x1B@"},
      {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, "\x01\x02\x03\x04\x05\x06\x07\x08\x09"},
      {{1, 2, 3, 4, 5, 6, 7, 8, 9, 0xFF}, "\x01\x02\x03\x04\x05\x06\x07\x08\x09"},
      {{0xFF, 27, 64}, ""},
      {{0, 0xFF}, std::string(1, '\0')},
  };
  for (const auto& c : cases) {
    // The harness gathers printer bytes until a reset, so each case needs its own.
    fresh();
    uint8_t slot[kCodeSlotBytes];
    fill(slot, c.slot);
    sendCodeSlot(slot);
    EXPECT_EQ(harnessPrinterBytes(), c.sent);
  }
}

TEST_F(CodesTest, SetupSendsInitThenTheSwitchedOnQualities) {
  fill(settings.codeInit, {27, 64});
  fill(settings.codeCompress, {15});
  fill(settings.codePica, {18});
  fill(settings.codeNlq, {27, 120, 1});
  fill(settings.codeSpecial, {27, 48});
  settings.picaOn = 0;
  settings.compressOn = 1;
  sendSetupCodes();
  // Pica is off, and the NLQ and special slots are filled but not switched on, so only init and
  // compress go out.
  EXPECT_EQ(harnessPrinterBytes(), "\x1B@\x0F");
  fresh();
  fill(settings.codeInit, {27, 64});
  fill(settings.codePica, {18});
  fill(settings.codeNlq, {27, 120, 1});
  fill(settings.codeSpecial, {27, 48});
  settings.nlqOn = 1;
  settings.specialOn = 1;
  sendSetupCodes();
  // The order is init, pica (on after fresh()), NLQ, special. The last code, 48, is the character
  // '0'; it is joined on separately because "\x1B0" would be read as one longer hex escape.
  EXPECT_EQ(harnessPrinterBytes(), std::string("\x1B@\x12\x1Bx\x01\x1B") + "0");
}

TEST_F(CodesTest, SetupCodesReachThePrinterWhileSilencedButFormFeedsDoNot) {
  fill(settings.codeInit, {27, 64});
  // Pica is on by default and would add its own code to the expected bytes.
  settings.picaOn = 0;
  suppressOutput = 1;
  sendSetupCodes();
  // Set-up must leave the silence as it found it, or the form feed on the next line would get
  // through.
  EXPECT_EQ(suppressOutput, 1);
  sendFormFeedCode();
  EXPECT_EQ(harnessPrinterBytes(), "\x1B@");
  suppressOutput = 0;
  sendFormFeedCode();
  EXPECT_EQ(harnessPrinterBytes(), "\x1B@\f");
}

TEST_F(CodesTest, EndCodeReachesThePrinterWhileSilenced) {
  fill(settings.codeEnd, {27, 64});
  suppressOutput = 1;
  sendEndCode();
  EXPECT_EQ(suppressOutput, 1);
  EXPECT_EQ(harnessPrinterBytes(), "\x1B@");
}

TEST_F(CodesTest, EndCodeAndCodesAreNotBoxTranslated) {
  settings.userBoxOn = 1;
  fill(settings.codeEnd, {0xC4, 0x82});
  sendEndCode();
  EXPECT_EQ(harnessPrinterBytes(), "\xC4\x82");
}

TEST_F(CodesTest, DeselectedFormFeedStillCountsThePageEnd) {
  settings.headerOff = 1;
  settings.pageLength = 4;
  settings.skipLines = 1;
  fill(settings.codeFormFeed, {0xFF});
  EXPECT_EQ(printFile(lines(1, 5)), lines(1, 5));
  EXPECT_EQ(printState.pageNumber, 2);
}

}  // namespace
