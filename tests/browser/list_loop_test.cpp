// The list loop: cursor moves on full and partly filled pages, marks, Tab, the information line,
// clicks and the hot keys that return to the command loop.
#include "listing_fixture.h"

namespace {

struct MoveCase {
  const char* what;
  int entries;
  int fromRow, fromCol;
  uint16_t key;
  int toRow, toCol;
};

class CursorMoveTest : public ListingTest, public ::testing::WithParamInterface<MoveCase> {};

}  // namespace

TEST_P(CursorMoveTest, LandsWhereTheRulesSay) {
  const MoveCase& c = GetParam();
  files(c.entries);
  rebuild();
  moveTo(static_cast<uint8_t>(c.fromRow), static_cast<uint8_t>(c.fromCol));
  takeCursorCell();
  EXPECT_EQ(keys({c.key}), 0x1B);
  cursorAt(c.toRow, c.toCol);
  EXPECT_TRUE(cellAll(c.toRow, c.toCol, settings.colorCursor));
  if (c.toRow != c.fromRow || c.toCol != c.fromCol) {
    EXPECT_TRUE(cellAll(c.fromRow, c.fromCol, settings.colorNormal));
  }
}

// 45 entries: columns 1 and 14 full, column 27 rows 5-11. 38 entries: two full columns.
INSTANTIATE_TEST_SUITE_P(
    Rules, CursorMoveTest,
    ::testing::Values(MoveCase{"UpFromFirstStays", 45, 5, 1, keyUp, 5, 1},
                      MoveCase{"LeftFromFirstStays", 45, 5, 1, keyLeft, 5, 1},
                      MoveCase{"UpFromTopOfThirdColumn", 45, 5, 27, keyUp, 23, 14},
                      MoveCase{"UpWithinAColumn", 45, 9, 14, keyUp, 8, 14},
                      MoveCase{"DownAtBottomOfPartColumnStays", 45, 11, 27, keyDown, 11, 27},
                      MoveCase{"DownFromBottomOfFullColumn", 45, 23, 1, keyDown, 5, 14},
                      MoveCase{"DownBeforeAnEmptyColumn", 38, 23, 14, keyDown, 6, 1},
                      MoveCase{"RightToNeighbour", 45, 8, 1, keyRight, 8, 14},
                      MoveCase{"RightBeforeAnEmptyCell", 45, 12, 14, keyRight, 13, 1},
                      MoveCase{"RightFromLastOfFullPageStays", 114, 23, 66, keyRight, 23, 66},
                      MoveCase{"RightWrapsToNextRow", 114, 7, 66, keyRight, 8, 1},
                      MoveCase{"DownFromLastOfFullPageStays", 114, 23, 66, keyDown, 23, 66},
                      MoveCase{"LeftPassesOverEmptyCells", 45, 13, 1, keyLeft, 12, 14},
                      MoveCase{"LeftToPreviousRowEnd", 114, 9, 1, keyLeft, 8, 66},
                      MoveCase{"LeftWithinARow", 45, 9, 27, keyLeft, 9, 14},
                      MoveCase{"HomeGoesToFirst", 45, 9, 27, keyHome, 5, 1},
                      MoveCase{"EndGoesToLastDrawn", 45, 6, 1, keyEnd, 11, 27}),
    [](const ::testing::TestParamInfo<MoveCase>& i) { return std::string(i.param.what); });

TEST_F(ListingTest, SpaceMarksAndUnmarksFilesOnly) {
  dir("ADIR");
  file("A.TXT");
  rebuild();
  EXPECT_EQ(keys({keySpace}), 0x1B);  // on the directory: nothing
  EXPECT_EQ(status(5, 1), statusDirectory);
  EXPECT_EQ(keys({keyDown, keySpace, keyUp}), 0x1B);
  EXPECT_EQ(status(6, 1), statusMarked);
  EXPECT_TRUE(cellAll(6, 1, settings.colorMark));
  EXPECT_EQ(keys({keyDown, keySpace, keyUp}), 0x1B);
  EXPECT_EQ(status(6, 1), statusPlain);
  EXPECT_TRUE(cellAll(6, 1, settings.colorNormal));
}

