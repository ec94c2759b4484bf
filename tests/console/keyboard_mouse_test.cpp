/*
 * Feeds scripted keys and mouse events to the console's input routines and compares what these
 * leave in keyAvailable, mouse, console and settings. Events are queued first; idleWait or one of
 * the waiting calls takes them in, and only then do the reading calls see them. Delays are
 * measured on the harness's virtual clock, so they can be compared to the millisecond. Where a
 * message box has to be read back, the window stack is filled beforehand, since a box that was
 * saved is gone again after its close.
 */
#include "console_fixture.h"
#include "console/dialog_draw.h"
#include "platform/clock.h"

using KeyboardMouse = ConsoleTest;

namespace {
// The low byte is the character, 0x61 for 'a', and the high byte the PC scan code.
constexpr uint16_t keyA = 0x1E61, keyB = 0x3062, keyC = 0x2E63;
}

TEST_F(KeyboardMouse, PollKeyTakesTheOldestKeyAndDropsTheTypeAhead) {
  harnessTypeAhead({keyA, keyB, keyC});
  idleWait();
  EXPECT_EQ(pollKey(), keyA);
  EXPECT_EQ(keyAvailable, 1);
  // B was queued behind A, yet this second poll finds nothing: the first one returned A and threw
  // B and C away.
  pollKey();
  EXPECT_EQ(keyAvailable, 0);
  harnessKey(keyEnter);
  EXPECT_EQ(readKey(), keyEnter);
}

TEST_F(KeyboardMouse, PeekLeavesTheKeyAndFlushEmptiesTheBuffer) {
  harnessTypeAhead({keyA, keyB});
  idleWait();
  uint16_t k = 0;
  ASSERT_TRUE(peekKey(&k));
  EXPECT_EQ(k, keyA);
  EXPECT_EQ(readKey(), keyA);
  ASSERT_TRUE(peekKey(&k));
  EXPECT_EQ(k, keyB);
  flushKeys();
  EXPECT_FALSE(peekKey(&k));
}

TEST_F(KeyboardMouse, UpcaseChangesOnlyLowerCaseLetters) {
  EXPECT_EQ(upcase('a'), 'A');
  EXPECT_EQ(upcase('z'), 'Z');
  EXPECT_EQ(upcase('A'), 'A');
  EXPECT_EQ(upcase('{'), '{');
  EXPECT_EQ(upcase('`'), '`');
  EXPECT_EQ(upcase(0xE1), 0xE1);
  EXPECT_EQ(upcase(0), 0);
}

TEST_F(KeyboardMouse, ButtonSwapExchangesLeftAndRight) {
  harnessMouse(10, 6, 2);  // physical right button
  idleWait();
  mouseRead();
  EXPECT_EQ(mouse.leftDown, 0);
  EXPECT_EQ(mouse.rightDown, 1);
  EXPECT_EQ(mouse.anyDown, 1);
  EXPECT_EQ(mouse.mouseX, 80);
  EXPECT_EQ(mouse.mouseY, 48);
  settings.mouseSwap = 1;
  // No new event is queued: the same held button now reads as the left one, so the swap is applied
  // when the mouse is read.
  mouseRead();
  EXPECT_EQ(mouse.leftDown, 1);
  EXPECT_EQ(mouse.rightDown, 0);
  harnessMouse(10, 6, 3);
  idleWait();
  mouseRead();
  // Value 3 holds both buttons down, and anyDown is their number, not a flag.
  EXPECT_EQ(mouse.anyDown, 2);
}

TEST_F(KeyboardMouse, PressesCountClicksMadeWhileBusyAndAreThenCleared) {
  harnessClick(20, 10, 1);
  // The first wait takes in the press and the second the release, so mouseRead finds no button
  // down while the press is still counted.
  idleWait();
  idleWait();
  mouseRead();
  EXPECT_EQ(mouse.anyDown, 0) << "the button is up again";
  mousePresses();
  EXPECT_EQ(mouse.leftDown, 1);
  EXPECT_EQ(mouse.rightDown, 0);
  mousePresses();
  EXPECT_EQ(mouse.anyDown, 0);
}

TEST_F(KeyboardMouse, WithoutAMouseEveryMouseCallReturnsAtOnce) {
  harnessSetMousePresent(false);
  // The reset has to follow the change of presence, because it sets mousePresent.
  mouseReset();
  EXPECT_EQ(mouse.mousePresent, 0);
  mouseShow();
  mouseMainLimits();
  mouseRead();
  EXPECT_EQ(mouse.anyDown, 0);
  waitRelease();
  harnessKey(keyA);
  waitKeyOrClick();
  EXPECT_EQ(keyAvailable, 1);
}

