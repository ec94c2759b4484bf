// The Help pull-down, the help screen, the key-help screens and the title screen.
#include <gtest/gtest.h>

#include <string>

#include "console/banner.h"
#include "console/help.h"
#include "console/input.h"
#include "console/run_state.h"
#include "console/screen.h"
#include "console/windows.h"
#include "platform/harness.h"
#include "support/headless_screen.h"
#include "platform/platform.h"
#include "settings/settings_record.h"

namespace {

// Runs the help menu, the help screens and the title screen on a headless display and reads back
// characters, attributes, window depth and mouse state. Input is queued before the call, since the
// screens run synchronously. When the queue runs dry, the harness throws out of the waiting
// screen, and stopsWaiting catches that with the picture and windows still standing for
// inspection. When a closing key or click is queued, the screen returns by itself and the test
// checks what it put back. The title tests reuse the fixture and tell the overlaid banner layers
// apart by character and color.
class HelpTest : public ::testing::Test {
 protected:
  void SetUp() override { start(true); }
  void TearDown() override { platformEnd(); }

  // Can be called again inside a test: the monochrome title test restarts the screen this way
  // after SetUp has started it in color.
  static void start(bool color) { startHeadlessScreen(color); }

  // True means the screen drew itself and then asked for input that was not there. Only
  // HarnessInputExhausted is caught, so another exception still fails the test. Windows the screen
  // opened stay on the stack, because the throw skips its normal closing.
  template <class F>
  static bool stopsWaiting(F screen) {
    try {
      screen();
    } catch (const HarnessInputExhausted&) {
      return true;
    }
    // Reached when the screen returned without running out of input, so it did not stay open.
    return false;
  }
  // The result is shorter than length when the row text ends first, so a comparison with a
  // full-length string then fails.
  static std::string textAt(int row, int col, size_t length) {
    return harnessRowText(row).substr(static_cast<size_t>(col), length);
  }
  // Builds the key column of a help line: the label filled to nine characters with double-line
  // bars, then an arrowhead. "[ H]" has four characters and gets five bars; "[Page Dn]" already
  // has nine and gets none. The result is ten characters either way, so a description starts at
  // column 12 when the label starts at column 2.
  static std::string pad(const char* label) {
    std::string s = label;
    while (s.size() < 9) s.push_back('\xCD');
    return s + '\x10';
  }
};

TEST_F(HelpTest, HelpScreenLines) {
  EXPECT_TRUE(stopsWaiting([] { helpScreen(); }));
  EXPECT_EQ(harnessChar(0, 0), 0xC9);
  EXPECT_EQ(harnessChar(24, 79), 0xBC);
  EXPECT_EQ(textAt(1, 2, 58), "Use the cursor keys to move to the file you want to print.");
  EXPECT_EQ(textAt(2, 2, 44), "[Home] = top-left       [End] = bottom-right");
  EXPECT_EQ(textAt(3, 2, 44), "The space bar will mark or unmark the files.");
  EXPECT_EQ(textAt(4, 2, 50), std::string(50, ' '));
  const struct {
    int row;
    const char* label;
    std::string description;
  } lines[] = {
      {5, "[ H]", " Help menu"},
      {8, "[Alt-A]", " Shows Alt-keys  functions"},
      {10, "[Page Dn]", " Display more Files if any."},
      {11, "[ 0]", " Put you in Print\xFAMode0  normal"},
      {13, "[ 2]", " Print\xFAMode2  skips extra blank lines past 1"},
      {20, "[Alt-P]", " Preview # of pages printed for each P_mode"},
      {23, "[Esc]", " Quit."},
  };
  for (const auto& l : lines) {
    std::string expected = pad(l.label) + l.description;
    EXPECT_EQ(textAt(l.row, 2, expected.size()), expected) << l.row;
  }
  // The band, the colour samples and the function keys.
  for (int row : {1, 12, 23}) {
    // The band is four blank cells, columns 60 to 63, so only its attribute makes it visible; both
    // edge cells are checked for it.
    EXPECT_EQ(textAt(row, 60, 4), "    ") << row;
    EXPECT_EQ(harnessAttr(row, 60), settings.colorHighlight);
    EXPECT_EQ(harnessAttr(row, 63), settings.colorHighlight);
  }
  EXPECT_EQ(textAt(1, 65, 13), "TODAY FILES  ");
  EXPECT_EQ(textAt(2, 65, 13), "in this color");
  EXPECT_EQ(harnessAttr(2, 65), settings.colorToday);
  EXPECT_EQ(textAt(4, 65, 13), "Directories  ");
  EXPECT_EQ(harnessAttr(5, 70), settings.colorHighlight);
  EXPECT_EQ(textAt(7, 65, 13), "Mark files   ");
  EXPECT_EQ(harnessAttr(8, 65), settings.colorMark);
  EXPECT_EQ(textAt(11, 61, 2), "F1");
  EXPECT_EQ(textAt(17, 61, 3), "F10");
  EXPECT_EQ(harnessAttr(17, 61), settings.colorHighlight);
  EXPECT_EQ(textAt(13, 65, 12), "Pick Printer");
  EXPECT_EQ(textAt(15, 65, 14), "Make Directory");
  EXPECT_EQ(harnessAttr(15, 65), settings.colorNormal);
  EXPECT_GT(harnessMouseHideCount(), 0);  // the pointer is hidden while the screen waits
}

// The state set up here (text, attribute, cursor position) is deliberately unlike a fresh screen,
// so a value that was merely reset instead of restored would show. The hide count is taken before
// the call and must be the same afterwards, which means the hides and shows balance.
TEST_F(HelpTest, HelpScreenLeavesTheScreenAsItFoundIt) {
  console.attr = 0x1E;
  moveTo(12, 10);
  printText("list");
  moveTo(7, 3);
  const int hidden = harnessMouseHideCount();
  harnessKey('x');
  helpScreen();
  EXPECT_EQ(textAt(12, 10, 4), "list");
  EXPECT_EQ(harnessAttr(12, 10), 0x1E);
  EXPECT_EQ(console.attr, 0x1E);
  EXPECT_EQ(console.cursorRow, 7);
  EXPECT_EQ(console.cursorCol, 3);
  EXPECT_EQ(windowDepth(), 0);
  EXPECT_EQ(harnessMouseHideCount(), hidden);
  EXPECT_EQ(harnessPendingInput(), 0u);
}

TEST_F(HelpTest, ClickClosesTheHelpScreenAfterTheRelease) {
  harnessClick(30, 12);
  helpScreen();
  EXPECT_EQ(windowDepth(), 0);
  EXPECT_EQ(mouse.anyDown, 0);
}

TEST_F(HelpTest, AltKeysScreen) {
  EXPECT_TRUE(stopsWaiting([] { keyHelpScreen(keyHelpAlt); }));
  EXPECT_EQ(textAt(10, 14, 8), "ALT-KEYS");
  for (int col = 14; col < 22; ++col) EXPECT_EQ(harnessAttr(10, col), settings.colorHighlight);
  EXPECT_EQ(harnessChar(10, 12), 0xC9);
  // The title lies over the top frame line: its eight characters fill columns 14 to 21, and the
  // double line goes on at column 22.
  EXPECT_EQ(harnessChar(10, 22), 0xCD);
  EXPECT_EQ(harnessChar(10, 68), 0xBB);
  EXPECT_EQ(harnessChar(23, 68), 0xBC);
  EXPECT_EQ(harnessAttr(15, 68), settings.colorHighlight);
  EXPECT_EQ(textAt(12, 14, 30), "[Alt-A]    This Alt-Key Screen");
  EXPECT_EQ(textAt(14, 14, 26), "[Alt-C]    Change Colors  ");
  EXPECT_EQ(textAt(16, 14, 32), "[Alt-F]    Toggle Cursor Flash \x0F");
  EXPECT_EQ(textAt(18, 14, 38), "[Alt-M]    Toggle auto Mark advance  \x11");
  EXPECT_EQ(textAt(21, 14, 27), "[Alt-S]    Toggle Sound   \x0E");
  EXPECT_EQ(harnessAttr(21, 14), menuColor);
  EXPECT_EQ(harnessChar(12, 69), ' ');  // the window ends at column 68
}

TEST_F(HelpTest, CtrlKeysScreen) {
  EXPECT_TRUE(stopsWaiting([] { keyHelpScreen(keyHelpCtrl); }));
  EXPECT_EQ(textAt(10, 14, 9), "CTRL-KEYS");
  EXPECT_EQ(harnessAttr(10, 22), settings.colorHighlight);
  EXPECT_EQ(textAt(13, 14, 42), "[Ctrl-B]   Toggle Mouse Left/Right buttons");
  EXPECT_EQ(textAt(14, 14, 40), std::string(40, ' '));
  // A row without a key label: eleven blanks, the width of "[Ctrl-B]   ", place its text under the
  // descriptions at column 25.
  EXPECT_EQ(textAt(16, 14, 50), "           characters < 32  Except Tabs Lf CR.   \x15");
  EXPECT_EQ(textAt(22, 14, 52), "[Ctrl-X]   Toggle Sorting > Alpha - Extension - None");
  EXPECT_EQ(harnessChar(23, 68), 0xBC);
}

TEST_F(HelpTest, MouseScreenReachesColumn79) {
  EXPECT_TRUE(stopsWaiting([] { keyHelpScreen(keyHelpMouse); }));
  EXPECT_EQ(textAt(10, 14, 10), "MOUSE-KEYS");
  // The literal is split after \xFF because a hex escape takes in every hex digit that follows,
  // and the F of F10 would become part of it.
  EXPECT_EQ(textAt(10, 24, 17), "\xFF" "F10=This\xFFscreen\xFF");
  EXPECT_EQ(harnessAttr(10, 25), menuColor);
  EXPECT_EQ(harnessChar(10, 79), 0xBB);
  EXPECT_EQ(harnessChar(16, 79), 0xBA);
  EXPECT_EQ(harnessChar(23, 79), 0xBC);
  for (int row = 11; row <= 22; ++row) EXPECT_NE(harnessChar(row, 68), 0xBA) << row;  // no frame at 68
  EXPECT_EQ(textAt(12, 14, 43), "[Ctrl-B]   Reverse Left/Right mouse buttons");
  EXPECT_EQ(textAt(16, 14, 60), "Pressing the LEFT button will select the file. Pressing the ");
  EXPECT_EQ(textAt(20, 14, 65), "mouse and clicking the left button. Inside a menu the LEFT button");
  EXPECT_EQ(textAt(22, 14, 57), "If you reverse the buttons then reverse Left/Right above.");
}

TEST_F(HelpTest, KeyHelpScreenRestoresAndResetsTheKind) {
  console.attr = 0x5A;
  moveTo(9, 40);
  harnessKey(keyEsc);
  keyHelpScreen(keyHelpCtrl);
  EXPECT_EQ(helpKind, 0);
  EXPECT_EQ(console.attr, 0x5A);
  EXPECT_EQ(windowDepth(), 0);
  // Mouse positions count eight units to a cell, so this is column 55, row 9, or 440 and 72.
  EXPECT_EQ(mouse.mouseX, 55 * 8);
  EXPECT_EQ(mouse.mouseY, 9 * 8);
}

// The menu's items stand on every second row, item n on row 4 + 2n, from row 6 for item 1 to row
// 14 for item 5.
TEST_F(HelpTest, HelpMenu) {
  EXPECT_TRUE(stopsWaiting([] { helpMenu(); }));
  EXPECT_EQ(topItem, 8);
  EXPECT_EQ(textAt(6, 60, 13), "[H]elp screen");
  EXPECT_EQ(textAt(8, 60, 10), "[A]lt-keys");
  EXPECT_EQ(textAt(10, 60, 11), "[C]trl-keys");
  EXPECT_EQ(textAt(12, 60, 12), "[M]ouse help");
  EXPECT_EQ(textAt(14, 60, 12), "[Esc]  Abort");
  // The top border is open between columns 61 and 68: a lower right corner, six blanks, then a
  // lower left corner.
  EXPECT_EQ(harnessChar(4, 61), 0xBC);
  EXPECT_EQ(textAt(4, 62, 6), "      ");
  EXPECT_EQ(harnessChar(4, 68), 0xC8);
  EXPECT_EQ(harnessAttr(6, 55), settings.colorHighlight);
  EXPECT_EQ(harnessAttr(6, 78), settings.colorHighlight);
  EXPECT_EQ(harnessChar(16, 54), 0xC8);
}

// Two Downs move the bar from item 1 to item 3, on row 10. The letter h opens the help screen
// without moving the bar to its own item, so after the closing key the bar is still on item 3. The
// depth of 1 is the menu itself, waiting again.
TEST_F(HelpTest, HelpScreenReturnsToTheMenuWithTheBarWhereItWas) {
  harnessKey(keyDown);
  harnessKey(keyDown);
  harnessText("h");
  harnessKey('x');  // closes the help screen
  EXPECT_TRUE(stopsWaiting([] { helpMenu(); }));
  EXPECT_EQ(windowDepth(), 1);
  EXPECT_EQ(textAt(10, 60, 11), "[C]trl-keys");
  EXPECT_EQ(harnessAttr(10, 55), settings.colorHighlight);
  EXPECT_EQ(harnessAttr(6, 55), menuColor);
  EXPECT_EQ(menuItem, 3);
}

TEST_F(HelpTest, MenuKeysOpenTheirScreens) {
  harnessKey(keyF1);
  EXPECT_TRUE(stopsWaiting([] { helpMenu(); }));
  EXPECT_EQ(textAt(1, 2, 8), "Use the ");
  // The exception left the menu and the help screen open; without this reset the next menu would
  // start on top of their windows.
  windowStackReset();
  harnessText("m");
  EXPECT_TRUE(stopsWaiting([] { helpMenu(); }));
  EXPECT_EQ(textAt(10, 14, 10), "MOUSE-KEYS");
  windowStackReset();
  harnessKey(keyDown);
  harnessKey(keyEnter);  // Enter on item 2
  EXPECT_TRUE(stopsWaiting([] { helpMenu(); }));
  EXPECT_EQ(textAt(10, 14, 8), "ALT-KEYS");
}

// No exception is expected here: each key must make helpMenu return by itself. Left and Right
// leave with the neighbors of top item 8. The Right case runs while topItem is still 7 from the
// Left case, so getting 9 shows that the menu sets its own 8 first.
TEST_F(HelpTest, HelpMenuCloses) {
  const struct {
    uint16_t key;
    uint8_t topItem;
  } cases[] = {{keyEsc, 8}, {'q', 8}, {keyLeft, 7}, {keyRight, 9}};
  for (const auto& c : cases) {
    harnessKey(c.key);
    helpMenu();
    EXPECT_EQ(topItem, c.topItem);
    EXPECT_EQ(windowDepth(), 0);
  }
  harnessKey(keyUp);  // wraps to the Abort item
  harnessKey(keyEnter);
  helpMenu();
  EXPECT_EQ(windowDepth(), 0);
}

// The title screen.

class TitleTest : public HelpTest {};

// Counts of nonblank cells by banner layer; stray takes those that match no layer. maxCol is the
// rightmost nonblank column and stays -1 when nothing was drawn.
struct LayerCount {
  int base = 0, dots = 0, blocks = 0, stray = 0;
  int maxCol = -1;
};

// A cell belongs to a layer only if both its character and its attribute match, so a right
// character in a wrong color counts as stray. The scan keeps to rows 2 to 22, because the version
// field on row 0, the prompt on row 23 and the adapter code on row 24 would otherwise count as
// stray.
LayerCount countLayers() {
  LayerCount n;
  for (int row = 2; row <= 22; ++row) {
    for (int col = 0; col < 80; ++col) {
      const uint8_t ch = harnessChar(row, col), a = harnessAttr(row, col);
      if (ch == ' ') continue;
      if (row == 0 || row >= 23) continue;
      if (ch == 0xB0 && a == settings.colorNormal) ++n.base;
      else if (ch == 0xFA && a == settings.colorMark) ++n.dots;
      else if (ch == 0xB2 && a == settings.colorHighlight) ++n.blocks;
      else ++n.stray;
      if (col > n.maxCol) n.maxCol = col;
    }
  }
  return n;
}

TEST_F(TitleTest, BannerTextIsTwoBandsOfBlockLetters) {
  buildBanner();
  ASSERT_EQ(bannerText[0], '\r');
  // Lines: an empty first, seven, two empty, seven.
  std::string lines[16];
  int line = 0;
  for (const char* p = bannerText + 1; *p; ++p) {
    if (*p == '\r') {
      ++line;
      // Stops the test before a further line could write past the array.
      ASSERT_LT(line, 16);
    } else {
      lines[line].push_back(*p);
    }
  }
  // Fifteen separators for sixteen lines: the last line has no carriage return after it.
  EXPECT_EQ(line, 15);
  for (int i = 0; i < 16; ++i) {
    SCOPED_TRACE(i);
    EXPECT_LE(lines[i].size(), 54u);
    for (char c : lines[i]) EXPECT_TRUE(c == ' ' || c == '\xB0');
    const bool inBand = i < 7 || i >= 9;
    EXPECT_EQ(lines[i].empty(), !inBand);
  }
  // Letters are separated by columns blank in all seven lines of a band: five above, four below.
  auto letters = [&](int first) {
    // A letter is counted where a filled column follows a blank one or the left edge. Columns
    // filled, filled, blank, filled give 2. Lines may be shorter than 54, so a missing cell counts
    // as blank.
    int count = 0;
    bool inLetter = false;
    for (size_t col = 0; col < 54; ++col) {
      bool filled = false;
      for (int r = first; r < first + 7; ++r)
        if (col < lines[r].size() && lines[r][col] != ' ') filled = true;
      if (filled && !inLetter) ++count;
      inLetter = filled;
    }
    return count;
  };
  EXPECT_EQ(letters(0), 5);
  EXPECT_EQ(letters(9), 4);
}

TEST_F(TitleTest, ColourScreenDrawsThreeLayersAndWaitsForAKey) {
  harnessKey('x');
  titleScreen();
  EXPECT_EQ(harnessPendingInput(), 0u);
  const LayerCount n = countLayers();
  EXPECT_GT(n.base, 0);
  EXPECT_GT(n.dots, 0);
  EXPECT_GT(n.blocks, 0);
  EXPECT_EQ(n.stray, 0);
  EXPECT_LE(n.maxCol, 55);
  // The first band's top line: the base layer from row 3, the others a row lower.
  bool baseOnRow3 = false;
  for (int col = 0; col < 56; ++col)
    if (harnessChar(3, col) == 0xB0) baseOnRow3 = true;
  EXPECT_TRUE(baseOnRow3);
  for (int col = 0; col < 80; ++col) EXPECT_EQ(harnessChar(2, col), ' ');
  // The version field, the prompt and the adapter code.
  uint8_t inverted = static_cast<uint8_t>((settings.colorNormal & 0x88) | ((settings.colorNormal & 7) << 4) |
                                          ((settings.colorNormal >> 4) & 7));
  EXPECT_EQ(textAt(0, 49, 31), "     V5.85                     ");
  EXPECT_EQ(harnessAttr(0, 49), inverted);
  EXPECT_EQ(harnessAttr(0, 79), inverted);
  EXPECT_EQ(textAt(23, 55, 13), " Press a key ");
  EXPECT_EQ(harnessAttr(23, 55), settings.colorCursor);
  // Room for five digits and the terminating zero. The code is padded with zeros and fills columns
  // 74 to 78.
  char code[6];
  snprintf(code, sizeof code, "%05u", static_cast<unsigned>(console.adapterCode));
  EXPECT_EQ(textAt(24, 74, 5), code);
  EXPECT_EQ(console.attr, 0x30);
  EXPECT_EQ(console.transparentSpaces, 0);
}

// Because stray is also 0, the base layer is really absent: had it been drawn in another
// attribute, its cells would have been counted there.
TEST_F(TitleTest, MonochromeShowsOnlyTheTwoUpperLayers) {
  start(false);
  harnessKey('x');
  titleScreen();
  const LayerCount n = countLayers();
  EXPECT_EQ(n.base, 0);
  EXPECT_GT(n.dots, 0);
  EXPECT_GT(n.blocks, 0);
  EXPECT_EQ(n.stray, 0);
}

// The queued key is a probe: it must still be pending afterwards, which shows that the screen read
// no input although the prompt was drawn.
TEST_F(TitleTest, NoPauseGoesOnAtOnce) {
  settings.titlePause = 0;
  harnessKey('x');
  titleScreen();
  EXPECT_EQ(harnessPendingInput(), 1u);
  EXPECT_EQ(textAt(23, 55, 13), " Press a key ");
}

TEST_F(TitleTest, ClickEndsThePause) {
  harnessClick(10, 10);
  titleScreen();
  EXPECT_EQ(harnessPendingInput(), 0u);
}

}  // namespace
