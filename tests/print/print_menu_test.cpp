// The Print pull-down and the page-count preview, on a real page of a temporary drive.
#include "print/print_menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser/listing_fixture.h"
#include "print/page_formatter.h"
#include "print/page_header.h"
#include "print/printer_channel.h"

namespace {

class PrintMenu : public ListingTest {
 protected:
  void SetUp() override {
    ListingTest::SetUp();
    resetPrintEngine();
  }
  // The menu with the keys given, closed with Esc.
  uint8_t menu(std::initializer_list<uint16_t> keys, bool closeWithEsc = true) {
    for (uint16_t k : keys) harnessKey(k);
    if (closeWithEsc) harnessKey(keyEsc);
    return printMenu();
  }
  static std::string lines(int count) {
    std::string s;
    for (int i = 1; i <= count; ++i) s += "line " + std::to_string(i) + "\r\n";
    return s;
  }
  // The count shown for a mode in the preview window, which stays open while the test reads it.
  static std::string countShown(int mode) { return text(18 + mode, 45, 15); }
  // A file of zeros (sparse on the host) of `blocks` reading blocks: with the filter on modes 1-3
  // find no page end in it, so their counts stay at 1 page however long it takes.
  void zeros(const std::string& name, int blocks) const {
    file(name, "");
    ASSERT_EQ(::truncate(host(name).c_str(), static_cast<off_t>(blocks) * kFileBufferBytes), 0);
    settings.filterControls = 1;
  }
  // A file of form feeds: a long file that lays out one page in every mode (the header's).
  void formFeeds(const std::string& name, int blocks) const {
    file(name, std::string(static_cast<size_t>(blocks) * kFileBufferBytes, '\f'));
    settings.filterControls = 1;
  }
  // The share of the file counted, as each mode's row shows it beside the count.
  static std::string shareShown(int mode) { return text(18 + mode, 60, 19); }
  static bool blank(const std::string& s) { return s.find_first_not_of(' ') == std::string::npos; }
};

TEST_F(PrintMenu, PrintReturnsThePrintChoiceAndEscNothing) {
  file("A.TXT");
  rebuild();
  EXPECT_EQ(menu({'p'}, false), 1);
  EXPECT_EQ(topItem, 2);
  EXPECT_EQ(menu({}), 0);
  EXPECT_EQ(menu({keyEnter}, false), 1);  // the bar starts on Print
}

TEST_F(PrintMenu, LeftAndRightHandOverToViewAndFile) {
  file("A.TXT");
  rebuild();
  menu({keyLeft}, false);
  EXPECT_EQ(topItem, 1);
  menu({keyRight}, false);
  EXPECT_EQ(topItem, 3);
}

TEST_F(PrintMenu, QualitySwitchesExcludeEachOther) {
  file("A.TXT");
  rebuild();
  settings.compressOn = 1;
  settings.picaOn = 0;
  menu({'n'});
  EXPECT_EQ(settings.nlqOn, 1);
  EXPECT_EQ(settings.compressOn, 0);
  menu({'a'});
  EXPECT_EQ(settings.picaOn, 1);
  EXPECT_EQ(settings.nlqOn, 0);
  EXPECT_EQ(settings.compressOn, 0);
  menu({'a'});
  EXPECT_EQ(settings.picaOn + settings.nlqOn + settings.compressOn, 0);
  menu({'s', 's', 's'});
  EXPECT_EQ(settings.specialOn, 1);
  // The displays: on in the highlight colour, off in the menu colour.
  harnessKey('c');
  EXPECT_THROW(printMenu(), HarnessInputExhausted);
  EXPECT_EQ(harnessAttr(5, 28), settings.colorHighlight);
  EXPECT_EQ(harnessAttr(5, 11), menuColor);
  EXPECT_EQ(text(5, 10, 4), "picA");
  EXPECT_EQ(text(5, 27, 8), "Compress");
}

TEST_F(PrintMenu, HeaderToggleShowsInTheMenuAndTheStatusBar) {
  file("A.TXT");
  rebuild();
  harnessKey('h');
  EXPECT_THROW(printMenu(), HarnessInputExhausted);
  EXPECT_EQ(settings.headerOff, 1);
  EXPECT_EQ(text(10, 39, 5), " OFF ");
  EXPECT_EQ(text(24, 22, 5), " OFF ");
}

TEST_F(PrintMenu, EnterOnTheModeItemWalksTheModes) {
  file("A.TXT");
  rebuild();
  settings.printMode = 1;
  menu({keyDown, keyDown, keyEnter});
  EXPECT_EQ(settings.printMode, 2);
  menu({keyDown, keyDown, keyEnter, keyEnter});
  EXPECT_EQ(settings.printMode, 0);
  menu({'3'});
  EXPECT_EQ(settings.printMode, 3);
  EXPECT_EQ(text(24, 9, 3), "III");
}

TEST_F(PrintMenu, SkipsByKeyAndByClick) {
  file("A.TXT");
  rebuild();
  menu({'o'});
  EXPECT_EQ(skipsOn, 0);
  harnessClick(30, 22);
  harnessKey(keyEsc);
  printMenu();
  EXPECT_EQ(skipsOn, 1);
  harnessClick(22, 5);  // the NLQ word
  harnessKey(keyEsc);
  printMenu();
  EXPECT_EQ(settings.nlqOn, 1);
}

TEST_F(PrintMenu, ThePointerStartsOnThePrintItem) {
  file("A.TXT");
  rebuild();
  // The pointer may reach the quality words on row 5, but it opens on the first item.
  EXPECT_THROW(printMenu(), HarnessInputExhausted);
  EXPECT_EQ(harnessPointerRow(), 8);
  EXPECT_GE(harnessPointerCol(), 9);
  EXPECT_LE(harnessPointerCol(), 48);
}

TEST_F(PrintMenu, FormFeedWithTheSlotDeselectedSendsNothingButTellsSo) {
  file("A.TXT");
  rebuild();
  settings.codeFormFeed[0] = 0xFF;
  const int beeps = harnessBeeps();
  menu({'f'});
  EXPECT_EQ(harnessPrinterBytes(), "");
  EXPECT_EQ(harnessBeeps(), beeps + 1);
  settings.codeFormFeed[0] = 0x0C;
  menu({'f'});
  EXPECT_EQ(harnessPrinterBytes(), "\f");
  EXPECT_EQ(harnessPrinterJobsEnded(), 1);
}

TEST_F(PrintMenu, PreviewOfA130LineFile) {
  file("LONG.TXT", lines(130));
  rebuild();
  EXPECT_THROW(previewPageCounts("LONG.TXT"), HarnessInputExhausted);
  EXPECT_EQ(text(16, 1, 8), "LONG.TXT");
  EXPECT_EQ(countShown(0), "    3 page(s). ");
  EXPECT_EQ(countShown(1), "    3 page(s). ");
  EXPECT_EQ(text(18, 24, 1), "0");
  EXPECT_EQ(harnessChar(18, 30), 0xBA);
  EXPECT_EQ(settings.printMode, 1);  // left as it was
}

// The file through the engine as the print job prints it; the pages it laid out.
uint16_t printedPages(const char* name) {
  harnessResetPrinter();
  resetPrintEngine();
  if (settings.headerOff == 0) printHeader(name);
  startFile(printState, layoutFromSettings());
  uint16_t h = 0;
  EXPECT_EQ(dosOpen(name, 0, &h), dosOk);
  static uint8_t block[kFileBufferBytes];
  for (;;) {
    uint16_t got = 0;
    EXPECT_EQ(dosRead(h, block, sizeof block, &got), dosOk);
    if (got == 0) break;
    formatFileBlock(printState, h, block, got);
    formatBytes(printState, block, got);
  }
  dosClose(h);
  endFile(printState);
  prnEndJob();
  return pagesLaidOut(printState);
}

// The preview counts what prints, for every mode, filter, header, line-number and page-length
// setting: 79 letters, an Esc byte and CR LF take 81 columns where the Esc is sent (mode 0, and
// modes 1-3 with the filter off) and wrap.
TEST_F(PrintMenu, ThePreviewCountsThePagesThatPrint) {
  std::string escLines;
  for (int i = 0; i < 100; ++i) escLines += std::string(79, 'a') + "\x1B\r\n";
  std::string mixed = "\fA\r\n\r\n\r\n\x1B" + lines(70) + "\f\f" + std::string(300, 'w') + "\r\n" + lines(61) + "\f";
  file("ESC.TXT", escLines);
  file("MIXED.TXT", mixed);
  file("EMPTY.TXT", "");
  rebuild();
  // The file with the default settings: 2 pages where the Esc is dropped, 4 where it prints.
  const struct {
    uint8_t mode, filter;
    uint16_t pages;
  } esc[] = {{0, 1, 4}, {1, 1, 2}, {2, 1, 2}, {3, 1, 2}, {0, 0, 4}, {1, 0, 4}, {2, 0, 4}, {3, 0, 4}};
  for (const auto& c : esc) {
    settings.filterControls = c.filter;
    EXPECT_EQ(countPagesOf("ESC.TXT", c.mode), c.pages) << int(c.mode) << " " << int(c.filter);
    settings.printMode = c.mode;
    EXPECT_EQ(printedPages("ESC.TXT"), c.pages) << int(c.mode) << " " << int(c.filter);
  }
  for (const char* name : {"ESC.TXT", "MIXED.TXT", "EMPTY.TXT"})
    for (uint8_t mode = 0; mode < 4; ++mode)
      for (uint8_t filter : {0, 1})
        for (uint8_t header : {0, 1})
          for (uint8_t numbers : {0, 1})
            for (uint16_t length : {66, 20, 0}) {
              settings.filterControls = filter;
              settings.headerOff = header ? 0 : 1;
              settings.lineNumbers = numbers;
              settings.pageLength = length;
              settings.printMode = 1;
              const uint16_t counted = countPagesOf(name, mode);
              EXPECT_EQ(settings.printMode, 1);  // the count leaves the settings alone
              settings.printMode = mode;
              EXPECT_EQ(counted, printedPages(name)) << name << " mode " << int(mode) << " filter " << int(filter)
                                                     << " header " << int(header) << " numbers " << int(numbers)
                                                     << " length " << length;
            }
}

// On a route that lays out its own sheets (a rendered page) the window shows the sheets that
// route prints: there the Esc is not drawn and takes no column, so in mode 0, where the page ends
// are the printer's, 100 lines of 79 letters are two sheets, filter on or off; with the filter
// off modes 1-3 end their pages where the formatter counted the Esc as a column.
TEST_F(PrintMenu, ThePreviewWindowShowsTheSheetsOfARouteThatLaysThemOut) {
  std::string escLines;
  for (int i = 0; i < 100; ++i) escLines += std::string(79, 'a') + "\x1B\r\n";
  file("ESC.TXT", escLines);
  rebuild();
  harnessPrinterPageWidth(true);
  const struct {
    uint8_t filter;
    const char* shown[4];
  } cases[] = {{1, {"    2 page(s). ", "    2 page(s). ", "    2 page(s). ", "    2 page(s). "}},
               {0, {"    2 page(s). ", "    4 page(s). ", "    4 page(s). ", "    4 page(s). "}}};
  for (const auto& c : cases) {
    settings.filterControls = c.filter;
    EXPECT_THROW(previewPageCounts("ESC.TXT"), HarnessInputExhausted);
    for (int m = 0; m < 4; ++m) EXPECT_EQ(countShown(m), c.shown[m]) << "mode " << m << " filter " << int(c.filter);
  }
}

TEST_F(PrintMenu, BlankRunsGiveFewerPagesInModesTwoAndThree) {
  std::string body;
  for (int i = 0; i < 60; ++i) body += "text\r\n\r\n\r\n\r\n";
  file("GAPS.TXT", body);
  rebuild();
  EXPECT_THROW(previewPageCounts("GAPS.TXT"), HarnessInputExhausted);
  const int one = std::stoi(countShown(1).substr(0, 5));
  const int two = std::stoi(countShown(2).substr(0, 5));
  const int three = std::stoi(countShown(3).substr(0, 5));
  EXPECT_GT(one, two);
  EXPECT_GT(two, three);
}

TEST_F(PrintMenu, EscStopsThePreviewAndTheRestShowOnePage) {
  file("LONG.TXT", lines(3000));
  rebuild();
  harnessKeyWhileBusy(keyEsc);
  previewPageCounts("LONG.TXT");  // from the list it closes at once
  EXPECT_EQ(harnessPendingInput(), 0u);
}

// A long count shows how far through the file it is, on the row of the mode being counted, and
// the figure grows; a file of one block and every row after its count show the row as specified.
TEST_F(PrintMenu, TheShareCountedGrowsWhileAModeIsCounted) {
  for (const int blocks : {1, 70}) {
    SCOPED_TRACE(blocks);
    formFeeds("BIG.TXT", blocks);
    rebuild();
    std::vector<std::string> seen[4];
    harnessOnBusyPoll([&] {
      int rowsShowing = 0;
      for (int m = 0; m < 4; ++m) {
        const std::string share = shareShown(m);
        if (blank(share)) continue;
        ++rowsShowing;
        if (seen[m].empty() || seen[m].back() != share) seen[m].push_back(share);
      }
      EXPECT_LE(rowsShowing, 1);
    });
    EXPECT_THROW(previewPageCounts("BIG.TXT"), HarnessInputExhausted);
    for (int m = 0; m < 4; ++m) {
      SCOPED_TRACE(m);
      EXPECT_EQ(countShown(m), "    1 page(s). ");
      EXPECT_TRUE(blank(shareShown(m))) << shareShown(m);
      if (blocks == 1) {
        EXPECT_TRUE(seen[m].empty());
        continue;
      }
      ASSERT_GE(seen[m].size(), 3u);
      double last = 0;
      for (const std::string& share : seen[m]) {
        ASSERT_EQ(share[0], ' ') << share;  // column 60 stays blank
        ASSERT_EQ(share[3], '.') << share;
        ASSERT_EQ(share.substr(5), "%             ") << share;
        const double value = std::stod(share.substr(1, 4));
        EXPECT_GT(value, last) << share;
        EXPECT_LT(value, 100.0) << share;
        last = value;
      }
    }
    harnessOnBusyPoll(nullptr);
  }
}

// Esc typed while the share is shown stops the count at the next block: no later mode is counted.
TEST_F(PrintMenu, EscStopsALongCountWhileItsShareIsShown) {
  zeros("BIG.TXT", 70);
  rebuild();
  int pollsAfterEsc = -1;
  bool laterModeShown = false;
  harnessOnBusyPoll([&] {
    if (pollsAfterEsc >= 0) ++pollsAfterEsc;
    if (!blank(shareShown(2)) || !blank(shareShown(3))) laterModeShown = true;
    if (pollsAfterEsc < 0 && !blank(shareShown(1))) {
      harnessKeyWhileBusy(keyEsc);
      pollsAfterEsc = 0;
    }
  });
  previewPageCounts("BIG.TXT");  // from the list it closes at once after Esc
  EXPECT_EQ(pollsAfterEsc, 0);
  EXPECT_FALSE(laterModeShown);
  EXPECT_EQ(harnessPendingInput(), 0u);
}

TEST_F(PrintMenu, AFileThatCannotBeOpenedShowsOnePageEverywhere) {
  rebuild();
  EXPECT_THROW(previewPageCounts("NONE.TXT"), HarnessInputExhausted);
  for (int m = 0; m < 4; ++m) EXPECT_EQ(countShown(m), "    1 page(s). ") << m;
}

}  // namespace