TEST_F(KeyboardMouse, LimitsPlaceThePointerOneColumnRightOfTheLeftLimit) {
  mouseMainLimits();
  EXPECT_EQ(mouse.minX, 8);
  EXPECT_EQ(mouse.maxX, 624);
  EXPECT_EQ(mouse.minY, 24);
  EXPECT_EQ(mouse.maxY, 192);
  mouseRead();
  EXPECT_EQ(mouse.mouseX, 16);
  EXPECT_EQ(mouse.mouseY, 24);
  mouseStartLimits();
  mouseRead();
  // These limits start the pointer at column 13, row 5 (104 / 8 and 40 / 8), but the clamped move
  // below still stops at 8, 24, the same upper left limit as before.
  EXPECT_EQ(mouse.mouseX, 104);
  EXPECT_EQ(mouse.mouseY, 40);
  harnessMouse(0, 0, 0);  // clamped to the limits
  idleWait();
  mouseRead();
  EXPECT_EQ(mouse.mouseX, 8);
  EXPECT_EQ(mouse.mouseY, 24);
}

TEST_F(KeyboardMouse, PixelAndTextCoordinates) {
  struct { uint16_t x, y; uint8_t row, col; } cases[] = {
      {0, 0, 0, 1}, {8, 8, 0, 1}, {16, 24, 3, 2}, {624, 192, 24, 78}, {17, 25, 4, 3},
  };
  // A position inside a cell rounds up: x 17 gives column 3 and y 25 row 4, while 16 and 24 give 2
  // and 3. At the low end x 0 still gives column 1, and y 8 gives row 0.
  for (auto c : cases) {
    mouse.mouseX = c.x;
    mouse.mouseY = c.y;
    toText();
    EXPECT_EQ(console.cursorRow, c.row) << c.x << "," << c.y;
    EXPECT_EQ(console.cursorCol, c.col) << c.x << "," << c.y;
  }
  console.cursorRow = 7;
  console.cursorCol = 55;
  toPixel();
  EXPECT_EQ(mouse.mouseX, 440);
  EXPECT_EQ(mouse.mouseY, 56);
}

TEST_F(KeyboardMouse, MenuClickReadsFramesAndItemRows) {
  // Columns 10 and 30 are the frame, rows 6 to 14 the items, one on every second row: row 14 gives
  // (14 - 6) / 2 + 1 = 5, and row 7 between two items gives 0. The frame goes first: column 10 on
  // row 8 is 'L', not item 2.
  mouseSetLimits(10 * 8, 30 * 8, 6 * 8, 14 * 8);
  struct { int col, row; bool rows; uint8_t result; } cases[] = {
      {10, 8, true, 'L'}, {30, 8, true, 'R'}, {10, 8, false, 'L'}, {30, 6, false, 'R'},
      {15, 6, true, 1},   {15, 7, true, 0},   {15, 8, true, 2},    {15, 14, true, 5},
      {15, 8, false, 0},
  };
  for (auto c : cases) {
    mouse.mouseX = static_cast<uint16_t>(c.col * 8);
    mouse.mouseY = static_cast<uint16_t>(c.row * 8);
    EXPECT_EQ(menuClick(c.rows), c.result) << c.col << "," << c.row << " rows " << c.rows;
  }
}

TEST_F(KeyboardMouse, WaitKeyOrClickIdlesUntilAClick) {
  harnessClick(30, 10, 1);
  const uint64_t start = harnessVirtualMs();
  waitKeyOrClick();
  EXPECT_EQ(mouse.leftDown, 1);
  EXPECT_GE(harnessVirtualMs(), start);
  waitRelease();
  EXPECT_EQ(mouse.anyDown, 0);
  EXPECT_EQ(harnessPendingInput(), 0u);
}

TEST_F(KeyboardMouse, WaitKeyOrClickConsumesTheKey) {
  harnessKey(keyA);
  waitKeyOrClick();
  EXPECT_EQ(keyAvailable, 1);
  uint16_t k = 0;
  // keyAvailable tells only that a key ended the wait; the key itself is no longer in the buffer.
  EXPECT_FALSE(peekKey(&k));
}

TEST_F(KeyboardMouse, ScrollDelayUnitsAreMilliseconds) {
  struct { uint8_t speed; uint64_t ms; } cases[] = {{100, 0}, {200, 0}, {0, 101}, {75, 26}, {99, 2}};
  for (auto c : cases) {
    // Below 100 the delay is 101 - speed, so 75 waits 26 ms and 99 waits 2; from 100 up there is
    // none.
    settings.scrollSpeed = c.speed;
    const uint64_t start = harnessVirtualMs();
    scrollDelay();
    EXPECT_EQ(harnessVirtualMs() - start, c.ms) << int(c.speed);
  }
}

