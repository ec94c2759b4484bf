// The main screen frame: menu bar, title line, status bar with its indicators and click zones,
// the indicator toggles and the Quit menu.
#include <cstring>
#include <vector>

#include "console/dialog_draw.h"
#include "console/list_page.h"
#include "console/main_frame.h"
#include "console/run_state.h"
#include "console_fixture.h"
#include "platform/dos_files.h"

namespace {

// Adds to the console fixture what the frame routines read: a temporary drive C, an empty list
// with the information line on, no open menu and the main mouse limits.
class MainFrameTest : public ConsoleTest {
 protected:
  // The base part goes first, since it starts the platform and resets the mouse whose limits are
  // set at the end. listState and topItem are globals and would otherwise carry values over from
  // the test before.
  void SetUp() override {
    ConsoleTest::SetUp();
    root = harnessMapTempDrive('C');
    listState = ListState{};
    listState.infoDisplay = 1;
    topItem = 0;
    mouseMainLimits();
  }
  // The drives are given back before the base class ends the platform, the reverse of SetUp.
  void TearDown() override {
    harnessResetDrives();
    ConsoleTest::TearDown();
  }
  // A left click at a cell, as the list loop would see it: the press is read, then the routine
  // under test runs and waits for the release.
  static void press(int col, int row, unsigned button = 1) {
    harnessClick(col, row, button);
    // Returns at the press. The release stays in the script, and a routine that does not wait for
    // it leaves that to the test.
    waitKeyOrClick();
  }
  std::string root;
};

}  // namespace

TEST_F(MainFrameTest, MenuBarRowsAndJunctions) {
  drawTitleBox();
  drawMenuBar();
  std::string r2 = text(2, 0, 80), r3 = text(3, 0, 80), r4 = text(4, 0, 80);
  EXPECT_EQ(r3,
            "\xBA  View \xBA Print \xBA File \xBA Redirect>file\xBA X Drive \xBA Dir \xBA Set  "
            "\xBA Help \xBA Quit QM  \xBA");
  EXPECT_EQ(static_cast<uint8_t>(r2[0]), 0xCC);
  EXPECT_EQ(static_cast<uint8_t>(r2[79]), 0xB9);
  // Column 38 also carries the divider of the title box above, so its joint is a cross, while the
  // other separators only go down from this line.
  EXPECT_EQ(static_cast<uint8_t>(r2[38]), 0xCE);
  EXPECT_EQ(static_cast<uint8_t>(r4[0]), 0xC8);
  EXPECT_EQ(static_cast<uint8_t>(r4[79]), 0xBC);
  for (int col : {8, 16, 23, 48, 54, 61, 68}) {
    EXPECT_EQ(static_cast<uint8_t>(r2[col]), 0xCB) << col;
    EXPECT_EQ(static_cast<uint8_t>(r4[col]), 0xCA) << col;
  }
  EXPECT_EQ(static_cast<uint8_t>(r4[38]), 0xCA);
  EXPECT_EQ(static_cast<uint8_t>(r2[5]), 0xCD);
  EXPECT_EQ(ch(0, 38), 0xCB);
  // Hot-key letters in the highlight colour, the rest in the normal colour.
  for (int col : {3, 10, 18, 25, 40, 50, 56, 63, 70}) EXPECT_EQ(at(3, col), settings.colorHighlight) << col;
  EXPECT_EQ(at(3, 4), settings.colorNormal);
  // Seven line cells, the junction of column 8 and three more: the very cells the Page Dn hint
  // would cover.
  EXPECT_EQ(text(4, 1, 11), std::string("\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCA\xCD\xCD\xCD"));  // no hint
}

TEST_F(MainFrameTest, PageDnHintAbove113) {
  // 113 is the highest nextIndex that gives no hint; one more entry brings it up, over columns
  // 1-11 of the bar's lower line.
  listState.nextIndex = 113;
  drawMenuBar();
  EXPECT_NE(text(4, 1, 11), "[~Page Dn~]");
  listState.nextIndex = 114;
  drawMenuBar();
  EXPECT_EQ(text(4, 1, 11), "[~Page Dn~]");
  EXPECT_EQ(at(4, 1), settings.colorMark);
}

