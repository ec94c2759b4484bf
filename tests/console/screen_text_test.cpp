/*
 * Checks the routines that put text on an 80 by 25 page by calling them and reading the page back
 * cell by cell. They share the console fields: moveTo picks the cell, attr gives the colour, and
 * printing moves outPos and cursorCol on, so a case sets its fields and calls moveTo before
 * printText. Reads of ch, at and text show what is on the page, while the harness calls show what
 * reached the terminal's own cursor. The last cases print UTF-8 and compare whole rows as UTF-8.
 */
#include "console_fixture.h"

using ScreenText = ConsoleTest;

TEST_F(ScreenText, HighlightMarkColoursOnlyTheNextCharacter) {
  console.attr = 0x07;
  moveTo(5, 10);
  printText("A\x01L");
  EXPECT_EQ(text(5, 10, 2), "AL");
  EXPECT_EQ(at(5, 10), 0x07);
  EXPECT_EQ(at(5, 11), settings.colorHighlight);
  EXPECT_EQ(console.attr, 0x07);
  // The mark takes no cell of its own: three bytes are printed, but the column goes only from 10
  // to 12.
  EXPECT_EQ(console.cursorCol, 12);

  moveTo(6, 0);
  // The literal is split before E because E is a hex digit, and "\x01E" would be read as one
  // escape. H, L and P are not hex digits.
  printText("\x01H\x01" "E\x01L\x01P x");
  for (int c = 0; c < 4; ++c) EXPECT_EQ(at(6, c), settings.colorHighlight) << c;
  EXPECT_EQ(at(6, 4), 0x07);
  EXPECT_EQ(text(6, 0, 6), "HELP x");
}

TEST_F(ScreenText, HighlightMarkAtTheEndStopsAtTheTerminator) {
  moveTo(2, 0);
  // The byte after the mark is the terminator. A routine that took it for the character to colour
  // would run on and print Y.
  const char tail[] = {'X', 0x01, 0x00, 'Y', 0x00};
  printText(tail);
  EXPECT_EQ(ch(2, 0), 'X');
  EXPECT_EQ(ch(2, 1), ' ');
  EXPECT_EQ(console.cursorCol, 1);
}

TEST_F(ScreenText, TildesAndFFAreShownAsTheyAre) {
  moveTo(4, 1);
  printText("[~Page Dn~]\xFF");
  EXPECT_EQ(text(4, 1, 12), "[~Page Dn~]\xFF");
}

TEST_F(ScreenText, TransparentSpacesKeepTheFrameBeneath) {
  setWindow(0, 0, 2, 79);
  drawFrame();
  // Set after drawFrame, so the frame is already there. The twelve spaces cover columns 12 to 23:
  // they move the position on but write neither character nor attribute, and PATH: starts at
  // column 24.
  console.transparentSpaces = 1;
  console.attr = settings.colorMark;
  moveTo(0, 12);
  printText("            PATH:");
  for (int c = 12; c < 24; ++c) {
    EXPECT_EQ(ch(0, c), 0xCD) << c;
    EXPECT_EQ(at(0, c), 0x07) << c;
  }
  EXPECT_EQ(text(0, 24, 5), "PATH:");
  EXPECT_EQ(at(0, 24), settings.colorMark);
}

TEST_F(ScreenText, LineBreakReturnsToWinLeftNotToTheStartColumn) {
  console.winLeft = 3;
  moveTo(10, 20);
  printText("ab\rcd");
  EXPECT_EQ(text(10, 20, 2), "ab");
  EXPECT_EQ(text(11, 3, 2), "cd");
  EXPECT_EQ(console.cursorRow, 11);
  EXPECT_EQ(console.cursorCol, 5);
  EXPECT_EQ(harnessCursorRow(), 11);
  EXPECT_EQ(harnessCursorCol(), 5);
}