TEST_F(KeyboardMouse, ButtonSwapToggleFlipsTheSettingAndLeavesTheScreen) {
  fillPattern();
  const std::string before = page();
  moveTo(3, 4);
  console.attr = 0x5A;
  toggleButtonSwap();
  EXPECT_EQ(settings.mouseSwap, 1);
  EXPECT_EQ(page(), before);
  EXPECT_EQ(console.cursorRow, 3);
  EXPECT_EQ(console.cursorCol, 4);
  EXPECT_EQ(console.attr, 0x5A);
  EXPECT_EQ(windowDepth(), 0);
  toggleButtonSwap();
  EXPECT_EQ(settings.mouseSwap, 0);
}

TEST_F(KeyboardMouse, WaitReleaseReturnsOnceTheButtonIsUp) {
  harnessMouse(20, 10, 1);
  harnessMouse(20, 10, 0);
  idleWait();
  const uint64_t start = harnessVirtualMs();
  waitRelease();
  EXPECT_EQ(mouse.anyDown, 0);
  EXPECT_LT(harnessVirtualMs() - start, 100u);
}

TEST_F(KeyboardMouse, ButtonHeldTooLongBringsUpTheDragPrompt) {
  // A full stack lets the prompt draw over the screen and keeps it there after its close,
  // so the texts can be read back.
  setWindow(0, 0, 24, 79);
  // The two saved windows take 25 x 80 and 25 x 50 cells, 3250 together. The prompt's box, rows
  // 7-17 and columns 8-72, would need 715 more.
  openWindow();
  setWindow(0, 0, 24, 49);
  openWindow();
  ASSERT_EQ(windowDepth(), 2);
  harnessMouse(20, 10, 1);
  harnessKey(keyEnter);  // the key the prompt waits for
  idleWait();
  const uint64_t start = harnessVirtualMs();
  waitRelease();
  // The button must stay down for 255 pauses of 30 ms, 7650 ms, before the prompt appears.
  EXPECT_GE(harnessVirtualMs() - start, 255u * 30u);
  EXPECT_EQ(mouse.anyDown, 0);
  EXPECT_EQ(harnessPendingInput(), 0u);
  EXPECT_EQ(ch(7, 8), 0xC9);
  EXPECT_EQ(ch(17, 72), 0xBC);
  EXPECT_EQ(at(7, 8), settings.colorHighlight);
  EXPECT_EQ(text(8, 21, 31), "PLEASE release your Drag button");
  EXPECT_EQ(text(10, 21, 33), "on your Mouse, Trackball or other");
  EXPECT_EQ(text(12, 21, 16), "pointing device.");
  EXPECT_EQ(text(14, 21, 36), "                   THEN PRESS A KEY.");
  // The prompt was not saved, so its close must not take one of the two windows above off the
  // stack.
  EXPECT_EQ(windowDepth(), 2);
}

// A press whose release never arrives (the terminal may never send it): any key, Esc too, closes
// the box, and the button counts as released, so that the box does not come back.
TEST_F(KeyboardMouse, AHeldButtonWithNoReleaseIsGivenUpByAnyKey) {
  for (uint16_t key : {uint16_t(keyEsc), keyA}) {
    SCOPED_TRACE(key);
    harnessReset();
    mouseReset();
    harnessMouse(20, 10, 1);
    harnessKey(key);
    idleWait();
    waitRelease();
    EXPECT_EQ(harnessPendingInput(), 0u);
    EXPECT_EQ(mouse.anyDown, 0);
    // The script holds no release, so a fresh read must not bring the abandoned press back.
    mouseRead();
    EXPECT_EQ(mouse.anyDown, 0);
    // The next look at the mouse finds nothing held: no second box, no second wait.
    const uint64_t start = harnessVirtualMs();
    waitRelease();
    EXPECT_LT(harnessVirtualMs() - start, 100u);
    // A new press counts again.
    harnessMouse(21, 10, 1);
    idleWait();
    mouseRead();
    EXPECT_EQ(mouse.anyDown, 1);
  }
}

TEST_F(KeyboardMouse, ButtonSwapMessageNamesTheNewSetting) {
  // With the stack full the message stays on the screen after its close and can be read back.
  setWindow(0, 0, 24, 79);
  openWindow();
  setWindow(0, 0, 24, 49);
  openWindow();
  // This third window takes 25 x 13 = 325 cells more, so that even the small message box of 5 x 31
  // cells finds no room.
  setWindow(0, 0, 24, 12);
  openWindow();
  ASSERT_EQ(windowDepth(), 3);
  toggleButtonSwap();
  EXPECT_EQ(text(12, 27, 22), " MOUSE BUTTONS REVERSE");
  EXPECT_EQ(ch(10, 25), 0xC9);
  EXPECT_EQ(ch(14, 55), 0xBC);
  EXPECT_EQ(at(12, 27), settings.colorNormal);
  toggleButtonSwap();
  EXPECT_EQ(text(12, 27, 24), "MOUSE BUTTONS SET NORMAL");
}