TEST_F(MainFrameTest, TitleLineAtTheRootAndInASubdirectory) {
  drawTitleBox();
  drawTitleLine();
  EXPECT_EQ(text(0, 1, 16), " QUILLMARK V5.85");
  // The path ends at column 31, and the frame line goes on directly after it.
  EXPECT_EQ(text(0, 24, 9), "PATH:C:\\\xCD");
  EXPECT_EQ(ch(0, 17), 0xCD);  // the spaces before PATH: leave the frame line
  EXPECT_EQ(at(0, 24), settings.colorMark);
  ASSERT_EQ(dosMakeDir("\\LETTERS"), 0);
  ASSERT_EQ(dosChangeDir("\\LETTERS"), 0);
  // The line is drawn again without its box, so it has to take the new directory from the drive by
  // itself.
  drawTitleLine();
  EXPECT_EQ(text(0, 24, 15), "PATH:C:\\LETTERS");
}

TEST_F(MainFrameTest, ALongPathKeepsTheFrameCorner) {
  std::string path;
  for (int i = 0; i < 7; ++i) {
    std::string part = "\\DIR" + std::to_string(i) + "ABCD";
    // The path grows by one part each time, because a directory can be made only when its parent
    // exists.
    path += part;
    ASSERT_EQ(dosMakeDir(path.c_str()), 0) << path;
  }
  ASSERT_EQ(dosChangeDir(path.c_str()), 0);
  drawTitleBox();
  drawTitleLine();
  EXPECT_EQ(ch(0, 79), 0xBB);
  // "C:" and seven parts of nine characters make 65, but from column 29 to the corner at 79 there
  // are only 50 cells. The start is replaced by dots and the end kept, with the last part on
  // columns 70-78.
  EXPECT_EQ(text(0, 29, 3), "...");
  EXPECT_EQ(text(0, 70, 9), "\\DIR6ABCD");
  EXPECT_EQ(ch(1, 1), ' ');  // nothing ran on into row 1
}

TEST_F(MainFrameTest, StatusBarTextAndIndicators) {
  settings.printMode = 2;
  settings.headerOff = 0;
  settings.userBoxOn = 0;
  settings.soundOff = 1;
  settings.markAdvance = 1;
  settings.lineNumbers = 0;
  settings.filterControls = 1;
  drawStatusBar();
  EXPECT_EQ(text(24, 0, 69),
            "\xBA Pmode: II  \xBA Header: ON  \xBA All Mark Tog\xBA IBM Box Graphics         \xBA");
  // An indicator that is on takes the cursor colour without its blink bit, one that is off the
  // highlight colour. Sound goes by the reverse of its field: soundOff is 1 here, so column 72
  // shows off.
  const uint8_t on = settings.colorCursor & 0x7F, off = settings.colorHighlight;
  EXPECT_EQ(ch(24, 70), 0x0F);
  EXPECT_EQ(at(24, 70), off);
  EXPECT_EQ(ch(24, 72), 0x0E);
  EXPECT_EQ(at(24, 72), off);
  EXPECT_EQ(ch(24, 74), 0x11);
  EXPECT_EQ(at(24, 74), on);
  EXPECT_EQ(ch(24, 76), '#');
  EXPECT_EQ(at(24, 76), off);
  EXPECT_EQ(ch(24, 78), 0x15);
  EXPECT_EQ(at(24, 78), on);
  EXPECT_EQ(at(24, 0), settings.colorHighlight);
  settings.printMode = 7;
  settings.headerOff = 1;
  settings.userBoxOn = 1;
  drawStatusBar();
  // A mode above 3, the value after which a click goes back to 0, is still shown as III.
  EXPECT_EQ(text(24, 9, 3), "III");
  // " OFF " and " ON  " fill the same five cells, so the longer word leaves nothing behind when
  // the header changes.
  EXPECT_EQ(text(24, 22, 5), " OFF ");
  EXPECT_EQ(text(24, 43, 25), "User Defined Box Graphics");
}

