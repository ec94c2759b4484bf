/*
 * Types scripted keys into editLine and examines the buffer, the cells and the cursor it leaves,
 * then tries parseNumber, beep and pause. The keys, Enter or Esc included, must be queued before
 * editLine is called, which takes them from the script until the field ends. The result lies in
 * the LineBuffer: the text closed by 0x0D and 0, and a count that leaves out both end bytes or is
 * lineCancelled. parseNumber reads such a buffer, so its tests build one directly instead of
 * typing it.
 */
#include <cstring>

#include "console_fixture.h"

using LineEntry = ConsoleTest;

namespace {
LineBuffer field(uint16_t maxLength) {
  static LineBuffer b;
  // The 0xAA filling makes an end byte that editLine failed to write stand out, where zeroes could
  // hide it.
  std::memset(&b, 0xAA, sizeof b);
  b.maxLength = maxLength;
  b.width = 0;  // a field that never scrolls and ignores what does not fit, as the number fields
  b.wholeOrNothing = false;
  return b;
}
// Builds the buffer a finished entry leaves. The length is not tested, so s must leave room in
// text for the two end bytes.
LineBuffer entered(const char* s) {
  LineBuffer b = field(65);
  const size_t n = std::strlen(s);
  std::memcpy(b.text, s, n);
  b.text[n] = 0x0D;
  b.text[n + 1] = 0;
  b.count = static_cast<uint16_t>(n);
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
  // Four bytes are compared, so the literal's own closing 0 stands for the second end byte. The 4
  // found the field of three full, and the backspace then removed the 3, not the 4.
  EXPECT_EQ(std::memcmp(b.text, "12\r", 4), 0);
  EXPECT_EQ(text(11, 1, 4), "12  ");
  EXPECT_EQ(harnessBeeps(), 0);
  EXPECT_EQ(console.cursorCol, 3);
  EXPECT_EQ(harnessCursorCol(), 3);
}

TEST_F(LineEntry, ControlKeysAndFunctionKeysAreIgnoredAndHighCharactersAccepted) {
  moveTo(5, 10);
  harnessKey(keyTab);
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
  // Of the control characters only 0x1A gets in, along with 0xE1 and 'a'; Tab, Ctrl-B, Ctrl-S, End
  // and F1 leave neither a character nor a cell behind.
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
  EXPECT_EQ(b.count, lineCancelled);
  // The typed text is still there and closed after "ab", so a caller can recognise a cancelled
  // field only by its count.
  EXPECT_EQ(b.text[2], 0x0D);
}

TEST_F(LineEntry, LeftArrowDeletesAndTheCursorWrapsAcrossRows) {
  moveTo(3, 79);
  setCursor();
  // A falls on the last column of row 3 and B on column 0 of row 4. Deleting both takes the cursor
  // back over the row's end, so C lands where A was.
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
  for (int i = 0; i < kPathFieldMost + 5; ++i) harnessText("x");
  harnessKey(keyEnter);
  // The limit asked for is far above what text can hold, so editLine has to stop at kPathFieldMost
  // by itself to keep two bytes for 0x0D and 0.
  LineBuffer b = field(0xFFFF);
  b.width = 40;
  moveTo(6, 0);
  editLine(b);
  EXPECT_EQ(b.count, kPathFieldMost);
  EXPECT_EQ(b.text[kPathFieldMost], 0x0D);
  EXPECT_EQ(b.text[kPathFieldMost + 1], 0x00);
}

TEST_F(LineEntry, ParseNumberTable) {
  struct { const char* in; bool ok; uint16_t value; } cases[] = {
      {"12", true, 12},        {"0", true, 0},         {"007", true, 7},
      {"65535", true, 65535},  {"1A", false, 0},       {"", false, 0},
      {"65536", false, 0},     {"99999", false, 0},    {"123456", false, 0},
      {" 1", false, 0},        {"-1", false, 0},
  };
  int beeps = 0;
  for (auto c : cases) {
    // A value that no case expects, so that a failure which wrote to v would show. 65536 must be
    // refused, not wrapped to 0, and a leading blank or sign is no digit.
    uint16_t v = 4321;
    const bool ok = parseNumber(entered(c.in), &v);
    EXPECT_EQ(ok, c.ok) << '"' << c.in << '"';
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.in;
    } else {
      EXPECT_EQ(v, 4321) << "a failure leaves the value alone: " << c.in;
      // Each refusal beeps once and a success is silent, so the running total must match after
      // every case.
      ++beeps;
    }
    EXPECT_EQ(harnessBeeps(), beeps) << c.in;
  }
}

