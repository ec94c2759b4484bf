/*
 * Drives the pull-down menus through one cycle: openPullDown() saves the screen, draws the menu
 * and confines the pointer; pullDownChoice() waits for a key or click and returns an item number
 * or a special code; closePullDown() puts everything back. The menus are plain tables, and the
 * current state lives in the globals topItem, menuItem, barRow and pullDownKeyValue. One open menu
 * can be asked for several choices in a row, with the bar staying where the last one left it.
 */
#include "console/run_state.h"
#include "console_fixture.h"

namespace {
const char* const kFileItems[] = {"  [C]opy   mark files", "  [M]ove   mark files",
                                  "  [D]elete mark files", "  [Esc]    Abort"};
// Window rows 4-15, columns 15-45, items from row 7 at column 16.
const PullDownMenu kFileMenu = {3, 15, 45, 15, 7, 16, 4, kFileItems, "CMD "};

const char* const kViewItems[] = {"[V]iew file", "[Esc]  Abort"};
const PullDownMenu kViewMenu = {1, 0, 17, 10, 6, 2, 2, kViewItems, "V "};

// Here the whole text is one string drawn from row 5, with \r for a new row, in place of an item
// list. The blank rows in it must bring the choices to rows 7 and 9, where the bar goes.
const PullDownMenu kQuitLike = {9, 56, 79, 11, 7, 57, 2, nullptr, "YN", "  Quit?\r\r  [Y]es\r\r  [N]o", 5};
}  // namespace

class PullDown : public ConsoleTest {
 protected:
  // The cursor, attribute and window get unusual values, so expectRestored() can tell a true
  // restore from a reset to defaults.
  void SetUp() override {
    ConsoleTest::SetUp();
    fillPattern();
    original = page();
    moveTo(12, 34);
    console.attr = 0x5A;
    setWindow(1, 2, 3, 4);
  }
  void expectRestored() {
    EXPECT_EQ(page(), original);
    EXPECT_EQ(windowDepth(), 0);
    EXPECT_EQ(console.cursorRow, 12);
    EXPECT_EQ(console.cursorCol, 34);
    EXPECT_EQ(console.attr, 0x5A);
    EXPECT_EQ(console.winLeft, 2);
    // The pointer goes back to the main limits, not to what it had before the menu opened.
    EXPECT_EQ(mouse.minX, 8);
    EXPECT_EQ(mouse.maxX, 624);
  }
  uint8_t barAttr(int row, int col) { return at(row, col); }
  std::string original;
};

TEST_F(PullDown, OpensUnderItsMenuBarItemWithTheBarOnItemOne) {
  openPullDown(kFileMenu);
  EXPECT_EQ(topItem, 3);
  EXPECT_EQ(menuItem, 1);
  EXPECT_EQ(barRow, 7);
  EXPECT_EQ(ch(15, 15), 0xC8);
  EXPECT_EQ(ch(15, 45), 0xBC);
  EXPECT_EQ(at(15, 45), settings.colorNormal);
  // The item box: the frame's top line opens under "File" (separators 16 and 23).
  EXPECT_EQ(ch(4, 15), 0xC9);
  // The separator columns 16 and 23 turn into corners and the line between them is blanked, so the
  // menu bar item and the window look like one box.
  EXPECT_EQ(ch(4, 16), 0xBC);
  EXPECT_EQ(text(4, 17, 6), "      ");
  EXPECT_EQ(ch(4, 23), 0xC8);
  EXPECT_EQ(ch(4, 24), 0xCD);
  EXPECT_EQ(text(7, 16, 21), "  [C]opy   mark files");
  EXPECT_EQ(text(13, 16, 16), "  [Esc]    Abort");
  for (int c = 16; c <= 44; ++c) EXPECT_EQ(at(7, c), settings.colorHighlight) << c;
  EXPECT_EQ(at(7, 15), settings.colorNormal);
  EXPECT_EQ(at(9, 20), menuColor);
  // Pointer confined to the frame columns and the item rows.
  EXPECT_EQ(mouse.minX, 15 * 8);
  EXPECT_EQ(mouse.maxX, 45 * 8);
  EXPECT_EQ(mouse.minY, 7 * 8);
  // Four items on every second row from 7 end at row 13, so the pointer cannot reach the bottom
  // frame line.
  EXPECT_EQ(mouse.maxY, 13 * 8);
  closePullDown();
  expectRestored();
}

