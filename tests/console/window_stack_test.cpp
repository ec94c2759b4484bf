/*
 * Checks the stack of saved windows and the routines that draw inside the current window
 * rectangle. openWindow saves the cells under the rectangle in windowStack.area and clears them;
 * closeWindow puts the newest ones back, restores the rectangle fields and zeroes the bytes it
 * used. An open that cannot be saved still counts as an open, so that closes stay paired with
 * opens in reverse order. Most cases fill the page with a pattern, take a copy with page() and
 * compare it after the closes.
 */
#include "console_fixture.h"

using WindowStackTest = ConsoleTest;

namespace {
// Looks at the whole area, not just the part in use, so bytes left behind by a closed window are
// found too.
bool stackAllZero() {
  for (uint8_t b : windowStack.area)
    if (b != 0) return false;
  return true;
}
}  // namespace

TEST_F(WindowStackTest, OpenSavesAndClearsCloseRestoresAndZeroFills) {
  fillPattern();
  const std::string before = page();
  console.attr = 0x1F;
  setWindow(10, 25, 14, 55);
  openWindow();
  EXPECT_EQ(windowDepth(), 1);
  EXPECT_EQ(ch(10, 25), ' ');
  EXPECT_EQ(at(14, 55), 0x1F);
  EXPECT_EQ(ch(9, 25), 'a' + (9 * 80 + 25) % 26);
  // Node header: rectangle and the link just past the cells.
  EXPECT_EQ(windowStack.area[0], 25);
  // The header stores left, top, right, bottom, while setWindow takes top, left, bottom, right.
  EXPECT_EQ(windowStack.area[1], 10);
  EXPECT_EQ(windowStack.area[2], 55);
  EXPECT_EQ(windowStack.area[3], 14);
  // Low byte first. The window has 31 columns and 5 rows at two bytes a cell, 310 bytes, and the
  // six header bytes bring the link to 316.
  const int link = windowStack.area[4] | (windowStack.area[5] << 8);
  EXPECT_EQ(link, 6 + 31 * 5 * 2);

  // Spoils the rectangle fields, so the values checked after the close can only come from the
  // saved node.
  setWindow(0, 0, 1, 1);
  closeWindow();
  EXPECT_EQ(page(), before);
  EXPECT_EQ(console.winTop, 10);
  EXPECT_EQ(console.winLeft, 25);
  EXPECT_EQ(console.winBottom, 14);
  EXPECT_EQ(console.winRight, 55);
  EXPECT_TRUE(stackAllZero());
}

TEST_F(WindowStackTest, CloseOnAnEmptyStackChangesNothing) {
  fillPattern();
  const std::string before = page();
  setWindow(3, 4, 5, 6);
  closeWindow();
  EXPECT_EQ(page(), before);
  EXPECT_EQ(console.winTop, 3);
  EXPECT_EQ(console.winLeft, 4);
  EXPECT_EQ(console.winBottom, 5);
  EXPECT_EQ(console.winRight, 6);
}

