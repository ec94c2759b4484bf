/*
 * Checks line input from keystroke to number. editLine() turns queued keys into text in a
 * LineBuffer, echoing it on the screen, and parseNumber() turns such a buffer into a 16-bit value.
 * Both rely on one layout: the characters, then 0x0D and 0x00, with count giving the length or
 * 0xFF after Esc. The beep count and the virtual clock show which paths make a sound and how long
 * a pause lasts.
 */
#include <cstring>

#include "console_fixture.h"

using LineEntry = ConsoleTest;

namespace {
// The 0xAA fill makes sure that an end byte found later was written by editLine() and was not
// there by chance.
LineBuffer field(uint8_t maxLength) {
  LineBuffer b;
  std::memset(&b, 0xAA, sizeof b);
  b.maxLength = maxLength;
  return b;
}
// Builds what editLine() leaves after Enter, so parseNumber() can be tested without keys. The text
// must leave room for the two end bytes.
LineBuffer entered(const char* s) {
  LineBuffer b = field(65);
  const size_t n = std::strlen(s);
  std::memcpy(b.text, s, n);
  b.text[n] = 0x0D;
  b.text[n + 1] = 0;
  b.count = static_cast<uint8_t>(n);
  return b;
}
}  // namespace

TEST_F(LineEntry, FullFieldIgnoresSilentlyAndBackspaceBlanksTheCell) {
  moveTo(11, 1);
  setCursor();
  harnessText("1234");
  harnessKey(keyBackspace);
  harnessKey(keyEnter);
  LineBuffer b = field(3);
  editLine(b);
  EXPECT_EQ(b.count, 2);
  // Three characters fit, '4' is dropped and Backspace removes '3'. Comparing four bytes takes in
  // the terminating zero after the 0x0D.
  EXPECT_EQ(std::memcmp(b.text, "12\r", 4), 0);
  EXPECT_EQ(text(11, 1, 4), "12  ");
  EXPECT_EQ(harnessBeeps(), 0);
  EXPECT_EQ(console.cursorCol, 3);
  EXPECT_EQ(harnessCursorCol(), 3);
}

TEST_F(LineEntry, ControlKeysAndFunctionKeysAreIgnoredAndHighCharactersAccepted) {
  moveTo(5, 10);
  harnessKey(keyTab);
  // Only the low byte decides: 0x02 is refused although the scan code belongs to a letter key.
  harnessKey(0x3002);  // Ctrl-B
  harnessKey(0x1F13);  // Ctrl-S
  harnessKey(keyEnd);
  harnessKey(keyF1);
  harnessKey(0x00E1);  // a character from the upper half of the code page
  harnessKey(0x001A);  // 0x1A is taken like a letter
  harnessText("a");
  harnessKey(keyEnter);
  LineBuffer b = field(20);
  editLine(b);
  EXPECT_EQ(b.count, 3);
  EXPECT_EQ(b.text[0], 0xE1);
  EXPECT_EQ(b.text[1], 0x1A);
  EXPECT_EQ(b.text[2], 'a');
  EXPECT_EQ(b.text[3], 0x0D);
  EXPECT_EQ(b.text[4], 0x00);
  EXPECT_EQ(ch(5, 10), 0xE1);
}

TEST_F(LineEntry, EnterOnAnEmptyFieldGivesCountZero) {
  harnessKey(keyEnter);
  LineBuffer b = field(65);
  editLine(b);
  EXPECT_EQ(b.count, 0);
  EXPECT_EQ(b.text[0], 0x0D);
  EXPECT_EQ(b.text[1], 0x00);
}

TEST_F(LineEntry, EscCancelsWithFF) {
  harnessText("ab");
  harnessKey(keyEsc);
  LineBuffer b = field(65);
  editLine(b);
  EXPECT_EQ(b.count, 0xFF);
  // The typed text is still ended properly on Esc, so count is the one sign of the cancel.
  EXPECT_EQ(b.text[2], 0x0D);
}

TEST_F(LineEntry, LeftArrowDeletesAndTheCursorWrapsAcrossRows) {
  // 'A' lands in the last column and 'B' in column 0 of row 4, so both deletions have to step back
  // across the row edge.
  moveTo(3, 79);
  setCursor();
  harnessText("AB");
  harnessKey(keyLeft);
  harnessKey(keyBackspace);
  harnessKey(keyBackspace);  // nothing left to delete
  harnessText("C");
  harnessKey(keyEnter);
  LineBuffer b = field(10);
  editLine(b);
  EXPECT_EQ(b.count, 1);
  EXPECT_EQ(b.text[0], 'C');
  EXPECT_EQ(ch(3, 79), 'C');
  EXPECT_EQ(ch(4, 0), ' ');
  EXPECT_EQ(console.cursorRow, 4);
  EXPECT_EQ(console.cursorCol, 0);
}

TEST_F(LineEntry, LongestFieldKeepsRoomForTheEndBytes) {
  for (int i = 0; i < 70; ++i) harnessText("x");
  harnessKey(keyEnter);
  LineBuffer b = field(200);
  moveTo(6, 0);
  editLine(b);
  // A maxLength of 200 is cut to 66 characters, which puts the end bytes at 66 and 67.
  EXPECT_EQ(b.count, 66);
  EXPECT_EQ(b.text[66], 0x0D);
  EXPECT_EQ(b.text[67], 0x00);
}

TEST_F(LineEntry, ParseNumberTable) {
  // 65535 is the largest value that fits. 65536 and 99999 have five digits too, so a check on
  // length alone would let them wrap, 99999 to 34463.
  struct { const char* in; bool ok; uint16_t value; } cases[] = {
      {"12", true, 12},        {"0", true, 0},         {"007", true, 7},
      {"65535", true, 65535},  {"1A", false, 0},       {"", false, 0},
      {"65536", false, 0},     {"99999", false, 0},    {"123456", false, 0},
      {" 1", false, 0},        {"-1", false, 0},
  };
  int beeps = 0;
  for (auto c : cases) {
    // A value no case expects, so a write on the failing path shows up.
    uint16_t v = 4321;
    const bool ok = parseNumber(entered(c.in), &v);
    EXPECT_EQ(ok, c.ok) << '"' << c.in << '"';
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.in;
    } else {
      EXPECT_EQ(v, 4321) << "a failure leaves the value alone: " << c.in;
      ++beeps;
    }
    EXPECT_EQ(harnessBeeps(), beeps) << c.in;
  }
}

TEST_F(LineEntry, ParseNumberOfACancelledFieldFails) {
  LineBuffer b = entered("12");
  // The text still reads "12", so the failure can come only from count.
  b.count = 0xFF;
  uint16_t v = 0;
  EXPECT_FALSE(parseNumber(b, &v));
}

TEST_F(LineEntry, BeepIsSilentWithSoundOff) {
  settings.soundOff = 1;
  beep();
  EXPECT_EQ(harnessBeeps(), 0);
  settings.soundOff = 0;
  beep();
  EXPECT_EQ(harnessBeeps(), 1);
}

TEST_F(LineEntry, PauseUnitsAreThirtyMilliseconds) {
  const uint64_t start = harnessVirtualMs();
  pause(15);
  EXPECT_EQ(harnessVirtualMs() - start, 450u);
}