TEST_F(ListingTest, SpaceOnATodayFileKeepsItsTodayState) {
  time_t now = std::time(nullptr);
  struct tm local;
  localtime_r(&now, &local);
  harnessSetClock(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, 12, 0, 0);
  takeDateTimeSnapshot();
  {
    std::ofstream out(host("NEW.TXT"));
    out << "new";
  }
  file("OTHER.TXT");
  rebuild();
  ASSERT_EQ(status(5, 1), statusToday);
  keys({keySpace, keyDown});
  EXPECT_EQ(status(5, 1), statusMarkedToday);
  EXPECT_TRUE(cellAll(5, 1, settings.colorMark));
  keys({keyUp, keySpace, keyDown});
  EXPECT_EQ(status(5, 1), statusToday);
  EXPECT_TRUE(cellAll(5, 1, settings.colorToday));
}

TEST_F(ListingTest, MarkAdvanceMarksAColumnTopToBottom) {
  files(5);
  rebuild();
  EXPECT_EQ(press(keyAltM), 0);
  EXPECT_EQ(settings.markAdvance, 1);
  keys({keySpace, keySpace, keySpace, keySpace, keySpace});
  for (int i = 0; i < 5; ++i) EXPECT_EQ(status(cellRow(i), cellCol(i)), statusMarked) << i;
  cursorAt(cellRow(4), cellCol(4));
}

TEST_F(ListingTest, TabTogglesEveryFileOfThePage) {
  dir("DIR1");
  file("A.TXT");
  file("B.TXT");
  file("C.TXT");
  rebuild();
  keys({keyDown, keySpace});  // A marked
  moveTo(7, 1);               // the cursor on B
  takeCursorCell();
  EXPECT_EQ(press(keyTab), 0);
  EXPECT_EQ(status(5, 1), statusDirectory);
  EXPECT_EQ(status(6, 1), statusPlain);
  EXPECT_EQ(status(7, 1), statusMarked);
  EXPECT_EQ(status(8, 1), statusMarked);
  cursorAt(7, 1);
  EXPECT_TRUE(cellAll(7, 1, settings.colorCursor));
  EXPECT_TRUE(cellAll(8, 1, settings.colorMark));
}

TEST_F(ListingTest, InformationLineOfA123ByteFile) {
  file("SMALL.TXT", std::string(123, 'a'));
  harnessSetFileTime(host("SMALL.TXT"), 1991, 3, 3, 9, 5, 0);
  dir("ADIR");
  rebuild();
  moveTo(6, 1);
  takeCursorCell();
  EXPECT_EQ(keys({}), 0x1B);
  std::string row = harnessRowText(1);
  EXPECT_EQ(row.substr(1, 9), "SMALL.TXT");
  EXPECT_EQ(row.substr(19, 9), "FILE SIZE");  // the size field starts on the colon
  EXPECT_EQ(row.substr(28, 9), "      123");
  EXPECT_EQ(row.substr(41, 24), "Mar.   3  1991   9:05 AM");
  EXPECT_EQ(harnessAttr(1, 28), settings.colorHighlight);
  EXPECT_EQ(harnessChar(1, 38), 0xBA);
  EXPECT_EQ(harnessAttr(1, 69), settings.colorHighlight);
  EXPECT_NE(row.substr(69, 9).find_first_not_of(' '), std::string::npos);  // the free space

  EXPECT_EQ(keys({keyUp}), 0x1B);  // the directory
  row = harnessRowText(1);
  EXPECT_EQ(row.substr(2, 11), "DIRECTORY \xBA");
  EXPECT_EQ(harnessAttr(1, 2), 0x70);
}

