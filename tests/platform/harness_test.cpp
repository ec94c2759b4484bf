// The headless platform: scripted input, the BIOS keyboard buffer, the mouse driver, the video
// services and the virtual clock.
#include "platform/harness.h"

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/host.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/platform.h"
#include "platform/video.h"

namespace {

// Every test starts from a fresh reset followed by a headless start, so scripts, clock, mouse and
// screen changes made by one test do not reach the next.
class Harness : public ::testing::Test {
 protected:
  void SetUp() override {
    harnessReset();
    ASSERT_TRUE(platformStart(PlatformMode::headless));
  }
  // Writes the cell straight into the screen, so a test can place contents without moving the
  // cursor or going through the BIOS services under test.
  static void put(int row, int col, uint8_t ch, uint8_t attr) {
    screenCell(row, col) = cp437Cell(ch, attr);
  }
  static void resetMouse() {
    uint16_t buttons = 0;
    // 0xFFFF is the driver's answer for "installed"; the button count comes back through the
    // pointer.
    ASSERT_EQ(mouseDriverReset(&buttons), 0xFFFF);
    EXPECT_EQ(buttons, 2);
  }
};

TEST_F(Harness, StartsBlankWithTheFixedClock) {
  EXPECT_EQ(harnessRowText(0), std::string(80, ' '));
  EXPECT_EQ(harnessAttr(24, 79), 0x07);
  EXPECT_TRUE(videoIsColor());
  uint16_t year;
  uint8_t month, day, weekday, hour, minute, second, hundredths;
  dosGetDate(&year, &month, &day, &weekday);
  dosGetTime(&hour, &minute, &second, &hundredths);
  EXPECT_EQ(year, 2026);
  EXPECT_EQ(month, 3);
  EXPECT_EQ(day, 14);
  EXPECT_EQ(weekday, 6);  // a Saturday
  EXPECT_EQ(hour, 10);
  EXPECT_EQ(minute, 30);
  EXPECT_EQ(second, 0);
  EXPECT_EQ(harnessPendingInput(), 0u);
}

TEST_F(Harness, KeysArriveInOrderAndAnEmptyScriptThrows) {
  // A key is the scan code in the high byte and the character in the low one: 0x011B is Esc. The
  // text adds three keys, one per character, which makes four pending.
  harnessKey(0x011B);
  harnessText("aB\r");
  EXPECT_EQ(harnessPendingInput(), 4u);
  uint16_t key = 0;
  EXPECT_FALSE(biosPeekKey(&key)) << "polling is not waiting: nothing is delivered";
  EXPECT_EQ(biosReadKey(), 0x011B);
  EXPECT_EQ(biosReadKey(), 0x1E61);
  EXPECT_EQ(biosReadKey(), 0x3042);
  EXPECT_EQ(biosReadKey(), 0x1C0D);
  // With buffer and script both empty a real read would block for good; the harness throws
  // instead, so a test that waits for too much input ends.
  EXPECT_THROW(biosReadKey(), HarnessInputExhausted);
  EXPECT_THROW(waitForInput(20), HarnessInputExhausted);
}

TEST_F(Harness, TypeAheadArrivesTogetherAndPollingDropsAllButTheOldest) {
  harnessTypeAhead({0x5000, 0x5000, 0x4800});
  // One wait delivers the whole group, where keys scripted singly come one per wait.
  waitForInput(20);
  waitForInput(20);  // keys are waiting: returns at once, the empty script does not matter
  uint16_t key = 0;
  ASSERT_TRUE(biosPeekKey(&key));
  EXPECT_EQ(key, 0x5000);
  // Hands out the oldest key and discards the two behind it, so the next poll finds nothing.
  ASSERT_TRUE(biosTakeKeyDropRest(&key));
  EXPECT_EQ(key, 0x5000);
  EXPECT_FALSE(biosTakeKeyDropRest(&key));
}

TEST_F(Harness, TheBufferHoldsFifteenKeys) {
  std::vector<uint16_t> keys;
  for (int i = 0; i < 20; ++i) keys.push_back(static_cast<uint16_t>(0x1E61 + i));
  harnessTypeAhead(keys);
  waitForInput(20);
  // Twenty keys arrive at once but only 0x1E61 to 0x1E6F fit; the last five are lost, so the
  // sixteenth read finds neither buffer nor script to take from.
  for (int i = 0; i < 15; ++i) EXPECT_EQ(biosReadKey(), 0x1E61 + i);
  EXPECT_THROW(biosReadKey(), HarnessInputExhausted);
}

TEST_F(Harness, FlushEmptiesTheBuffer) {
  harnessTypeAhead({0x1E61, 0x3062});
  harnessKey(0x1C0D);
  waitForInput(20);
  // The wait brought in only the type-ahead pair. The flush empties the buffer and not the script,
  // so the Enter scripted after it is still delivered.
  biosFlushKeys();
  EXPECT_EQ(biosReadKey(), 0x1C0D);
}

TEST_F(Harness, KeyWhileBusyReachesAPollWithoutAWait) {
  harnessKeyWhileBusy(0x011B);
  uint16_t key = 0;
  ASSERT_TRUE(biosTakeKeyDropRest(&key));
  EXPECT_EQ(key, 0x011B);
}

TEST_F(Harness, DelaysMoveTheVirtualClockAndDeliverOnlyMouseEvents) {
  harnessKey(0x1C0D);
  const uint64_t start = harnessVirtualMs();
  // 61,000 ms is one minute and one second, which takes the fixed clock from 10:30:00 to 10:31:01
  // without any real waiting.
  delayMs(61000);
  EXPECT_EQ(harnessVirtualMs() - start, 61000u);
  EXPECT_EQ(monotonicMs(), harnessVirtualMs());
  uint8_t hour, minute, second, hundredths;
  dosGetTime(&hour, &minute, &second, &hundredths);
  EXPECT_EQ(minute, 31);
  EXPECT_EQ(second, 1);
  EXPECT_EQ(harnessPendingInput(), 1u) << "the key waits for a wait for input";
  EXPECT_EQ(biosReadKey(), 0x1C0D);
  delayMs(30);  // nothing left: a pause never throws
}

TEST_F(Harness, SetClockChangesTheDate) {
  harnessSetClock(1999, 12, 31, 23, 59, 59);
  // 1.5 seconds after 23:59:59 crosses second, day, month and year together; 1 January 2000 was a
  // Saturday, day 6 counted from Sunday as 0.
  delayMs(1500);
  uint16_t year;
  uint8_t month, day, weekday;
  dosGetDate(&year, &month, &day, &weekday);
  EXPECT_EQ(year, 2000);
  EXPECT_EQ(month, 1);
  EXPECT_EQ(day, 1);
  EXPECT_EQ(weekday, 6);
}

TEST_F(Harness, BeepsAreCounted) {
  speakerBeep();
  speakerBeep();
  EXPECT_EQ(harnessBeeps(), 2);
}

TEST_F(Harness, PointerIsShownButNeverEntersVideoMemory) {
  resetMouse();
  EXPECT_EQ(harnessMouseHideCount(), 1) << "the driver starts hidden";
  EXPECT_FALSE(harnessPointerVisible());
  // The first mask is ANDed with the cell and the second XORed: 0xFFFF keeps everything, 0x7700
  // flips attribute bits only, so the character stays readable.
  mouseDriverTextPointer(0xFFFF, 0x7700);
  put(5, 13, 'Q', 0x1E);
  // The driver counts in pixels, eight to a cell each way: column 13, row 5 is 104, 40.
  mouseDriverSetPos(13 * 8, 5 * 8);
  mouseDriverShow();
  ASSERT_TRUE(harnessPointerVisible());
  EXPECT_EQ(harnessPointerRow(), 5);
  EXPECT_EQ(harnessPointerCol(), 13);
  EXPECT_EQ(harnessAttr(5, 13), 0x1E);
  // 0x1E ^ 0x77 gives 0x69 as the shown attribute, while the stored one, checked just above, stays
  // 0x1E.
  EXPECT_EQ(harnessShownAttr(5, 13), 0x1E ^ 0x77);
  // The cell is read at the cursor, so the cursor has to be moved there first.
  biosSetCursorPos(5, 13);
  EXPECT_EQ(biosReadCell(), 'Q' | 0x1E << 8);
  // Hides nest: two hides need two shows.
  mouseDriverHide();
  mouseDriverHide();
  mouseDriverShow();
  EXPECT_FALSE(harnessPointerVisible());
  EXPECT_EQ(harnessMouseHideCount(), 1);
  mouseDriverShow();
  EXPECT_TRUE(harnessPointerVisible());
  // The hide count stops at zero; were it to go below, the single hide that follows would only
  // bring it back to zero and leave the pointer visible.
  mouseDriverShow();  // a show too many does not make a later hide ineffective
  mouseDriverHide();
  EXPECT_FALSE(harnessPointerVisible());
}

TEST_F(Harness, MouseClicksCountOnlyInsideTheLimits) {
  resetMouse();
  // In cells these limits are columns 1 to 78 and rows 3 to 24.
  mouseDriverXRange(8, 624);
  mouseDriverYRange(24, 192);
  mouseDriverSetPos(80, 48);
  harnessClick(0, 0);    // left of and above the limits: no press, the pointer stays
  harnessClick(2, 3);
  harnessClick(30, 10, 2);
  // Each click is a press and a later release. This wait takes the press at 0,0, which is used up
  // although the driver ignores it.
  waitForInput(20);
  uint16_t buttons = 0, x = 0, y = 0;
  mouseDriverRead(&buttons, &x, &y);
  EXPECT_EQ(buttons, 0);
  EXPECT_EQ(x, 80);
  EXPECT_EQ(y, 48);
  delayMs(30);  // the ignored release arrives during the pause
  waitForInput(20);
  mouseDriverRead(&buttons, &x, &y);
  EXPECT_EQ(buttons, 1);
  EXPECT_EQ(x, 16);
  EXPECT_EQ(y, 24);
  delayMs(30);  // the release arrives during the pause
  mouseDriverRead(&buttons, &x, &y);
  EXPECT_EQ(buttons, 0);
  waitForInput(20);
  mouseDriverRead(&buttons, &x, &y);
  EXPECT_EQ(buttons, 2);
  EXPECT_EQ(x, 240);
  EXPECT_EQ(y, 80);
  uint16_t count = 0;
  // Reading the press count also clears it, so the second read gives 0. The click outside the
  // limits was never counted, and the position is that of the last counted press, column 2.
  mouseDriverPresses(0, &count, &x, &y);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(x, 16);
  mouseDriverPresses(0, &count, &x, &y);
  EXPECT_EQ(count, 0);
  mouseDriverPresses(1, &count, &x, &y);
  EXPECT_EQ(count, 1);
  // A move is not a press: the pointer goes as far as the limits let it.
  harnessMouse(79, 0, 0);
  waitForInput(20);  // the release of the right button
  waitForInput(20);
  mouseDriverRead(&buttons, &x, &y);
  EXPECT_EQ(x, 624);
  EXPECT_EQ(y, 24);
  // Setting the position is held to the limits too: 1000 becomes 624 and 0 becomes 24.
  mouseDriverSetPos(1000, 0);
  mouseDriverRead(&buttons, &x, &y);
  EXPECT_EQ(x, 624);
  EXPECT_EQ(y, 24);
}

// The reports of a terminal mouse: presses outside the limits or the screen do nothing and leave
// the pointer where it is; motion is held at the limits; a release counts wherever it is made.
TEST_F(Harness, TerminalReportsOutsideTheLimitsNeverPressOrMoveThePointerThere) {
  resetMouse();
  // In cells the limits are columns 10 to 30 and rows 7 to 9, and the pointer starts at column 15,
  // row 8. Each step below continues from the state the one before it left.
  mouseDriverXRange(80, 240);
  mouseDriverYRange(56, 72);
  mouseDriverSetPos(120, 64);
  struct Step {
    MouseReport report;
    uint16_t buttons, x, y, leftPresses;
  } steps[] = {
      {{MouseReport::press, 0, 5, 8}, 0, 120, 64, 0},     // left of the limits
      {{MouseReport::release, 0, 5, 8}, 0, 120, 64, 0},
      {{MouseReport::press, 0, 20, 3}, 0, 120, 64, 0},    // above
      {{MouseReport::press, 0, 100, 8}, 0, 120, 64, 0},   // beyond the screen
      {{MouseReport::press, 2, 20, 30}, 0, 120, 64, 0},   // below the screen, right button
      {{MouseReport::motion, -1, 0, 0}, 0, 80, 56, 0},    // motion: held at the corner
      {{MouseReport::press, 0, 12, 8}, 1, 96, 64, 1},     // inside
      {{MouseReport::motion, 0, 50, 8}, 1, 240, 64, 1},   // a drag out of the limits
      {{MouseReport::release, 0, 50, 8}, 0, 240, 64, 1},  // released outside: the button is up
      {{MouseReport::wheel, 0, 12, 9}, 0, 240, 64, 1},    // the wheel moves nothing
  };
  uint16_t presses = 0;
  for (const Step& s : steps) {
    host::mouseApplyReport(s.report);
    // No step expects 9, so a read that failed to write the buttons would show up.
    uint16_t buttons = 9, x = 0, y = 0, count = 0, px = 0, py = 0;
    mouseDriverRead(&buttons, &x, &y);
    mouseDriverPresses(0, &count, &px, &py);
    // The driver's count restarts with each read, so the running total is kept here to compare
    // with the table.
    presses = static_cast<uint16_t>(presses + count);
    const MouseReport& r = s.report;
    EXPECT_EQ(buttons, s.buttons) << r.action << " at " << r.col << "," << r.row;
    EXPECT_EQ(x, s.x) << r.action << " at " << r.col << "," << r.row;
    EXPECT_EQ(y, s.y) << r.action << " at " << r.col << "," << r.row;
    EXPECT_EQ(presses, s.leftPresses) << r.action << " at " << r.col << "," << r.row;
  }
}

TEST_F(Harness, WithoutAMouseTheDriverAnswersNothing) {
  harnessSetMousePresent(false);
  uint16_t buttons = 7;
  EXPECT_EQ(mouseDriverReset(&buttons), 0);
  harnessMouse(3, 3, 1);
  // The scripted event is still used up and the wait returns normally; only the driver ignores it.
  waitForInput(20);
  uint16_t b = 9, x = 0, y = 0;
  mouseDriverRead(&b, &x, &y);
  EXPECT_EQ(b, 0);
  mouseDriverShow();
  EXPECT_FALSE(harnessPointerVisible());
}

TEST_F(Harness, MonochromeAnswersAsAnMda) {
  harnessSetColor(false);
  EXPECT_FALSE(videoIsColor());
  // Bits 4 and 5 of the equipment word give the initial video mode: both set means 80x25
  // monochrome, 0x20 alone 80x25 colour.
  EXPECT_EQ(biosEquipmentWord() & 0x30, 0x30);
  EXPECT_EQ(biosCrtcBasePort(), 0x3B4);
  EXPECT_EQ(biosEgaInfo(), 0);
  uint8_t buffer[64];
  EXPECT_NE(biosVgaFunctionality(buffer), 0x1B);
  bool bit7 = false;
  // A Hercules card toggles bit 7 of this status port, so a single read proves nothing; the bit
  // must stay clear over many.
  for (int i = 0; i < 1000; ++i) bit7 |= (portIn(0x3BA) & 0x80) != 0;
  EXPECT_FALSE(bit7) << "no Hercules retrace bit";
  harnessSetColor(true);
  EXPECT_EQ(biosEquipmentWord() & 0x30, 0x20);
  EXPECT_EQ(biosCrtcBasePort(), 0x3D4);
  EXPECT_EQ(biosVgaFunctionality(buffer), 0x1B);
}

TEST_F(Harness, RetraceWaitsEnd) {
  // A wait for the start of a retrace: bit 0 clear, then set.
  int reads = 0;
  while (portIn(0x3DA) & 1) ++reads;
  while (!(portIn(0x3DA) & 1)) ++reads;
  // Only reads that did not end a loop are counted. The bit has to change as the port is read,
  // since nothing else moves time on here.
  EXPECT_LT(reads, 4);
}

TEST_F(Harness, ScrollServicesMoveAndBlankTheRectangle) {
  // Row r holds the letter 'A' + r, so the letter found after a scroll tells which row it came
  // from.
  for (int r = 0; r < 25; ++r) put(r, 5, static_cast<uint8_t>('A' + r), 0x07);
  // One line up within rows 2 to 6, columns 4 to 6: the 'D' of row 3 lands on row 2, and row 6 is
  // blanked with attribute 0x1F.
  biosScrollUp(1, 0x1F, 2, 4, 6, 6);
  EXPECT_EQ(harnessChar(2, 5), 'D');
  EXPECT_EQ(harnessChar(5, 5), 'G');
  EXPECT_EQ(harnessChar(6, 5), ' ');
  EXPECT_EQ(harnessAttr(6, 4), 0x1F);
  EXPECT_EQ(harnessChar(7, 5), 'H') << "outside the rectangle";
  EXPECT_EQ(harnessAttr(6, 7), 0x07);
  // Two lines down in column 5 alone: the 'D' goes from row 2 to row 4, and rows 2 and 3 become
  // blank.
  biosScrollDown(2, 0x20, 2, 5, 6, 5);
  EXPECT_EQ(harnessChar(2, 5), ' ');
  EXPECT_EQ(harnessChar(4, 5), 'D');
  // A count of zero clears the whole rectangle instead of moving it.
  biosScrollUp(0, 0x07, 0, 0, 24, 79);
  EXPECT_EQ(harnessRowText(4), std::string(80, ' '));
}

TEST_F(Harness, CursorShapeHidesAndShows) {
  // Bit 5 of the start line switches the cursor off; the line numbers themselves do not matter
  // then.
  biosSetCursorShape(0x20, 0);
  EXPECT_FALSE(harnessCursorVisible());
  biosSetCursorShape(6, 7);
  EXPECT_TRUE(harnessCursorVisible());
  biosSetCursorPos(24, 79);
  EXPECT_EQ(harnessCursorRow(), 24);
  EXPECT_EQ(harnessCursorCol(), 79);
}

TEST_F(Harness, RowsReadBackAsCp437AndUtf8) {
  put(3, 0, 0xC9, 0x07);
  put(3, 1, 0x01, 0x07);
  put(3, 2, 'x', 0x07);
  EXPECT_EQ(harnessRowText(3).substr(0, 3), "\xC9\x01x");
  // The box corner and the face take three bytes each in UTF-8 and the x one, hence seven bytes
  // for three cells.
  EXPECT_EQ(harnessRowUtf8(3).substr(0, 7), "╔☺x");
}

}  // namespace