TEST_F(ScreenText, OverlongLineRunsOnToTheNextRowAndStopsAtTheEndOfThePage) {
  moveTo(3, 78);
  printText("xyz");
  EXPECT_EQ(ch(3, 78), 'x');
  EXPECT_EQ(ch(3, 79), 'y');
  EXPECT_EQ(ch(4, 0), 'z');
  // The column is counted on without wrapping, 78 + 3 = 81, although z went to the next row: cells
  // are written by the linear outPos.
  EXPECT_EQ(console.cursorCol, 81);
  // Past the last cell nothing is written outside the page.
  moveTo(24, 78);
  // The start is cell 24 * 80 + 78 = 1998 and the page ends at cell 1999, so only 1 and 2 are
  // written. outPos still counts all five characters, which gives 2003.
  printText("12345");
  EXPECT_EQ(ch(24, 79), '2');
  EXPECT_EQ(console.outPos, 2003);
}

TEST_F(ScreenText, BannerDrawsB0AsTheFill) {
  console.bannerFill = 0xB2;
  console.transparentSpaces = 1;
  moveTo(3, 0);
  // A letter under the banner's space shows that printBanner honours transparentSpaces too.
  screenCell(3, 1).ch = 'Q';
  printBanner("\xB0 \xB0");
  EXPECT_EQ(ch(3, 0), 0xB2);
  EXPECT_EQ(ch(3, 1), 'Q');
  EXPECT_EQ(ch(3, 2), 0xB2);
  moveTo(4, 0);
  // The swap for bannerFill belongs to printBanner; printText shows 0xB0 itself while bannerFill
  // is still set.
  printText("\xB0");
  EXPECT_EQ(ch(4, 0), 0xB0);
}

TEST_F(ScreenText, PutCellLeavesCursorFieldsAlone) {
  moveTo(7, 7);
  setCursor();
  putCell('Z');
  EXPECT_EQ(ch(7, 7), 'Z');
  // putCell writes at outPos and moves only outPos on, from 567 to 568.
  EXPECT_EQ(console.outPos, 7 * 80 + 8);
  EXPECT_EQ(console.cursorCol, 7);
  EXPECT_EQ(harnessCursorCol(), 7);
}

TEST_F(ScreenText, SetCursorTreatsTheRowAsSigned) {
  // Read as a signed byte, 255 is -1, which setCursor raises to row 0 and stores back in
  // cursorRow.
  console.cursorRow = 255;
  console.cursorCol = 9;
  setCursor();
  EXPECT_EQ(console.cursorRow, 0);
  EXPECT_EQ(harnessCursorRow(), 0);
  EXPECT_EQ(harnessCursorCol(), 9);
}

TEST_F(ScreenText, StepLeftWrapsToTheRowAboveAndStopsAtTheOrigin) {
  moveTo(3, 0);
  stepLeft();
  EXPECT_EQ(console.cursorRow, 2);
  EXPECT_EQ(console.cursorCol, 79);
  EXPECT_EQ(console.outPos, 3 * 80);  // outPos is not touched
  moveTo(0, 0);
  stepLeft();
  EXPECT_EQ(console.cursorRow, 0);
  EXPECT_EQ(console.cursorCol, 0);
}

TEST_F(ScreenText, StepRightWrapsToTheNextRowAndMovesTheCursor) {
  moveTo(4, 79);
  stepRight();
  EXPECT_EQ(console.cursorRow, 5);
  EXPECT_EQ(console.cursorCol, 0);
  // Unlike stepLeft, stepRight brings outPos along: 5 * 80 + 0 = 400.
  EXPECT_EQ(console.outPos, 400);
  EXPECT_EQ(harnessCursorRow(), 5);
  EXPECT_EQ(harnessCursorCol(), 0);
}

TEST_F(ScreenText, InvertAttrSwapsTheColourBitsAndKeepsBlinkAndBright) {
  // Bits 0-2 and 4-6 change places, while bit 3 (bright) and bit 7 (blink) stay. 0x1F has 7 on 1
  // with bright set and becomes 1 on 7, still bright: 0x79. 0x6E has 6 in both halves and so does
  // not change.
  struct { uint8_t in, out; } cases[] = {{0x07, 0x70}, {0x1F, 0x79}, {0x8C, 0xC8}, {0x6E, 0x6E}, {0x31, 0x13}};
  for (auto c : cases) {
    console.attr = c.in;
    invertAttr();
    EXPECT_EQ(console.attr, c.out) << int(c.in);
  }
}