TEST_F(ListingTest, TheInformationLineShowsTheHostNameBehindAnAlias) {
  // Cells in 8.3 order: the aliases and names as the grid sorts them.
  file("README.TXT");
  file("readme.txt");
  file("My Quarterly Report 2026.txt");
  file("Notes v2.md");
  file("bad\xff\xfename.txt");
  file("verylongfilename_1.txt");
  file("verylongfilename_2.txt");
  rebuild();
  struct Case {
    int cell;
    const char* grid;  // as the cell shows it
    const char* info;  // the 18 columns of the name field
  } cases[] = {
      {0, "BAD__N~1.TXT", "bad\xFE\xFEname.txt     "},   // a mark for each byte that is not UTF-8
      {1, "MYQUAR~1.TXT", "My Quar...2026.txt"},  // its start and its end, which tell names apart
      {2, "NOTESV~1.MD", "Notes v2.md       "},
      {3, "README.TXT", "README.TXT        "},     // a valid 8.3 name looks as it always did
      {4, "README~1.TXT", "readme.txt        "},
      {5, "VERYLO~1.TXT", "verylon...me_1.txt"},
      {6, "VERYLO~2.TXT", "verylon...me_2.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.grid);
    EXPECT_EQ(entryName(c.cell), c.grid);
    moveTo(cellRow(c.cell), cellCol(c.cell));
    takeCursorCell();
    EXPECT_EQ(keys({}), 0x1B);
    const std::string row = harnessRowText(1);
    EXPECT_EQ(row.substr(1, 18), c.info);
    EXPECT_EQ(row.substr(19, 9), "FILE SIZE");
  }
}

// On a UTF-8 terminal the name behind an alias shows in its own characters, counted in columns.
TEST_F(ListingTest, TheInformationLineShowsNamesInTheirOwnCharacters) {
  const struct {
    const char* host;
    const char* info;  // the name field as UTF-8, 18 columns
  } cases[] = {
      {"日本語.txt", "日本語.txt        "},
      {"Ελληνικά.txt", "Ελληνικά.txt      "},
      {"cafe\xCC\x81 menu.txt", "cafe\xCC\x81 menu.txt     "},
      {"日本語のとても長いファイル名.txt", "日本語...ル名.txt "},
      {"\xF0\x9F\x9A\x80 launch.md", "\xF0\x9F\x9A\x80 launch.md      "},
      {"bad\xFFname.txt", "bad\xE2\x96\xA0name.txt      "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.host);
    file(c.host);
    rebuild();
    moveTo(cellRow(0), cellCol(0));
    takeCursorCell();
    EXPECT_EQ(keys({}), 0x1B);
    const std::string info = harnessRowUtf8(1);
    EXPECT_EQ(info.substr(std::strlen("\xE2\x95\x91"), std::strlen(c.info)), c.info);  // after the frame
    EXPECT_EQ(harnessRowText(1).substr(19, 9), "FILE SIZE");
    EXPECT_NE(entryName(0).find('~'), std::string::npos) << "the grid keeps the 8.3 alias";
    if (std::strcmp(c.host, "bad\xFFname.txt") != 0) ::unlink(host(c.host).c_str());
  }
  // A terminal that is not UTF-8: through code page 437, a small square for what it lacks.
  harnessSetUtf8Terminal(false);
  moveTo(cellRow(0), cellCol(0));
  takeCursorCell();
  EXPECT_EQ(keys({}), 0x1B);
  EXPECT_EQ(harnessRowText(1).substr(1, 18), "bad\xFEname.txt      ");
}

TEST_F(ListingTest, AltITurnsTheInformationLineOff) {
  file("A.TXT");
  rebuild();
  keys({});
  EXPECT_EQ(harnessRowText(1).substr(1, 5), "A.TXT");
  keys({keyAltI});
  EXPECT_EQ(listState.infoDisplay, 0);
  EXPECT_EQ(harnessRowText(1).substr(1, 37), std::string(37, ' '));
  EXPECT_EQ(harnessChar(1, 38), 0xBA);
}

TEST_F(ListingTest, EmptyCellShowsNotAValidTextFile) {
  rebuild();  // an empty directory
  console.attr = settings.colorCursor;
  drawInfoLine();
  EXPECT_EQ(harnessRowText(1).substr(2, 22), "Not a Valid Text File!");
  EXPECT_EQ(keys({keySpace}), 0x1B);  // Space on an empty page does nothing
  EXPECT_EQ(harnessChar(5, 13), ' ');
}

TEST_F(ListingTest, CommandKeysReturnUpperCaseLetters) {
  file("A.TXT");
  rebuild();
  struct {
    uint16_t key;
    uint8_t command;
  } cases[] = {{'v', 'V'}, {'P', 'P'}, {'f', 'F'}, {'r', 'R'}, {'x', 'X'}, {'d', 'D'},
               {'s', 'S'}, {'h', 'H'}, {keyF1, 'H'}, {'q', 0x1B}, {'Q', 0x1B}, {keyEnter, 0x0D},
               {keyEsc, 0x1B}, {'z', 'Z'}};
  for (auto& c : cases) EXPECT_EQ(press(c.key), c.command) << std::hex << c.key;
}

TEST_F(ListingTest, RequestKeysSetTheirFlags) {
  file("A.TXT");
  rebuild();
  EXPECT_EQ(press(0x1312), 0);  // Ctrl-R
  EXPECT_EQ(refreshRequested, 1);
  EXPECT_EQ(press(0x1910), 0);  // Ctrl-P
  EXPECT_EQ(pageRangeRequested, 1);
  harnessKey(keyEsc);
  listLoop();
  EXPECT_EQ(pageRangeRequested, 0);  // cleared on entry
}

TEST_F(ListingTest, PrintModeKeysRedrawTheStatusBar) {
  file("A.TXT");
  rebuild();
  keys({'2'});
  EXPECT_EQ(settings.printMode, 2);
  EXPECT_EQ(text(24, 9, 3), "II ");
  keys({'0'});
  EXPECT_EQ(text(24, 9, 3), "0  ");
}

TEST_F(ListingTest, AltFTwiceKeepsTheCursorColour) {
  file("A.TXT");
  rebuild();
  uint8_t cursor = settings.colorCursor;
  keys({keyAltF});
  EXPECT_EQ(settings.colorCursor, cursor ^ 0x80);
  EXPECT_EQ(harnessAttr(24, 70), settings.colorCursor);
  EXPECT_TRUE(cellAll(5, 1, settings.colorCursor));
  keys({keyAltF});
  EXPECT_EQ(settings.colorCursor, cursor);
}

TEST_F(ListingTest, ClickSelectsAndASecondClickOpens) {
  files(30);
  rebuild();
  harnessClick(20, 7);  // F0021: row 7, column 14
  harnessKey(keyEsc);
  EXPECT_EQ(listLoop(), 0x1B);
  cursorAt(7, 14);
  EXPECT_EQ(harnessRowText(1).substr(1, 9), "F0021.TXT");  // the information line followed
  harnessClick(25, 7);
  EXPECT_EQ(listLoop(), 0x0D);
  harnessClick(40, 7);  // an empty cell: the cursor stays
  harnessKey(keyEsc);
  EXPECT_EQ(listLoop(), 0x1B);
  cursorAt(7, 14);
  EXPECT_TRUE(cellAll(7, 14, settings.colorCursor));
}

// The wheel moves the cursor bar one row a notch, as Down and Up do, wherever the pointer is.
TEST_F(ListingTest, TheWheelMovesTheBarARowANotch) {
  struct Case {
    int fromRow, fromCol;
    std::vector<int> notches;  // positive: towards the user (down)
    int toRow, toCol;
  } cases[] = {
      {5, 1, {1}, 6, 1},
      {5, 1, {3}, 8, 1},
      {9, 14, {-2}, 7, 14},
      {23, 1, {1}, 5, 14},       // from the bottom of a full column to the top of the next
      {5, 27, {-1}, 23, 14},
      {5, 1, {-1}, 5, 1},        // above the first entry: stays
      {8, 1, {2, -1}, 9, 1},
  };
  for (const Case& c : cases) {
    files(45);
    rebuild();
    moveTo(static_cast<uint8_t>(c.fromRow), static_cast<uint8_t>(c.fromCol));
    takeCursorCell();
    for (int n : c.notches) harnessWheel(40, 2, n);  // on the menu bar: outside the pointer's limits
    harnessKey(keyEsc);
    EXPECT_EQ(listLoop(), 0x1B);
    cursorAt(c.toRow, c.toCol);
    EXPECT_TRUE(cellAll(c.toRow, c.toCol, settings.colorCursor)) << c.fromRow << "," << c.fromCol;
  }
}

TEST_F(ListingTest, RightClickMarksAndWithAdvanceMovesOn) {
  files(30);
  rebuild();
  harnessClick(3, 9, 2);
  harnessKey(keyEsc);
  EXPECT_EQ(listLoop(), 0x1B);
  EXPECT_EQ(status(9, 1), statusMarked);
  cursorAt(9, 1);
  settings.markAdvance = 1;
  harnessClick(16, 5, 2);
  harnessKey(keyEsc);
  EXPECT_EQ(listLoop(), 0x1B);
  EXPECT_EQ(status(5, 14), statusMarked);
  cursorAt(6, 14);
  EXPECT_EQ(mouse.mouseY, 6 * 8);
  EXPECT_EQ(mouse.mouseX, 14 * 8);
}

TEST_F(ListingTest, TopBarAndStatusBarClicks) {
  files(3);
  rebuild();
  harnessClick(3, 3);
  EXPECT_EQ(listLoop(), 'V');
  harnessClick(70, 3);
  EXPECT_EQ(listLoop(), 0x1B);  // Quit QM
  harnessClick(30, 3);
  EXPECT_EQ(listLoop(), 'R');
  harnessClick(33, 24);  // "All Mark Tog"
  EXPECT_EQ(listLoop(), 0);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(status(cellRow(i), cellCol(i)), statusMarked);
  harnessClick(5, 4);  // the "[~Page Dn~]" hint row without a hint: PgDn does nothing
  EXPECT_EQ(listLoop(), 0);
  EXPECT_EQ(entryName(0), "F0000.TXT");
}

// An entry that cannot be read says why beside "Not a Valid Text File!", over the divider; the next
// entry's line is drawn as ever, the divider and the free space back.
TEST_F(ListingTest, TheInformationLineSaysWhyAnEntryCannotBeRead) {
  file("A.TXT");
  file("GONE.TXT");
  rebuild();
  EXPECT_EQ(keys({}), 0x1B);
  std::vector<Cell> row1, row2;
  for (int c = 0; c < 80; ++c) {
    row1.push_back(harnessCell(1, c));
    row2.push_back(harnessCell(2, c));
  }
  ASSERT_EQ(::unlink(host("GONE.TXT").c_str()), 0);
  EXPECT_EQ(keys({keyDown}), 0x1B);
  const std::string reason = "No such file or directory";
  EXPECT_EQ(harnessRowText(1).substr(1, 50), " Not a Valid Text File! " + reason + std::string(50 - 24 - reason.size(), ' '));
  EXPECT_EQ(harnessAttr(1, 25), settings.colorCursor);
  EXPECT_EQ(keys({keyUp}), 0x1B);
  for (int c = 0; c < 80; ++c) {
    EXPECT_EQ(harnessCell(1, c), row1[c]) << c;
    EXPECT_EQ(harnessCell(2, c), row2[c]) << c;
  }
  // An empty cell has no reason: the line as ever.
  rebuild();
  ::unlink(host("A.TXT").c_str());
  rebuild();
  console.attr = settings.colorCursor;
  drawInfoLine();
  EXPECT_EQ(harnessRowText(1).substr(1, 37), " Not a Valid Text File!" + std::string(14, ' '));
}