TEST_F(LineEntry, ParseNumberOfACancelledFieldFails) {
  LineBuffer b = entered("12");
  // The digits are left in place on purpose: the count alone must make it fail.
  b.count = lineCancelled;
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

namespace {
std::string cells(int row, int col, int length) { return harnessRowText(row).substr(col, length); }
}  // namespace

TEST_F(LineEntry, AFieldWithAWidthScrollsSoThatTheCursorStaysInSight) {
  moveTo(7, 5);
  setCursor();
  harnessText("ABCDEFGHIJKL");
  harnessKey(keyEnter);
  LineBuffer b = field(100);
  b.width = 10;
  editLine(b);
  EXPECT_EQ(b.count, 12);
  EXPECT_EQ(std::memcmp(b.text, "ABCDEFGHIJKL\r", 14), 0);
  // Twelve letters do not fit ten cells: the mark takes column 5, the last eight letters columns
  // 6-13, and the cursor column 14. The literal is split after \x11 because the E that follows is
  // a hex digit and would be read as part of the escape.
  EXPECT_EQ(cells(7, 4, 12), " \x11" "EFGHIJKL  ") << "the end in sight, the cursor after it";
  EXPECT_EQ(harnessCursorCol(), 14);

  // Backspace brings the start back once the text fits again.
  struct Step {
    int backspaces;
    const char* shown;  // columns 5-14
    int cursorCol;
  };
  // Eleven letters still scroll. Nine fit with one cell left for the cursor, so the mark goes and
  // A is back; with eight the cursor moves left to column 13.
  const Step steps[] = {{1, "\x11" "DEFGHIJK ", 14}, {2, "ABCDEFGHI ", 14}, {1, "ABCDEFGH  ", 13}};
  moveTo(7, 5);
  setCursor();
  harnessText("ABCDEFGHIJKL");
  for (const Step& s : steps) {
    for (int i = 0; i < s.backspaces; ++i) harnessKey(keyBackspace);
    // The lambda is queued among the keys and runs inside editLine, once the backspaces before it
    // are done. It holds a copy of s, as this loop is over by then.
    harnessRun([s] {
      EXPECT_EQ(cells(7, 5, 10), s.shown);
      EXPECT_EQ(harnessCursorCol(), s.cursorCol) << s.shown;
    });
  }
  harnessKey(keyEnter);
  LineBuffer c = field(100);
  c.width = 10;
  editLine(c);
  EXPECT_EQ(c.count, 8);
}

TEST_F(LineEntry, AShortNameInAPathFieldIsDrawnAsInAPlainOne) {
  std::string plain[3], path[3];
  for (int pass = 0; pass < 2; ++pass) {
    harnessReset();
    moveTo(16, 11);
    setCursor();
    const std::string typed = "C:\\TEMP\\" + std::string(65 - 8, 'N');  // the longest the PC took
    harnessText(typed.c_str());
    harnessKey(keyBackspace);
    harnessKey(keyEnter);
    LineBuffer b = field(65);
    // The first pass leaves the width at 0 and the second makes a path field of 66 cells, enough
    // for 65 characters and the cursor, so nothing scrolls and both passes must draw alike.
    if (pass == 1) setPathField(b, 66);
    editLine(b);
    for (int r = 0; r < 3; ++r) (pass == 0 ? plain : path)[r] = harnessRowText(15 + r);
    EXPECT_EQ(harnessCursorCol(), 11 + 64) << "after the 64 characters left";
  }
  for (int r = 0; r < 3; ++r) EXPECT_EQ(path[r], plain[r]) << "row " << 15 + r;
}

TEST_F(LineEntry, ANameTooLongForAWholeOrNothingFieldIsRefusedWithAMessage) {
  moveTo(11, 1);
  setCursor();
  harnessText("ABCDEFG");
  harnessKey(keyEnter);
  // Placed between Enter and the 'x' so that it runs while the message is on the screen; after the
  // 'x' the box would be closed.
  harnessRun([] { EXPECT_NE(harnessRowText(11).find("Too long: at most 4095 characters"), std::string::npos); });
  harnessKey('x');  // the message waits for a key
  LineBuffer b = field(5);
  b.wholeOrNothing = true;
  b.width = 70;
  editLine(b);
  EXPECT_EQ(b.count, lineCancelled) << "refused, never cut to ABCDE";
  EXPECT_EQ(harnessBeeps(), 1);
  EXPECT_EQ(harnessPendingInput(), 0u);
  EXPECT_EQ(cells(10, 0, 3), "   ") << "the message's window is closed again";
}