struct NumberCase {
  uint16_t value;
  // The width in cells. 0 and 9 both give five cells, and a number too long for its width keeps
  // its low digits: 1234 in 2 shows 34.
  int places;
  // 1 pads with zeros, 0 with spaces. With 0 the value 0 shows no digit at all, only blanks.
  int zeroMode;
  const char* shown;
};

TEST_F(ScreenText, WriteNumberPlacesAndLeadingZeros) {
  const NumberCase cases[] = {
      {0, 3, 0, "   "},    {0, 3, 1, "000"},     {7, 1, 0, "7"},       {42, 5, 0, "   42"},
      {42, 5, 1, "00042"}, {65535, 5, 0, "65535"}, {105, 3, 0, "105"},  {3, 0, 0, "    3"},
      {3, 9, 1, "00003"},  {1234, 2, 0, "34"},
  };
  for (const NumberCase& c : cases) {
    // Refilled for each case, so that the cell after the number holds a known letter and not a
    // digit from the case before.
    fillPattern();
    moveTo(9, 10);
    writeNumber(c.value, c.places, c.zeroMode);
    const int n = static_cast<int>(std::string(c.shown).size());
    EXPECT_EQ(text(9, 10, n), c.shown) << c.value << " in " << c.places;
    EXPECT_EQ(ch(9, 10 + n), 'a' + (9 * 80 + 10 + n) % 26) << "one cell too many";
    EXPECT_EQ(console.cursorCol, 10 + n);
  }
}

TEST_F(ScreenText, WriteTimeInTwelveHourForm) {
  // The text is nine cells wide, with the hour right-aligned in the first three. Hour 0 shows as
  // 12 AM, 12 stays 12 PM, and 13 becomes 1 PM; minutes keep their leading zero.
  struct { uint8_t hour, minute; const char* shown; } cases[] = {
      {0, 5, " 12:05 AM"}, {13, 0, "  1:00 PM"}, {12, 30, " 12:30 PM"},
      {11, 59, " 11:59 AM"}, {23, 9, " 11:09 PM"}, {1, 1, "  1:01 AM"},
  };
  for (auto c : cases) {
    moveTo(1, 40);
    writeTime(c.hour, c.minute);
    EXPECT_EQ(text(1, 40, 9), c.shown) << int(c.hour) << ":" << int(c.minute);
  }
}

TEST_F(ScreenText, ClearWindowBlanksOnlyTheRectangle) {
  fillPattern();
  console.attr = 0x1E;
  setWindow(5, 10, 6, 12);
  clearWindow();
  EXPECT_EQ(ch(5, 10), ' ');
  // Both corners belong to the rectangle, and the blanks take console.attr.
  EXPECT_EQ(at(6, 12), 0x1E);
  EXPECT_EQ(ch(5, 9), 'a' + (5 * 80 + 9) % 26);
  EXPECT_EQ(ch(7, 10), 'a' + (7 * 80 + 10) % 26);
  clearScreen();
  EXPECT_EQ(ch(24, 79), ' ');
  // clearScreen uses 0x07 whatever attr was set to above, and it ignores the window rectangle.
  EXPECT_EQ(at(0, 0), 0x07);
}

TEST_F(ScreenText, CursorShapeHidesAndShows) {
  showCursor();
  EXPECT_TRUE(harnessCursorVisible());
  hideCursor();
  EXPECT_FALSE(harnessCursorVisible());
}

TEST_F(ScreenText, DisplayDetectionFollowsTheTerminal) {
  detectVideo();
  detectAdapter();
  EXPECT_EQ(console.videoSegment, 0xB800);
  EXPECT_EQ(console.statusPort, 0x3DA);
  EXPECT_EQ(console.adapterCode, 5);
  EXPECT_EQ(console.retraceWait, 0);
  harnessSetColor(false);
  // The fields change only when detection runs, so both calls are repeated after the switch to
  // monochrome.
  detectVideo();
  detectAdapter();
  EXPECT_EQ(console.videoSegment, 0xB000);
  EXPECT_EQ(console.statusPort, 0x3BA);
  EXPECT_EQ(console.adapterCode, 1);
  EXPECT_EQ(console.retraceWait, 0);
}