TEST_F(WindowStackTest, FullStackOpenSavesNothingAndItsCloseRestoresNothing) {
  fillPattern();
  const std::string original = page();
  console.attr = 0x07;
  setWindow(0, 0, 24, 79);  // 4,000 cell bytes
  openWindow();
  screenCell(12, 40).ch = 'F';  // drawn on the full-screen window
  const std::string onFull = page();
  console.attr = 0x1F;
  // With headers the two windows take 4,006 + 682 = 4,688 bytes, and the next full-screen one
  // would need 4,006 more.
  setWindow(4, 50, 16, 75);  // 13 rows by 26 columns
  openWindow();
  EXPECT_EQ(windowDepth(), 2);
  moveTo(5, 51);
  printText("menu");
  const std::string onMenu = page();

  console.attr = 0x70;
  setWindow(0, 0, 24, 79);  // does not fit
  openWindow();
  EXPECT_EQ(windowDepth(), 2);
  EXPECT_EQ(page(), onMenu) << "a window that does not fit is neither saved nor cleared";
  // Row 20 lies outside the menu, so this text outlives the menu's close and goes only when the
  // full-screen window closes.
  moveTo(20, 2);
  printText("drawn over the screen");

  closeWindow();  // belongs to the failed open: nothing restored
  EXPECT_EQ(windowDepth(), 2);
  EXPECT_EQ(text(20, 2, 5), "drawn");
  EXPECT_EQ(text(5, 51, 4), "menu");

  closeWindow();  // the menu
  EXPECT_EQ(windowDepth(), 1);
  // Only the menu's rectangle is compared, at two bytes a cell, because the text on row 20 is
  // still there.
  for (int r = 4; r <= 16; ++r)
    for (int c = 50; c <= 75; ++c)
      ASSERT_EQ(page().substr((r * 80 + c) * 2, 2), onFull.substr((r * 80 + c) * 2, 2)) << r << "," << c;
  EXPECT_EQ(ch(12, 40), 'F');
  EXPECT_EQ(console.winLeft, 50);

  closeWindow();  // the full-screen window
  EXPECT_EQ(page(), original);
  EXPECT_TRUE(stackAllZero());
}

TEST_F(WindowStackTest, SmallerWindowOpenedOverAFailedOneIsClosedFirst) {
  fillPattern();
  const std::string original = page();
  setWindow(0, 0, 24, 79);
  openWindow();  // A
  setWindow(4, 50, 16, 75);
  openWindow();  // B
  moveTo(6, 52);
  printText("B");
  const std::string onB = page();
  setWindow(0, 0, 24, 79);
  openWindow();  // C: no room
  setWindow(10, 10, 12, 20);
  openWindow();  // D: fits
  // The depth counts saved windows only: A, B and D, but not C.
  EXPECT_EQ(windowDepth(), 3);
  moveTo(11, 11);
  printText("D");

  closeWindow();  // D
  // The failed C lies between B and D in the order of opens, so the close after D's is used up by
  // C and leaves B on the screen.
  EXPECT_EQ(page(), onB);
  closeWindow();  // C: nothing
  EXPECT_EQ(page(), onB);
  EXPECT_EQ(windowDepth(), 2);
  closeWindow();  // B
  EXPECT_EQ(windowDepth(), 1);
  closeWindow();  // A
  EXPECT_EQ(page(), original);
  EXPECT_TRUE(stackAllZero());
  closeWindow();  // one close too many: nothing
  EXPECT_EQ(page(), original);
}

TEST_F(WindowStackTest, RectangleOffThePageIsAFailedOpen) {
  fillPattern();
  const std::string original = page();
  // Row 30 and column 90 are past the last row, 24, and the last column, 79.
  setWindow(20, 70, 30, 90);
  openWindow();
  EXPECT_EQ(page(), original);
  EXPECT_EQ(windowDepth(), 0);
  setWindow(5, 5, 6, 6);
  openWindow();
  // This close restores the small window; the next one belongs to the failed open beneath it.
  closeWindow();
  closeWindow();
  EXPECT_EQ(page(), original);
}

TEST_F(WindowStackTest, DrawFrameCornersAndSides) {
  console.attr = 0x1E;
  setWindow(10, 25, 14, 55);
  drawFrame();
  // The frame takes up the outermost cells of the rectangle itself, so text inside has to start
  // one cell in.
  EXPECT_EQ(ch(10, 25), 0xC9);
  EXPECT_EQ(ch(10, 55), 0xBB);
  EXPECT_EQ(ch(14, 25), 0xC8);
  EXPECT_EQ(ch(14, 55), 0xBC);
  EXPECT_EQ(ch(12, 25), 0xBA);
  EXPECT_EQ(ch(12, 55), 0xBA);
  EXPECT_EQ(ch(10, 40), 0xCD);
  EXPECT_EQ(ch(14, 26), 0xCD);
  EXPECT_EQ(ch(12, 40), ' ');
  EXPECT_EQ(at(14, 55), 0x1E);
}