TEST_F(MainFrameTest, BlinkToggleTwiceRestoresTheCursorColour) {
  const uint8_t cursor = settings.colorCursor;
  drawStatusBar();
  // Blinking has no field of its own: it is bit 7 of colorCursor, so the toggle must leave the
  // other seven bits alone.
  toggleBlink();
  EXPECT_EQ(settings.colorCursor, cursor | 0x80);
  EXPECT_EQ(at(24, 70), settings.colorCursor);  // with its blink bit
  toggleBlink();
  EXPECT_EQ(settings.colorCursor, cursor);
  EXPECT_EQ(at(24, 70), settings.colorHighlight);
}

TEST_F(MainFrameTest, StatusBarClickColumns) {
  drawStatusBar();
  // The whole record is compared after each click, so a change to a setting that has no indicator
  // would show as well.
  const SettingsRecord before = settings;
  // Separators and the gaps between indicators change nothing.
  for (int col : {13, 27, 41, 69, 71, 73, 75, 77}) {
    press(col, 24);
    EXPECT_EQ(statusBarClick(), 0) << col;
    EXPECT_EQ(std::memcmp(&settings, &before, sizeof settings), 0) << col;
  }
  // Columns 1 and 12 are the two ends of the print mode's zone. The click at 12 takes mode 3 round
  // to 0, the one at 1 takes 0 on to 1.
  settings.printMode = 3;
  press(12, 24);
  EXPECT_EQ(statusBarClick(), 0);
  EXPECT_EQ(settings.printMode, 0);
  EXPECT_EQ(text(24, 9, 3), "0  ");
  press(1, 24);
  statusBarClick();
  EXPECT_EQ(settings.printMode, 1);
  press(14, 24);
  statusBarClick();
  EXPECT_EQ(settings.headerOff, 1);
  EXPECT_EQ(text(24, 22, 5), " OFF ");
  press(40, 24);
  // The bar does not touch the marks itself; the 1 asks the caller to, from either end of the
  // zone, columns 28 and 40.
  EXPECT_EQ(statusBarClick(), 1);  // the list toggles all marks
  press(28, 24);
  EXPECT_EQ(statusBarClick(), 1);
  press(42, 24);
  statusBarClick();
  EXPECT_EQ(settings.userBoxOn, 1);
  // The other end of the zone that starts at column 42, so this second click switches the box
  // graphics back.
  press(68, 24);
  statusBarClick();
  EXPECT_EQ(settings.userBoxOn, 0);
  press(70, 24);
  statusBarClick();
  EXPECT_EQ(settings.colorCursor & 0x80, 0x80);
  press(72, 24);
  statusBarClick();
  EXPECT_EQ(settings.soundOff, 1);
  press(74, 24);
  statusBarClick();
  EXPECT_EQ(settings.markAdvance, 1);
  press(78, 24);
  statusBarClick();
  EXPECT_EQ(settings.filterControls, 0);
  EXPECT_EQ(at(24, 78), settings.colorHighlight);
  harnessMouse(76, 24, 1);
  harnessMouse(76, 24, 0);
  waitKeyOrClick();
  statusBarClick();  // line numbering, with its message held for a while
  EXPECT_EQ(settings.lineNumbers, 1);
  EXPECT_EQ(at(24, 76), settings.colorCursor & 0x7F);
  // The line numbering message has closed its window again by the time the click returns.
  EXPECT_EQ(windowDepth(), 0);
}

TEST_F(MainFrameTest, LineNumberingMessageIsHeldAndTheScreenRestored) {
  drawStatusBar();
  settings.lineNumbers = 0;
  // Known cells in the lower part of the screen; they must be back when the message has gone.
  for (int row = 20; row <= 22; ++row)
    for (int col = 40; col <= 64; ++col) screenCell(row, col).ch = 'z';
  const std::string before = page();
  const int beeps = harnessBeeps();
  const uint64_t start = harnessVirtualMs();
  toggleLineNumbers();
  EXPECT_EQ(settings.lineNumbers, 1);
  EXPECT_EQ(harnessBeeps(), beeps + 1);
  // The message stays for 15 pauses of 30 ms, 450 ms on the virtual clock.
  EXPECT_GE(harnessVirtualMs() - start, 15u * 30u);
  EXPECT_EQ(text(21, 40, 25), std::string(25, 'z'));
  EXPECT_EQ(at(24, 76), settings.colorCursor & 0x7F);
  EXPECT_EQ(windowDepth(), 0);
  (void)before;
}