TEST_F(PullDown, ItemBoxUsesTheVerticalWhereTheSeparatorIsTheWindowEdge) {
  openPullDown(kViewMenu);
  // Separator and window edge share column 0, so a corner would break the vertical line there.
  EXPECT_EQ(ch(4, 0), 0xBA);
  EXPECT_EQ(text(4, 1, 7), "       ");
  EXPECT_EQ(ch(4, 8), 0xC8);
  closePullDown();
  openPullDown(kQuitLike);
  EXPECT_EQ(ch(4, 68), 0xBC);
  EXPECT_EQ(text(4, 69, 10), "          ");
  EXPECT_EQ(ch(4, 79), 0xBA);
  EXPECT_EQ(text(5, 57, 7), "  Quit?");
  EXPECT_EQ(text(7, 57, 7), "  [Y]es");
  EXPECT_EQ(text(9, 57, 6), "  [N]o");
  closePullDown();
  expectRestored();
}

TEST_F(PullDown, LeftAndRightHandOverToTheNeighboursInACircle) {
  struct { const PullDownMenu* menu; uint16_t key; uint8_t next; } cases[] = {
      {&kFileMenu, keyLeft, 2}, {&kFileMenu, keyRight, 4}, {&kViewMenu, keyLeft, 9},
      {&kQuitLike, keyRight, 1}, {&kQuitLike, keyLeft, 8},
  };
  // The choice only reports the move and sets topItem; closing this menu and opening the next one
  // is left to the caller.
  for (auto c : cases) {
    openPullDown(*c.menu);
    harnessKey(c.key);
    EXPECT_EQ(pullDownChoice(*c.menu), pullDownNeighbour);
    EXPECT_EQ(topItem, c.next);
    closePullDown();
  }
  expectRestored();
}

TEST_F(PullDown, HotKeysActAtOnceWithoutMovingTheBar) {
  openPullDown(kFileMenu);
  harnessKey(0x326D);  // 'm'
  EXPECT_EQ(pullDownChoice(kFileMenu), 2);
  // The choice is in the return value alone; menuItem and the bar still point at item 1.
  EXPECT_EQ(menuItem, 1);
  EXPECT_EQ(at(7, 20), settings.colorHighlight);
  harnessKey(0x1F73);  // 's' is no hot key here: ignored
  // If the blank in "CMD " counted as a hot key, this would return 4 before 'd' is reached.
  harnessKey(keySpace);
  harnessKey(0x2064);  // 'd'
  EXPECT_EQ(pullDownChoice(kFileMenu), 3);
  harnessKey(keyEsc);
  EXPECT_EQ(pullDownChoice(kFileMenu), pullDownEsc);
  EXPECT_EQ(topItem, 3);
  closePullDown();
  expectRestored();
}

TEST_F(PullDown, UpAndDownWrapAndEnterChoosesTheBarItem) {
  openPullDown(kFileMenu);
  harnessKey(keyUp);  // 1 wraps to 4
  harnessKey(keyEnter);
  EXPECT_EQ(pullDownChoice(kFileMenu), 4);
  EXPECT_EQ(barRow, 13);
  EXPECT_EQ(at(13, 30), settings.colorHighlight);
  EXPECT_EQ(at(7, 30), menuColor);
  harnessKey(keyDown);  // 4 wraps to 1
  harnessKey(keyDown);
  harnessKey(keyEnter);
  EXPECT_EQ(pullDownChoice(kFileMenu), 2);
  EXPECT_EQ(at(9, 30), settings.colorHighlight);
  EXPECT_EQ(at(13, 30), menuColor);
  closePullDown();
  expectRestored();
}

TEST_F(PullDown, TypeAheadWhileTheMenuPollsCountsOnlyTheFirstKey) {
  openPullDown(kFileMenu);
  // Three keys are waiting at once; the poll takes the first and drops the others, so the bar
  // moves from 1 to 2 and Enter chooses that.
  harnessTypeAhead({keyDown, keyDown, keyDown});
  harnessKey(keyEnter);
  EXPECT_EQ(pullDownChoice(kFileMenu), 2);
  closePullDown();
}

