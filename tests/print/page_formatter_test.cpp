// The page formatter's byte streams: print modes, header counting, line numbers, SKIPS, box
// translation, page ranges, the print width and form feeds.
#include "print_fixture.h"

namespace {

class FormatterTest : public PrintTest {
 protected:
  // The base set-up comes first because it puts the settings back to their defaults, which would
  // undo the page size given here. Tests that call fresh() without setting a page size still count
  // on the eight-line page.
  void SetUp() override {
    PrintTest::SetUp();
    settings.pageLength = 10;  // 8 lines a page in modes 1-3, 10 in mode 0
    settings.skipLines = 2;
  }
};

TEST_F(FormatterTest, ModeOneCutsPagesWithTheFormFeedCode) {
  settings.headerOff = 1;
  EXPECT_EQ(printFile(lines(1, 10)), lines(1, 8) + "\f" + lines(9, 10) + "\f");
}

TEST_F(FormatterTest, ModeOneHeaderCountsFiveLinesOfTheFirstPage) {
  EXPECT_EQ(printFile(lines(1, 12)),
            header() + lines(1, 3) + "\f" + lines(4, 11) + "\f" + lines(12, 12) + "\f");
}

TEST_F(FormatterTest, ModeZeroSendsEveryByteAndEjectsOnlyByTheEndRule) {
  settings.printMode = 0;
  // Escape sequences and other control bytes pass unchanged; pages of 10 lines follow each other.
  EXPECT_EQ(printFile("\x1B@\x01\x0E" + lines(1, 12)), header() + "\x1B@\x01\x0E" + lines(1, 12) + "\f");
}

TEST_F(FormatterTest, ModeZeroGivesNoFormFeedAfterAPageThatJustEnded) {
  settings.printMode = 0;
  settings.headerOff = 1;
  EXPECT_EQ(printFile(lines(1, 10)), lines(1, 10));
  // The tenth line feed has already moved the count to page 2, which is empty, so there is nothing
  // to eject.
  EXPECT_EQ(printState.pageNumber, 2);
}

TEST_F(FormatterTest, ModeZeroFormFeedsStartPagesAndResetTheLineCount) {
  settings.printMode = 0;
  settings.headerOff = 1;
  // After the file's form feed only one line stands on the page: no closing form feed.
  EXPECT_EQ(printFile("A\r\n\fB\r\n"), "A\r\n\fB\r\n");
  EXPECT_EQ(printState.pageNumber, 2);
}

TEST_F(FormatterTest, ModeZeroClosesAPageOfMoreThanOneLine) {
  settings.printMode = 0;
  settings.headerOff = 1;
  EXPECT_EQ(printFile("A\r\n\fB\r\nC\r\n"), "A\r\n\fB\r\nC\r\n\f");
}

TEST_F(FormatterTest, ModeOneWithTheFilterOffEndsThePageAtTheFilesFormFeed) {
  settings.headerOff = 1;
  settings.filterControls = 0;
  // The file's form feed ends the page by itself: no form-feed code after it.
  EXPECT_EQ(printFile("A\r\n\fB\r\n\x1B"), "A\r\n\fB\r\n\x1B\f");
  EXPECT_EQ(printState.pageNumber, 2);
}

TEST_F(FormatterTest, ModeOneFilterDropsControlBytesButKeepsTabsAndLineEnds) {
  settings.headerOff = 1;
  // The filter takes out ESC, 0x01 and the form feed but not 0x7F. The literals are split because
  // B is a hex digit and would join the escape before it.
  EXPECT_EQ(printFile("A\t\x1B\x01\f\x7F" "B\r\n"), "A\t\x7F" "B\r\n\f");
}

TEST_F(FormatterTest, BlankLinesBetweenTextInEachMode) {
  settings.headerOff = 1;
  const std::string text = "A\r\n\r\n\r\n\r\nB\r\n";
  // The same three empty lines go through each mode; only the number of line feeds kept between A
  // and B differs.
  const struct {
    uint8_t mode;
    std::string out;
  } cases[] = {
      {0, "A\r\n\n\n\nB\r\n\f"},  // a carriage return in column 0 is never sent
      {1, "A\r\n\n\n\nB\r\n\f"},
      {2, "A\r\n\nB\r\n\f"},      // one empty line stands
      {3, "A\r\nB\r\n\f"},        // none stands
  };
  for (const auto& c : cases) {
    fresh();
    settings.headerOff = 1;
    settings.printMode = c.mode;
    EXPECT_EQ(printFile(text), c.out) << "mode " << int(c.mode);
  }
}

// Page 1 has three lines left under the header. In mode 2 they are L1, its empty line and L2, so
// the empty line after L2 opens page 2. In mode 3 they are L1 to L3, because a dropped line feed
// does not use up a line of the page.
TEST_F(FormatterTest, ModesTwoAndThreeWithTheHeaderCountOnlyTheLinesSent) {
  for (uint8_t mode : {2, 3}) {
    fresh();
    settings.printMode = mode;
    std::string text;
    for (int i = 1; i <= 5; ++i) text += "L" + std::to_string(i) + "\r\n\r\n\r\n";
    // Mode 2: each text line and one empty line; mode 3: text lines only.
    const std::string expected =
        mode == 2 ? header() + "L1\r\n\nL2\r\n\f" + "\nL3\r\n\nL4\r\n\nL5\r\n\n\f"
                  : header() + "L1\r\nL2\r\nL3\r\n\f" + "L4\r\nL5\r\n\f";
    EXPECT_EQ(printFile(text), expected) << "mode " << int(mode);
  }
}

// The blanks are sent as they arrive, before the formatter can know that the line holds nothing
// else. The carriage return is then no longer in column 0 and goes out too; only the line feed can
// still be held back.
TEST_F(FormatterTest, ModeThreeSendsTheBlanksOfABlankLineWithoutItsLineFeed) {
  settings.headerOff = 1;
  settings.printMode = 3;
  EXPECT_EQ(printFile("A\r\n  \r\nB\r\n"), "A\r\n  \rB\r\n\f");
}

TEST_F(FormatterTest, LineNumbersStandOnTheSheetOfTheirLine) {
  settings.headerOff = 1;
  settings.lineNumbers = 1;
  std::string expected;
  for (int i = 1; i <= 8; ++i) expected += num(i) + lines(i, i);
  // The page's form-feed code goes out before the next line's number.
  expected += "\f";
  for (int i = 9; i <= 10; ++i) expected += num(i) + lines(i, i);
  expected += "\f";
  EXPECT_EQ(printFile(lines(1, 10)), expected);
}

TEST_F(FormatterTest, LineNumbersWithTheHeaderInModeZero) {
  settings.printMode = 0;
  settings.lineNumbers = 1;
  // The header's lines are counted for the page but not numbered, so the file's first line is
  // number 1.
  EXPECT_EQ(printFile("A\r\nB\r\n"), header() + num(1) + "A\r\n" + num(2) + "B\r\n" + "\f");
}

TEST_F(FormatterTest, LineNumbersStayTruePastFiveDigitsAndWidenOnlyThere) {
  settings.headerOff = 1;
  settings.printMode = 0;
  settings.lineNumbers = 1;
  std::string text;
  // Long enough to pass both 65535, where a 16-bit counter would start again at 0, and 99999, the
  // last number of five digits.
  for (int i = 0; i < 100001; ++i) text += "x\r\n";
  const std::string out = printFile(text);
  // A number is a carriage return, five right-aligned columns and a blank. From 100000 on it takes
  // a sixth digit rather than losing one.
  for (const char* run : {"\r65535 x\r\n\r65536 x\r\n\r65537 x\r\n", "\r99999 x\r\n\r100000 x\r\n\r100001 x\r\n",
                          "\r    1 x\r\n"})
    EXPECT_NE(out.find(run), std::string::npos) << run;
  EXPECT_EQ(out.find("\r      x"), std::string::npos) << "no blank number";
}

TEST_F(FormatterTest, SkipsOffSendsNoFormFeedBetweenPagesButStillAtTheEnd) {
  settings.headerOff = 1;
  skipsOn = 0;
  EXPECT_EQ(printFile(lines(1, 20)), lines(1, 20) + "\f");
  // Twenty lines make pages of 8, 8 and 4.
  EXPECT_EQ(printState.pageNumber, 3);  // pages are still counted
}

// Never two page ends with nothing between them: a file's form feed ends the page by itself, a
// form feed on a page that holds nothing yet is dropped, and a file that ends at a page end gets no
// closing form feed of its own.
TEST_F(FormatterTest, NoPageEndFollowsAnotherWithNothingBetween) {
  const struct {
    const char* what;
    uint8_t mode, filter;
    std::string text, out;
    uint16_t pages;  // pageNumber at the end
  } cases[] = {
      {"mode 1 form feed", 1, 0, "A\r\n\fB\r\n", "A\r\n\fB\r\n\f", 2},
      {"mode 2 form feed", 2, 0, "A\r\n\fB\r\n", "A\r\n\fB\r\n\f", 2},
      {"mode 3 form feed", 3, 0, "A\r\n\fB\r\n", "A\r\n\fB\r\n\f", 2},
      {"mode 1 form feeds at the start", 1, 0, "\f\fA\r\n", "A\r\n\f", 1},
      {"mode 0 form feed at the start", 0, 1, "\fA\r\nB\r\n", "A\r\nB\r\n\f", 1},
      {"mode 0 two form feeds", 0, 1, "A\r\nB\r\n\f\fC\r\nD\r\n", "A\r\nB\r\n\fC\r\nD\r\n\f", 2},
      {"mode 0 form feed after a full page", 0, 1, lines(1, 10) + "\fB\r\n", lines(1, 10) + "B\r\n", 2},
      {"mode 1 form feed after a full page", 1, 0, lines(1, 8) + "\fB\r\n", lines(1, 8) + "\fB\r\n\f", 2},
      {"mode 1 ends at a page end", 1, 1, lines(1, 8), lines(1, 8) + "\f", 2},
      {"mode 2 ends at a page end", 2, 1, lines(1, 16), lines(1, 8) + "\f" + lines(9, 16) + "\f", 3},
      {"mode 3 ends at a page end", 3, 1, lines(1, 8), lines(1, 8) + "\f", 2},
      {"mode 1 empty file", 1, 1, "", "", 1},
      {"mode 1 form feed only", 1, 0, "\f", "", 1},
  };
  for (const auto& c : cases) {
    fresh();
    settings.pageLength = 10;
    settings.skipLines = 2;
    settings.headerOff = 1;
    settings.printMode = c.mode;
    settings.filterControls = c.filter;
    EXPECT_EQ(printFile(c.text), c.out) << c.what;
    EXPECT_EQ(printState.pageNumber, c.pages) << c.what;
  }
}

TEST_F(FormatterTest, ALineNumberGoesOutOnlyWithItsLine) {
  settings.headerOff = 1;
  settings.lineNumbers = 1;
  // The number waits for the first byte of its line. The line feed after B therefore brings no 3,
  // and an empty file below gives no bytes, not even a closing form feed.
  EXPECT_EQ(printFile("A\r\nB\r\n"), num(1) + "A\r\n" + num(2) + "B\r\n\f");
  fresh();
  settings.headerOff = 1;
  settings.lineNumbers = 1;
  EXPECT_EQ(printFile(""), "");
  // The number of the line after a form feed stands on that line's sheet.
  fresh();
  settings.headerOff = 1;
  settings.lineNumbers = 1;
  settings.printMode = 0;
  EXPECT_EQ(printFile("A\r\nB\r\n\fC\r\nD\r\n"), num(1) + "A\r\n" + num(2) + "B\r\n\f" + num(3) + "C\r\n" + num(4) + "D\r\n\f");
}

TEST_F(FormatterTest, TheLineNumberTakesItsColumnsOfTheLine) {
  settings.headerOff = 1;
  settings.lineNumbers = 1;
  // Six columns of number: 73 letters and the carriage return fit in 80, 74 letters wrap.
  const std::string fits = rep('y', 73) + "\r\n";
  const std::string wraps = rep('x', 74) + "\r\n";
  std::string text, expected;
  // A wrapped line counts twice, so four of them fill the eight-line page and the fifth line
  // starts page 2. In mode 1 the second half of a wrapped line gets no number, so the numbers
  // still run from 1 to 5.
  for (int i = 1; i <= 4; ++i) {
    text += wraps;
    expected += num(i) + wraps;
  }
  text += fits;
  expected += "\f" + num(5) + fits + "\f";
  EXPECT_EQ(printFile(text), expected);
  EXPECT_EQ(printState.pageNumber, 2);
}

TEST_F(FormatterTest, UserBoxCharactersReplaceEveryByteFromDel) {
  settings.userBoxOn = 1;
  // The header's own top rule is drawn with box graphics, so it has to come out translated as
  // well.
  const std::string box = "+---------------+" + std::string(60, '-') + "+\r\n";
  const std::string out = printFile("\xC4\x82\xDA\xBA\xCE\x7F\xFFok\r\n");
  EXPECT_EQ(out.substr(0, box.size()), box);
  // The last 12 bytes are the file's line and the closing form feed. 0x82, 0x7F and 0xFF belong to
  // no box group and share the twelfth character, here '#'.
  EXPECT_EQ(out.substr(out.size() - 12), "-#+|+##ok\r\n\f");
}

TEST_F(FormatterTest, BoxTranslationTable) {
  // Twelve different letters, one for each place in userBoxChars, so a wrong group shows at once.
  memcpy(settings.userBoxChars, "abcdefghijkl", 12);
  const struct {
    const char* bytes;
    char to;
  } groups[] = {{"\xDA\xD5\xC9\xD6", 'a'}, {"\xBF\xB8\xBB\xB7", 'b'}, {"\xC0\xD4\xC8\xD3", 'c'},
                {"\xD9\xBE\xBC\xBD", 'd'}, {"\xC5\xD8\xCE\xD7", 'e'}, {"\xB3\xBA", 'f'},
                {"\xC4\xCD", 'g'},         {"\xC3\xC6\xCC\xC7", 'h'}, {"\xB4\xB5\xB9\xB6", 'i'},
                {"\xC2\xD1\xCB\xD2", 'j'}, {"\xC1\xCF\xCA\xD0", 'k'}};
  // Marks the 40 bytes of the groups, 0xB3 to 0xDA. The loop below then expects the other 89 from
  // 0x7F up to give the twelfth character, and bytes below 0x7F to stay as they are.
  int translated[256] = {};
  for (const auto& g : groups)
    for (const char* p = g.bytes; *p; ++p) {
      EXPECT_EQ(translateBox(static_cast<uint8_t>(*p)), g.to) << std::hex << int(uint8_t(*p));
      translated[static_cast<uint8_t>(*p)] = 1;
    }
  for (int b = 0; b < 256; ++b) {
    if (b < 0x7F) {
      EXPECT_EQ(translateBox(static_cast<uint8_t>(b)), b);
    } else if (!translated[b]) {
      EXPECT_EQ(translateBox(static_cast<uint8_t>(b)), 'l') << b;
    }
  }
}

// Lines keep being counted while output is silenced: 3 + 8 = 11 pass unseen, so the first one
// printed carries number 12.
TEST_F(FormatterTest, PageRangeFromPageThreeCarriesTheTrueLineNumbers) {
  settings.lineNumbers = 1;
  printState.startPage = 3;
  suppressOutput = 1;  // as the job sets it for a start page above 1
  // Page 1 holds lines 1-3 after the header, page 2 lines 4-11; page 3 shares the header's
  // sheet and holds two lines.
  std::string expected = header();
  expected += num(12) + "L12\r\n" + num(13) + "L13\r\n\f";
  expected += num(14) + "L14\r\n" + num(15) + "L15\r\n" + "\f";
  EXPECT_EQ(printFile(lines(1, 15)), expected);
}

TEST_F(FormatterTest, PageRangeResumingAtAFormFeedRepeatsTheCountedNumber) {
  settings.printMode = 0;
  settings.headerOff = 1;
  settings.lineNumbers = 1;
  printState.startPage = 3;
  suppressOutput = 1;
  // The form feed that opens page 3 ends the silence but is not itself sent. L3 keeps its true
  // number, and as the only line on its page in mode 0 it gets no closing form feed.
  EXPECT_EQ(printFile("L1\r\n\fL2\r\n\fL3\r\n"), num(3) + "L3\r\n");
}

TEST_F(FormatterTest, PageRangeStopsAfterTheLastPage) {
  settings.headerOff = 1;
  pageRangeMode = 1;
  printState.startPage = 2;
  printState.lastPage = 3;
  suppressOutput = 1;
  // Resets the counters before the first byte. The range set above has to survive this call, as
  // the formatter reads it while the bytes go through.
  startFile(printState, layoutFromSettings());
  std::string text = lines(1, 40);
  size_t i = 0;
  // Bytes are fed one by one here because the test needs the place of the stop: i stays on the
  // byte that formatByte refused to go on from, hence i + 1 below.
  for (; i < text.size(); ++i)
    if (!formatByte(printState, static_cast<uint8_t>(text[i]))) break;
  EXPECT_EQ(printState.stopAfterPage, 1);
  EXPECT_EQ(text.substr(0, i + 1), lines(1, 24));  // stopped on page 3's last line feed
  // Page 1 is silent, its form feed included; page 3 still gets its own before the stop.
  EXPECT_EQ(harnessPrinterBytes(), lines(9, 16) + "\f" + lines(17, 24) + "\f");
}

// The carriage return takes a column too: after 80 letters it is the 81st and wraps, so such a
// line counts as two and four of them fill the page. With 79 letters it is the 80th, and the line
// counts once.
TEST_F(FormatterTest, ALineOfEightyColumnsWithItsLineEndCountsTwice) {
  settings.headerOff = 1;
  const std::string l80 = rep('x', 80) + "\r\n";
  const std::string l79 = rep('y', 79) + "\r\n";
  EXPECT_EQ(printFile(l80 + l80 + l80 + l80 + l79), l80 + l80 + l80 + l80 + "\f" + l79 + "\f");
  fresh();
  settings.headerOff = 1;
  std::string eight;
  for (int i = 0; i < 8; ++i) eight += l79;
  EXPECT_EQ(printFile(eight + l79), eight + "\f" + l79 + "\f");
}

// Mode 1 numbers lines of the file, so the wrapped rest has no number. Mode 2 gives each printed
// line its own: the 85 letters are split into 75 and 10, numbered 1 and 2.
TEST_F(FormatterTest, WrapIsNumberedOnlyWhenBlankLinesAreSqueezed) {
  settings.headerOff = 1;
  settings.lineNumbers = 1;
  const std::string longLine = rep('x', 85) + "\r\n";
  EXPECT_EQ(printFile(longLine), num(1) + longLine + "\f");
  fresh();
  settings.headerOff = 1;
  settings.lineNumbers = 1;
  settings.printMode = 2;
  // The number's six columns count: the 75th letter wraps the line.
  EXPECT_EQ(printFile(longLine), num(1) + rep('x', 75) + num(2) + rep('x', 10) + "\r\n" + "\f");
}

TEST_F(FormatterTest, StartFileResetsTheFileCountersButNotTheBlankRun) {
  settings.printMode = 3;
  settings.headerOff = 1;
  printFile("A\r\n\r\n");
  // Values that a fresh file would not have, so the checks below can tell what startFile resets
  // from what it leaves alone.
  printState.blankRun = 2;
  printState.column = 7;
  printState.pageNumber = 9;
  startFile(printState, layoutFromSettings());
  EXPECT_EQ(printState.column, 0);
  EXPECT_EQ(printState.lineNumber, 1);
  EXPECT_EQ(printState.pageNumber, 1);
  EXPECT_EQ(printState.lineOnPage, 0);
  EXPECT_EQ(printState.blankRun, 2);
  // The layout is taken from the settings at each call, so the change must come before it. With
  // the header on, the count starts at 5, for lines that startFile itself does not send.
  settings.headerOff = 0;
  startFile(printState, layoutFromSettings());
  EXPECT_EQ(printState.lineOnPage, 5);
}

TEST_F(FormatterTest, DefaultPageHoldsFiftyFiveLinesUnderTheHeaderThenSixty) {
  // Replaces the small page of the set-up with the default one of 60 lines: 55 under the header,
  // then 60, then the last 5 of the 120.
  settings = builtInSettings;
  const std::string out = printFile(lines(1, 120));
  EXPECT_EQ(out, header() + lines(1, 55) + "\f" + lines(56, 115) + "\f" + lines(116, 120) + "\f");
  EXPECT_EQ(settings.linesPerPage, 60);
}

TEST_F(FormatterTest, PrintModeAboveThreeIsModeOne) {
  // Holds what the modes treat differently: a control byte, empty lines, a form feed and enough
  // lines for a page end.
  const std::string text = "A\x1B\r\n\r\n\r\n\fB\r\n" + lines(1, 12);
  const std::string one = printFile(text);
  for (int mode : {4, 9, 255}) {
    fresh();
    settings.printMode = static_cast<uint8_t>(mode);
    EXPECT_EQ(printFile(text), one) << mode;
  }
}

TEST_F(FormatterTest, PageLengthWithoutRoomForALineIsOneEndlessPage) {
  // In modes 1 to 3 the lines on a page are length less skip, so 6 - 6 leaves none and 5 - 6 would
  // fall below zero. Mode 0 uses the length alone. Each of these gives 0xFFFF lines, far more than
  // the 300 printed, so the only form feed is the closing one.
  const struct {
    uint8_t mode;
    uint16_t length, skip;
  } cases[] = {{1, 0, 6}, {1, 5, 6}, {1, 6, 6}, {3, 0, 0}, {0, 0, 6}};
  for (const auto& c : cases) {
    fresh();
    settings.headerOff = 1;
    settings.printMode = c.mode;
    settings.pageLength = c.length;
    settings.skipLines = c.skip;
    EXPECT_EQ(printFile(lines(1, 300)), lines(1, 300) + "\f") << int(c.mode) << " " << c.length;
    EXPECT_EQ(printState.pageNumber, 1);
    EXPECT_EQ(printState.linesPerPage, 0xFFFF);
  }
}

TEST_F(FormatterTest, EveryByteInEverySettingStaysInBounds) {
  std::string all;
  // Three rounds, so that the state left by the highest bytes meets the control bytes again.
  for (int round = 0; round < 3; ++round)
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  for (uint8_t mode : {0, 1, 2, 3, 200})
    for (uint8_t box : {0, 1, 7})
      for (uint8_t numbers : {0, 1}) {
        fresh();
        settings.printMode = mode;
        settings.userBoxOn = box;
        settings.lineNumbers = numbers;
        settings.filterControls = 0;
        settings.pageLength = 3;
        settings.skipLines = 1;
        const std::string out = printFile(all);
        EXPECT_FALSE(out.empty());
        EXPECT_LE(printState.column, kPrintWidth);
        // The page holds 2 lines, or 3 in mode 0, but the header alone counts 5. The count thus
        // starts past the page's end, and the bound has to be wider than the page.
        EXPECT_LT(printState.lineOnPage, 10);
      }
}

}  // namespace