TEST_F(MainFrameTest, TopBarClicksGiveTheItemLetters) {
  // Both ends of each zone. A separator belongs to the item on its right: column 7 is still View
  // and column 8 already Print.
  struct {
    int col;
    uint8_t letter;
  } cases[] = {{1, 'V'}, {7, 'V'}, {8, 'P'}, {15, 'P'}, {16, 'F'}, {22, 'F'}, {23, 'R'},
               {37, 'R'}, {38, 'X'}, {47, 'X'}, {48, 'D'}, {53, 'D'}, {54, 'S'}, {60, 'S'},
               {61, 'H'}, {67, 'H'}, {68, 'Q'}, {78, 'Q'}};
  for (auto& c : cases) {
    press(c.col, 3);
    EXPECT_EQ(topBarClick(), c.letter) << c.col;
    // topBarClick only names the item, so the release is still to be taken in; left in the script,
    // it would disturb the next press.
    waitRelease();
  }
  press(10, 3, 2);  // the right button gives nothing
  EXPECT_EQ(topBarClick(), 0);
  waitRelease();
}

TEST_F(MainFrameTest, InfoDisplayOffClearsRowOne) {
  for (int col = 1; col < 79; ++col) screenCell(1, col).ch = 'x';
  toggleInfoDisplay();
  EXPECT_EQ(listState.infoDisplay, 0);
  // Columns 1-78 only: the frame at both ends of the row is not part of the information line.
  EXPECT_EQ(text(1, 1, 78), std::string(78, ' '));
  EXPECT_EQ(at(1, 1), settings.colorNormal);
  toggleInfoDisplay();
  EXPECT_EQ(listState.infoDisplay, 1);
}

TEST_F(MainFrameTest, ByteCountsInNineCharacters) {
  struct {
    uint64_t value;
    const char* text;
  } cases[] = {{0, "        0"},           {123, "      123"},
               {999999999, "999999999"}, {1000000000, "    1.0 G"},
               {93400000000, "   93.4 G"}, {999999999999, "  999.9 G"},
               {1500000000000, "    1.5 T"}, {UINT64_MAX, "   18.4 E"}};
  for (auto& c : cases) {
    // Nine characters and the closing 0. Up to 999999999 the digits are written out; above that
    // the value is divided by thousands to one decimal, which is cut and not rounded: 999999999999
    // gives 999.9 G, not 1000.0 G.
    char out[10];
    formatByteCount(c.value, out);
    EXPECT_STREQ(out, c.text) << c.value;
  }
}

TEST_F(MainFrameTest, FreeSpaceAtColumn69) {
  drawFreeSpace();
  EXPECT_EQ(at(1, 69), settings.colorHighlight);
  // No fixed amount can be expected here, so the test asks only that the last of the nine cells
  // from column 69 is filled, as a right-aligned number does.
  EXPECT_NE(ch(1, 77), ' ');
}

// The Quit menu.

struct QuitCase {
  // Becomes part of the test's name, so it must be unique and made of letters, digits or
  // underscores.
  const char* what;
  std::vector<uint16_t> keys;
  // A letter for a choice, 0x1B for leaving the menu, or 0 when the user moved on to a
  // neighbouring menu.
  uint8_t answer;
  // 9 is Quit itself; after a 0 answer it names the menu to open next. Right wraps from 9 to 1,
  // left goes to 8.
  uint8_t topItem;
};

class QuitMenuKeys : public MainFrameTest, public ::testing::WithParamInterface<QuitCase> {};

TEST_P(QuitMenuKeys, Answer) {
  const QuitCase& c = GetParam();
  fillPattern();
  const std::string before = page();
  // The keys must be enough to end the menu: when the script runs dry, the harness throws instead
  // of waiting.
  for (uint16_t k : c.keys) harnessKey(k);
  EXPECT_EQ(quitMenu(), c.answer);
  EXPECT_EQ(topItem, c.topItem);
  // Whatever the answer, the menu has to put back every cell it covered, frame joints included.
  EXPECT_EQ(page(), before);
  EXPECT_EQ(windowDepth(), 0);
  EXPECT_EQ(mouse.minX, 8);  // the main limits again
  EXPECT_EQ(mouse.maxY, 192);
}