TEST_F(PullDown, ClicksChooseItemRowsIgnoreGapsAndRightClickIsEsc) {
  openPullDown(kFileMenu);
  harnessClick(20, 8);  // between items 1 and 2: nothing
  harnessClick(20, 11);
  // Row 11 is (11 - 7) / 2 + 1 = item 3. Unlike a hot key, a click moves the bar as well.
  EXPECT_EQ(pullDownChoice(kFileMenu), 3);
  EXPECT_EQ(menuItem, 3);
  EXPECT_EQ(at(11, 20), settings.colorHighlight);
  EXPECT_EQ(at(7, 20), menuColor);
  harnessClick(20, 9, 2);
  EXPECT_EQ(pullDownChoice(kFileMenu), pullDownEsc);
  harnessClick(15, 9);  // left frame column
  EXPECT_EQ(pullDownChoice(kFileMenu), pullDownNeighbour);
  EXPECT_EQ(topItem, 2);
  harnessClick(45, 9);  // right frame column
  EXPECT_EQ(pullDownChoice(kFileMenu), pullDownNeighbour);
  // topItem was 2 from the click before; the result 4 shows that the neighbour is counted from the
  // menu's own number 3.
  EXPECT_EQ(topItem, 4);
  closePullDown();
  expectRestored();
}

TEST_F(PullDown, ButtonSwapTurnsTheRightButtonIntoTheSelectingOne) {
  settings.mouseSwap = 1;
  openPullDown(kFileMenu);
  harnessClick(20, 9, 2);
  EXPECT_EQ(pullDownChoice(kFileMenu), 2);
  harnessClick(20, 9, 1);
  EXPECT_EQ(pullDownChoice(kFileMenu), pullDownEsc);
  closePullDown();
}

TEST_F(PullDown, FlagsPassUnknownKeysAndClicksToTheMenu) {
  // A copy, because the table is constant and the flags change within the test.
  PullDownMenu menu = kFileMenu;
  menu.flags = pullDownPassKeys | pullDownPassClicks | pullDownQuitOnQ;
  openPullDown(menu);
  harnessKey(0x0231);  // '1'
  EXPECT_EQ(pullDownChoice(menu), pullDownKey);
  EXPECT_EQ(keyChar(pullDownKeyValue), '1');
  harnessKey(0x1970);  // 'p' comes back upper-cased
  EXPECT_EQ(pullDownChoice(menu), pullDownKey);
  // Only the character byte is upper-cased, 0x70 to 0x50; the scan code 0x19 stays.
  EXPECT_EQ(pullDownKeyValue, 0x1950);
  harnessClick(22, 10);
  EXPECT_EQ(pullDownChoice(menu), pullDownClick);
  // The position is left in mouse for the menu to work out what was hit.
  EXPECT_EQ(mouse.mouseX, 22 * 8);
  EXPECT_EQ(mouse.mouseY, 10 * 8);
  harnessKey(0x1071);  // 'q'
  // 'q' would otherwise come back as an unknown key, so the quit flag is tested before the key is
  // passed on.
  EXPECT_EQ(pullDownChoice(menu), pullDownEsc);
  menu.flags = pullDownNoRowSelection | pullDownPassClicks;
  // Row 9 is item 2 and would normally be chosen; with row selection off it is passed on and the
  // bar does not move.
  harnessClick(22, 9);
  EXPECT_EQ(pullDownChoice(menu), pullDownClick);
  EXPECT_EQ(menuItem, 1);
  closePullDown();
  expectRestored();
}

TEST_F(PullDown, WorksWithTheKeyboardAloneWithoutAMouse) {
  harnessSetMousePresent(false);
  mouseReset();
  openPullDown(kFileMenu);
  harnessKey(keyDown);
  harnessKey(keyEnter);
  EXPECT_EQ(pullDownChoice(kFileMenu), 2);
  closePullDown();
  EXPECT_EQ(page(), original);
}

TEST_F(PullDown, YesNoAcceptsOnlyYNAndEsc) {
  // 'x' and '1' are skipped without an answer, and a small letter is returned as a capital.
  harnessText("x1n");
  EXPECT_EQ(askYesNo(), 'N');
  harnessText("y");
  EXPECT_EQ(askYesNo(), 'Y');
  harnessKey(keyEnter);
  harnessKey(keyEsc);
  EXPECT_EQ(askYesNo(), 0x1B);
}