// Text beyond code page 437: one cell a cluster, two for a wide one, never half of one.
TEST_F(ScreenText, Utf8TextTakesACellAClusterAndTwoForAWideOne) {
  console.attr = 0x1E;
  const struct {
    const char* name;
    std::string text;
    // A wide character that would pass this limit is left out and its free column counts as a
    // blank: two characters take 4 of 5 columns, the third would need 6, and the result is 5. The
    // edge of the page cuts in the same way, at column 79.
    int maxColumns;
    int columns;
    const char* row;  // what the row shows from column 70, as UTF-8
  } cases[] = {
      {"greek", "\xCE\x9A\xCE\xB1\xCE\xBB\xCE\xB7", 9, 4, "\xCE\x9A\xCE\xB1\xCE\xBB\xCE\xB7      "},
      {"decomposed accent", "cafe\xCC\x81", 9, 4, "cafe\xCC\x81      "},
      {"cjk cut at the limit", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", 5, 5, "\xE6\x97\xA5\xE6\x9C\xAC      "},
      {"invalid byte", "a\xFF" "b", 9, 3, "a\xEF\xBF\xBD" "b       "},
      {"wide in the last column", "abcdefghi\xE6\x97\xA5", 12, 10, "abcdefghi "},
  };
  for (const auto& c : cases) {
    // Wipes the previous case's text and sets 0x07, so the 0x1E found below must come from
    // printUtf8.
    for (int col = 70; col < 80; ++col) pokeCell(3, static_cast<uint8_t>(col), ' ', 0x07);
    moveTo(3, 70);
    const int columns =
        printUtf8(reinterpret_cast<const uint8_t*>(c.text.data()), c.text.size(), c.maxColumns);
    EXPECT_EQ(columns, c.columns) << c.name;
    EXPECT_EQ(console.cursorCol, 70 + c.columns) << c.name;
    // substr counts bytes, which equal columns here only because the 70 cells before hold one-byte
    // characters.
    EXPECT_EQ(harnessRowUtf8(3).substr(70), c.row) << c.name;
    EXPECT_EQ(at(3, 70), 0x1E) << c.name;
  }
  moveTo(3, 70);
  printUtf8(reinterpret_cast<const uint8_t*>("\xE6\x97\xA5"), 3, 2);
  EXPECT_EQ(screenCell(3, 70).flags, kCellWide);
  EXPECT_EQ(screenCell(3, 71).flags, kCellTail);
}

// A host name in a question's row: its own characters on a UTF-8 terminal, a long one cut around
// "..." by columns; through code page 437 elsewhere.
TEST_F(ScreenText, AHostNameShowsInItsOwnCharactersOnAUtf8Terminal) {
  const struct {
    bool utf8;
    const char* name;
    // Width in columns, not bytes. In the case with 15, "C:\S" takes 4, the dots 3, two wide
    // characters 4 and ".txt" 4, which fills it exactly.
    uint8_t room;
    // A byte that is not valid UTF-8 shows as a black square, and so does a character that code
    // page 437 lacks when the terminal is not UTF-8.
    const char* shown;  // the row from column 2 as UTF-8
  } cases[] = {
      {true, "C:\\SUB\\\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E.txt", 30, "C:\\SUB\\\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E.txt"},
      {true, "C:\\SUB\\caf\xC3\xA9 \xFF.txt", 30, "C:\\SUB\\caf\xC3\xA9 \xE2\x96\xA0.txt"},
      {true, "C:\\SUB\\\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E.txt", 15,
       "C:\\S...\xE6\x9C\xAC\xE8\xAA\x9E.txt"},
      {false, "C:\\SUB\\caf\xC3\xA9 \xE6\x97\xA5.txt", 30, "C:\\SUB\\caf\xC3\xA9 \xE2\x96\xA0.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    harnessSetUtf8Terminal(c.utf8);
    for (int col = 0; col < 80; ++col) pokeCell(7, static_cast<uint8_t>(col), ' ', 0x07);
    hostNameMiddleAt(7, 2, c.name, c.room);
    std::string row = harnessRowUtf8(7).substr(2);
    while (!row.empty() && row.back() == ' ') row.pop_back();
    EXPECT_EQ(row, c.shown);
  }
}