// Enter takes the lit item, at first Yes. One step down or up lights No, since two items wrap both
// ways, and Enter there answers 0x1B, whereas the letter N answers 'N'.
INSTANTIATE_TEST_SUITE_P(
    Keys, QuitMenuKeys,
    ::testing::Values(QuitCase{"Y", {'y'}, 'Y', 9}, QuitCase{"N", {'N'}, 'N', 9},
                      QuitCase{"Esc", {keyEsc}, 0x1B, 9}, QuitCase{"Enter", {keyEnter}, 'Y', 9},
                      QuitCase{"DownEnter", {keyDown, keyEnter}, 0x1B, 9},
                      QuitCase{"UpWrapsEnter", {keyUp, keyEnter}, 0x1B, 9},
                      QuitCase{"DownDownEnter", {keyDown, keyDown, keyEnter}, 'Y', 9},
                      QuitCase{"OthersIgnored", {'x', keyF1, '1', 'n'}, 'N', 9},
                      QuitCase{"RightToView", {keyRight}, 0, 1},
                      QuitCase{"LeftToHelp", {keyLeft}, 0, 8}),
    [](const ::testing::TestParamInfo<QuitCase>& i) { return std::string(i.param.what); });

TEST_F(MainFrameTest, QuitMenuClicks) {
  struct {
    int col, row;
    unsigned button;
    uint8_t answer;
    uint8_t topItem;
  } cases[] = {{60, 7, 1, 'Y', 9}, {60, 8, 1, 0x1B, 9}, {60, 9, 1, 0x1B, 9},
               {60, 7, 2, 'N', 9}, {56, 8, 1, 0, 8},    {79, 9, 1, 0, 1}};
  for (auto& c : cases) {
    // The pointer is moved first without a button, so that the press that follows is a new one at
    // its final place.
    harnessMouse(c.col, c.row, 0);
    harnessMouse(c.col, c.row, c.button);
    harnessMouse(c.col, c.row, 0);
    // Row 7 is Yes; row 9, No, and the gap on row 8 both answer 0x1B. The right button answers 'N'
    // even on the Yes row, and the frame columns 56 and 79 lead to the neighbouring menus.
    EXPECT_EQ(quitMenu(), c.answer) << c.col << "," << c.row;
    EXPECT_EQ(topItem, c.topItem) << c.col << "," << c.row;
  }
}

TEST_F(MainFrameTest, QuitMenuDrawing) {
  drawTitleBox();
  drawMenuBar();
  try {
    // No input is queued, so the menu draws itself, asks for a key and is left by the exception.
    // It never closes, and its picture stays on the page to be read.
    quitMenu();
  } catch (const HarnessInputExhausted&) {
  }
  EXPECT_EQ(text(5, 57, 17), "  Quit Quillmark?");
  EXPECT_EQ(text(7, 57, 12), "       [Y]es");
  EXPECT_EQ(text(9, 57, 11), "       [N]o");
  EXPECT_EQ(at(7, 57), settings.colorHighlight);
  // The bar of the lit item reaches the last column inside the frame, not just the end of its
  // text.
  EXPECT_EQ(at(7, 78), settings.colorHighlight);
  EXPECT_EQ(at(9, 60), menuColor);
  // The menu hangs from its item: the bar's lower line ends in a corner at column 68, is open
  // above the menu, and at column 79 the former corner becomes a side running down into the menu's
  // frame.
  EXPECT_EQ(ch(4, 68), 0xBC);
  EXPECT_EQ(ch(4, 70), ' ');
  EXPECT_EQ(ch(4, 79), 0xBA);
  EXPECT_EQ(ch(11, 56), 0xC8);
  EXPECT_EQ(at(4, 56), settings.colorNormal);
  EXPECT_EQ(topItem, 9);
  // The exception skipped the menu's own close, so its window is still on the stack and has to be
  // dropped here.
  windowStackReset();
}