TEST_F(WindowStackTest, PaintBarRecoloursUpToWinRightMinusOne) {
  fillPattern();
  setWindow(4, 20, 16, 30);
  // Moved one column in, so that the bar runs from 21 to 29 and both frame columns, 20 and 30,
  // keep their colours. Only attributes change; the characters stay.
  console.winLeft = 21;
  console.cursorRow = 8;
  paintBar(0x4E);
  EXPECT_EQ(at(8, 20), (8 * 80 + 20) % 251);
  for (int c = 21; c < 30; ++c) {
    EXPECT_EQ(at(8, c), 0x4E) << c;
    EXPECT_EQ(ch(8, c), 'a' + (8 * 80 + c) % 26) << c;
  }
  EXPECT_EQ(at(8, 30), (8 * 80 + 30) % 251);
  EXPECT_EQ(console.cursorCol, 30);

  console.cursorRow = 3;  // above the menu bar's bottom line: nothing
  paintBar(0x4E);
  EXPECT_EQ(at(3, 22), (3 * 80 + 22) % 251);
}

TEST_F(WindowStackTest, ScrollMovesTheRowsUpToWinRightMinusOne) {
  fillPattern();
  console.attr = 0x17;
  setWindow(5, 10, 7, 15);
  // Read before scrolling, which overwrites row 6.
  const uint8_t below = ch(6, 12), last = ch(6, 15);
  scrollWindowUp();
  EXPECT_EQ(ch(5, 12), below);
  // The row left free is blanked in console.attr. Scrolling leaves column winRight alone, while
  // clearWindow blanks it too.
  EXPECT_EQ(ch(7, 12), ' ');
  EXPECT_EQ(at(7, 14), 0x17);
  EXPECT_EQ(ch(6, 15), last) << "column winRight stays";
  const uint8_t top = ch(5, 11);
  scrollWindowDown();
  EXPECT_EQ(ch(6, 11), top);
  EXPECT_EQ(ch(5, 11), ' ');
}

TEST_F(WindowStackTest, RedrawingRoutinesLeaveThePointerAsTheyFoundIt) {
  mouseShow();
  ASSERT_EQ(harnessMouseHideCount(), 0);
  setWindow(5, 5, 10, 30);
  openWindow();
  drawFrame();
  console.winLeft = 6;
  console.cursorRow = 7;
  paintBar(0x70);
  scrollWindowUp();
  scrollWindowDown();
  clearWindow();
  closeWindow();
  // The stack is empty by now, so this covers the close that restores nothing: it must leave the
  // hide count balanced as well.
  closeWindow();
  clearScreen();
  EXPECT_EQ(harnessMouseHideCount(), 0);
  mouseHide();
  openWindow();
  closeWindow();
  EXPECT_EQ(harnessMouseHideCount(), 1) << "a hidden pointer stays hidden";
}

TEST_F(WindowStackTest, ClosingGivesBackCharactersBeyondCodePage437) {
  moveTo(10, 30);
  const std::string text = "\xE6\x97\xA5" "cafe\xCC\x81";
  printUtf8(reinterpret_cast<const uint8_t*>(text.data()), text.size(), 10);
  const std::string before = page();
  // The wide character takes columns 30 and 31, so the window's edge splits it: its first half
  // stays on the page and only the tail is saved.
  setWindow(8, 31, 12, 40);  // covers the tail of the wide character and the word
  openWindow();
  EXPECT_EQ(ch(10, 33), ' ');
  closeWindow();
  EXPECT_EQ(page(), before);
  // Thirty one-byte blanks come first, so byte 30 is column 30. The nine bytes are 3 for the wide
  // character, 4 for the letters and 2 for the accent.
  EXPECT_EQ(harnessRowUtf8(10).substr(30, 9), "\xE6\x97\xA5" "cafe\xCC\x81");
}
