// The print job on a real page of a temporary drive, with the printer captured.
#include "print/print_job.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "browser/list_cursor.h"
#include "browser/listing_fixture.h"
#include "print/page_formatter.h"
#include "print/print_menu.h"
#include "print/printer_channel.h"

namespace {

class PrintJob : public ListingTest {
 protected:
  void SetUp() override {
    ListingTest::SetUp();
    // Plain jobs: no header, an "I" to start and an "E" to end, the form feed as the FF byte.
    settings.headerOff = 1;
    settings.picaOn = 0;
    settings.codeInit[0] = 'I';
    settings.codeInit[1] = 0xFF;
    settings.codeEnd[0] = 'E';
    settings.codeEnd[1] = 0xFF;
    resetPrintEngine();
  }
  // Entry n is at the cursor; marks entry n.
  void mark(int n) {
    moveTo(cellRow(n), cellCol(n));
    takeCursorCell();
    toggleMark();
  }
  static std::string lines(const std::string& tag, int count) {
    std::string s;
    for (int i = 1; i <= count; ++i) s += tag + std::to_string(i) + "\r\n";
    return s;
  }
  std::string printed() { return harnessPrinterBytes(); }
};

TEST_F(PrintJob, WithoutMarksTheFileUnderTheCursorIsOfferedAndEnterPrintsIt) {
  file("A.TXT", "aaa\r\n");
  file("B.TXT", "bbb\r\n");
  rebuild();
  moveTo(cellRow(1), cellCol(1));
  takeCursorCell();
  harnessKey(keyEnter);
  runPrintJob();
  EXPECT_EQ(printed(), "Ibbb\r\n\fE");
  cursorAt(cellRow(1), cellCol(1));
  EXPECT_EQ(harnessPrinterJobsEnded(), 1);
}

TEST_F(PrintJob, TheHeaderNamesAnAliasedFileByItsHostNameAndAnyOtherInCapitals) {
  settings.headerOff = 0;
  file("My Quarterly Report, final version of 2026 for the board.txt", "q\r\n");
  file("readme.txt", "r\r\n");
  rebuild();
  struct Case {
    int cell;
    const char* named;  // the name field of the header's second line
  } cases[] = {
      // Case kept; longer than the field: its start and its end, 55 characters with "...".
      {0, "My Quarterly Repor... version of 2026 for the board.txt"},
      {1, "README.TXT"},
  };
  for (const Case& c : cases) {
    harnessResetPrinter();
    moveTo(cellRow(c.cell), cellCol(c.cell));
    takeCursorCell();
    harnessKey(keyEnter);
    runPrintJob();
    const std::string out = printed();
    const size_t at = out.find("Filename:     \xB3 ");
    ASSERT_NE(at, std::string::npos) << c.named;
    const std::string field = out.substr(at + 16, 59);
    EXPECT_EQ(field, std::string(c.named) + std::string(59 - std::strlen(c.named), ' '));
  }
}

TEST_F(PrintJob, AUtf8HostNameIsItsOwnCharactersOnAPlainTextQueueAndCodePage437OnARawRoute) {
  settings.headerOff = 0;
  settings.codeInit[0] = 0xFF;
  file("\u65E5\u672C\u8A9E notes.txt", "n\r\n");
  rebuild();
  const std::string wide = "\u65E5\u672C\u8A9E notes.txt" + std::string(43, ' ');
  struct Case {
    bool text;
    std::string nameLine;
  } cases[] = {
      {false, "\xB3 Filename:     \xB3 \xFE\xFE\xFE notes.txt" + std::string(46, ' ') + "\xB3"},
      {true, "\u2502 Filename:     \u2502 " + wide + "\u2502"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    harnessResetPrinter();
    harnessPrinterTextRoute(c.text);
    moveTo(cellRow(0), cellCol(0));
    takeCursorCell();
    harnessKey(keyEnter);
    runPrintJob();
    const std::string out = printed();
    const size_t at = out.find("\r\n") + 2;
    EXPECT_EQ(out.substr(at, out.find("\r\n", at) - at), c.nameLine);
  }
}

TEST_F(PrintJob, EscAtTheConfirmationStillSendsTheSetupAndEndCodes) {
  file("A.TXT", "aaa\r\n");
  rebuild();
  harnessKey(keyEsc);
  const int beeps = harnessBeeps();
  runPrintJob();
  EXPECT_EQ(printed(), "IE");
  EXPECT_EQ(harnessBeeps(), beeps + 1);
}

TEST_F(PrintJob, ATypedKeyStartsANewNameAndAnEmptyEntryKeepsTheOfferedOne) {
  file("A.TXT", "aaa\r\n");
  file("BETA.TXT", "beta\r\n");
  rebuild();
  harnessText("BETA.TXT");
  harnessKey(keyEnter);
  runPrintJob();
  EXPECT_EQ(printed(), "Ibeta\r\n\fE");

  harnessResetPrinter();
  harnessKey(keyTab);  // not taken by the entry: the entry stays empty
  harnessKey(keyEnter);
  runPrintJob();
  EXPECT_EQ(printed(), "Iaaa\r\n\fE");
}

TEST_F(PrintJob, MarkedFilesPrintInListOrderEachUnmarkedAndTheCursorComesBack) {
  const char* names[] = {"A.TXT", "B.TXT", "C.TXT", "D.TXT", "E.TXT"};
  for (const char* n : names) file(n, std::string(1, n[0]) + "\r\n");
  rebuild();
  mark(4);
  mark(0);
  mark(2);
  moveTo(cellRow(3), cellCol(3));
  takeCursorCell();
  runPrintJob();
  EXPECT_EQ(printed(), "IA\r\n\fC\r\n\fE\r\n\fE");
  for (int n = 0; n < 5; ++n) EXPECT_EQ(status(cellRow(n), cellCol(n)), statusPlain) << n;
  cursorAt(cellRow(3), cellCol(3));
}

TEST_F(PrintJob, AfterMarkedFilesOnlyTheCellWhereTheJobStartedCarriesTheBar) {
  // The last entry of the page marked, so the walk ends on the empty cell after it; and marks
  // that end in the middle of the page.
  for (const std::vector<int>& marks : {std::vector<int>{0, 2, 4}, std::vector<int>{1, 2}}) {
    harnessResetPrinter();
    for (const char* n : {"A.TXT", "B.TXT", "C.TXT", "D.TXT", "E.TXT"}) file(n, std::string(1, n[0]) + "\r\n");
    rebuild();
    for (int n : marks) mark(n);
    moveTo(cellRow(3), cellCol(3));
    takeCursorCell();
    paintCursorBar();
    runPrintJob();
    paintCursorBar();  // as the list does when it takes over again
    int bars = 0;
    for (int n = 0; n < 19 * 6; ++n)
      if (harnessAttr(cellRow(n), cellCol(n)) == settings.colorCursor) {
        ++bars;
        EXPECT_EQ(n, 3) << "a bar on cell " << n;
      }
    EXPECT_EQ(bars, 1);
  }
}

TEST_F(PrintJob, TheStatusWindowCountsPagesAndEscAsksTheQuestion) {
  std::string body;
  for (int i = 1; i <= 240; ++i) {
    char line[16];
    std::snprintf(line, sizeof line, "line %03d ab\r\n", i);  // 13 bytes
    body += line;
  }
  file("A.TXT", body);
  rebuild();
  mark(0);
  // Esc arrives five lines into page 3 (60 lines a page); nobody answers the question.
  harnessKeyAfterPrinted(keyEsc, 1 + 125 * 13 + 2);
  EXPECT_THROW(runPrintJob(), HarnessInputExhausted);
  EXPECT_EQ(text(2, 1, 6), " A.TXT");
  EXPECT_EQ(text(2, 20, 15), " PAGE # : 00003");
  EXPECT_EQ(text(2, 45, 31), " Printing. Press [Esc] to abort");
  EXPECT_EQ(harnessAttr(2, 30), settings.colorHighlight);
  const std::string question = "                    [Esc] Abort ALL  [T]his file or  [C]ontinue         ";
  EXPECT_EQ(text(12, 0, static_cast<int>(question.size())), question);
  EXPECT_EQ(harnessAttr(12, 40), menuColor);
  // Everything sent so far has reached the printer before the question.
  EXPECT_GE(printed().size(), 1 + 125 * 13 + 2u);
}

TEST_F(PrintJob, EscDuringTheSecondFile) {
  struct Case {
    uint16_t answer;
    const char* name;
    bool thirdPrinted;
  } cases[] = {{'t', "this file", true}, {keyEsc, "abort all", false}, {'c', "continue", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    harnessResetPrinter();
    harnessResetDrives();
    root = harnessMapTempDrive('C');
    // Files of a few kilobytes: the keyboard is looked at between slices of the file.
    file("A.TXT", lines("a", 300));
    file("B.TXT", lines("b", 300));
    file("C.TXT", lines("c", 300));
    rebuild();
    mark(0);
    mark(1);
    mark(2);
    const size_t firstJob = 1 + lines("a", 300).size() + 5 + 1;  // the codes, five page ends
    harnessKeyAfterPrinted(keyEsc, firstJob + 5);
    harnessKey(c.answer);
    runPrintJob();
    const std::string out = printed();
    const std::string second = out.substr(firstJob);
    EXPECT_EQ(out.find("c1\r") != std::string::npos, c.thirdPrinted);
    if (c.answer == 't') {
      // The second file ends early, with its closing form feed, and the third follows.
      EXPECT_EQ(second.find("b300"), std::string::npos);
      EXPECT_EQ(out.substr(out.find("c1\r") - 1, 3), "\fc1");
      EXPECT_EQ(out.back(), 'E');
    } else if (c.answer == keyEsc) {
      EXPECT_EQ(second.substr(second.size() - 2), "\fE");
      EXPECT_EQ(second.find("b300"), std::string::npos);
    } else {
      EXPECT_NE(second.find("b300"), std::string::npos);
    }
  }
}

TEST_F(PrintJob, APageRangePrintsOnlyItsPages) {
  settings.printMode = 1;
  std::string body;
  for (int p = 1; p <= 5; ++p) body += lines("p" + std::to_string(p) + "-", 60);
  file("FIVE.TXT", body);
  rebuild();
  pageRangeMode = 1;
  harnessKey(keyEnter);
  harnessText("2");
  harnessKey(keyEnter);
  harnessText("3");
  harnessKey(keyEnter);
  runPrintJob();
  const std::string out = printed();
  EXPECT_EQ(out.find("p1-"), std::string::npos);
  EXPECT_EQ(out.find("p4-"), std::string::npos);
  EXPECT_EQ(out.substr(0, 6), "Ip2-1\r");
  // Page 3's page end sends its form feed; no end-of-file form feed follows, only the end code.
  EXPECT_EQ(out.substr(out.size() - 9), "p3-60\r\n\fE");
}

TEST_F(PrintJob, EmptyRangeAnswersPrintTheFirstPageOnly) {
  std::string body;
  for (int p = 1; p <= 3; ++p) body += lines("p" + std::to_string(p) + "-", 60);
  file("THREE.TXT", body);
  rebuild();
  pageRangeMode = 1;
  harnessKey(keyEnter);
  harnessKey(keyEnter);
  harnessKey(keyEnter);
  runPrintJob();
  const std::string out = printed();
  EXPECT_NE(out.find("p1-60"), std::string::npos);
  EXPECT_EQ(out.find("p2-"), std::string::npos);
}

TEST_F(PrintJob, ALastPageBeforeTheStartIsAskedAgain) {
  file("A.TXT", "a\r\n");
  rebuild();
  pageRangeMode = 1;
  harnessKey(keyEnter);
  harnessText("5");
  harnessKey(keyEnter);
  harnessText("3");
  harnessKey(keyEnter);
  harnessText("7");
  harnessKey(keyEnter);
  runPrintJob();
  EXPECT_EQ(printState.startPage, 5);
  EXPECT_EQ(printState.lastPage, 7);
  EXPECT_EQ(harnessPendingInput(), 0u);
}

TEST_F(PrintJob, ARangeThatPrintsNothingStillEndsWithTheEndCode) {
  struct Case {
    const char* name;
    std::vector<const char*> answers;  // after the confirmation: the start page, the last page
  } cases[] = {
      {"cancelled at the start page", {"\x1b"}},
      {"cancelled at the last page", {"2", "\x1b"}},
      {"starting after the last page", {"9", "9"}},
  };
  file("A.TXT", "one page\r\n");
  rebuild();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    harnessResetPrinter();
    pageRangeMode = 1;
    harnessKey(keyEnter);
    for (const char* a : c.answers) {
      if (a[0] == 0x1B) {
        harnessKey(keyEsc);
      } else {
        harnessText(a);
        harnessKey(keyEnter);
      }
    }
    runPrintJob();
    EXPECT_EQ(printed(), "IE");
    pageRangeMode = 0;
    // The Print menu's form feed after such a job reaches the printer.
    harnessResetPrinter();
    harnessKey('f');
    harnessKey(keyEsc);
    printMenu();
    EXPECT_EQ(printed(), "\f");
  }
}

TEST_F(PrintJob, ADirectoryUnderTheCursorIsNotFound) {
  dir("SUB");
  rebuild();
  harnessKey(keyEnter);
  EXPECT_THROW(runPrintJob(), HarnessInputExhausted);
  EXPECT_EQ(text(3, 2, 28), "File not found!  Press a key");
  EXPECT_EQ(harnessAttr(3, 2), 0x40);
}

TEST_F(PrintJob, APrinterErrorResumesAtTheGivenPageOrEndsTheJob) {
  std::string body;
  for (int p = 1; p <= 4; ++p) body += lines("p" + std::to_string(p) + "-", 60);
  file("FOUR.TXT", body);
  rebuild();
  harnessPrinterFailAtByte(100);
  harnessKey(keyEnter);  // confirmation
  harnessKey('y');
  harnessText("3");
  harnessKey(keyEnter);
  runPrintJob();
  std::string out = printed();
  const size_t resumed = out.find("p3-1\r");
  ASSERT_NE(resumed, std::string::npos) << out.substr(0, 200);
  EXPECT_EQ(out.find("p2-"), std::string::npos);
  EXPECT_NE(out.find("p4-60"), std::string::npos);
  EXPECT_EQ(out.back(), 'E');

  harnessResetPrinter();
  harnessPrinterFailAtByte(50);
  harnessKey(keyEnter);
  harnessKey('n');
  runPrintJob();
  out = printed();
  EXPECT_LE(out.size(), 50u);
  EXPECT_EQ(out.find('E'), std::string::npos);
  EXPECT_EQ(prnError, prnErrorNone);
}

// A write that fails long after its bytes were formatted (the printer takes large writes) names
// the page of the first byte that did not reach the printer, and resuming there loses nothing.
TEST_F(PrintJob, AFailureSeenAtTheWriteShowsThePageItHappenedOn) {
  std::string body;
  for (int p = 1; p <= 6; ++p) body += lines("p" + std::to_string(p) + "-", 60);
  file("SIX.TXT", body);
  rebuild();
  const size_t page3 = 1 + lines("p1-", 60).size() + 1 + lines("p2-", 60).size() + 1;  // I, pages, FFs
  harnessPrinterFailAtByte(static_cast<long>(page3 + 40), true);
  harnessKey(keyEnter);  // confirmation; nobody answers the error question
  EXPECT_THROW(runPrintJob(), HarnessInputExhausted);
  EXPECT_EQ(text(3, 2, 30), "Print Error!  Continue?  (y/n)");
  EXPECT_EQ(printState.pageNumber, 3);  // the status beneath the question shows it

  harnessResetPrinter();
  windowStackReset();
  prnError = prnErrorNone;
  prnNotReady = 0;
  rebuild();
  harnessPrinterFailAtByte(static_cast<long>(page3 + 40), true);
  harnessKey(keyEnter);
  harnessKey('y');
  harnessText("3");
  harnessKey(keyEnter);
  runPrintJob();
  const std::string out = printed();
  // The printer took the first pages up to the fault, then the set-up code and page 3 again.
  EXPECT_EQ(out.substr(page3, 5), "p3-1\r");
  const size_t again = out.find("Ip3-1\r", page3);
  ASSERT_NE(again, std::string::npos) << out.size();
  EXPECT_NE(out.find("p6-60", again), std::string::npos);
  EXPECT_EQ(out.back(), 'E');
}

// A printer that stops taking bytes (a command that does not read) never holds the keyboard: the
// Esc typed during the stall opens the question at once, T and C go on waiting, Esc ends the job,
// and no Esc is left for the next screen.
// A printer that takes nothing after its first 1000 bytes: an abort ends the file at once; the
// form feed and the End code wait for the printer, and are given up (and said so) after 2 s in
// which it takes nothing, or at once with Esc. No key is left over and no not-ready box follows.
TEST_F(PrintJob, AStalledPrinterLeavesEscWorkingAndNoStrayKey) {
  struct Case {
    const char* name;
    std::vector<uint16_t> keys;
    const char* reason;
  } cases[] = {
      {"abort all", {keyEsc, keyEsc}, "the printer took nothing for 2 s"},
      {"this file", {keyEsc, 't'}, "the printer took nothing for 2 s"},
      {"continue, then abort", {keyEsc, 'c', keyEsc, keyEsc}, "the printer took nothing for 2 s"},
      {"abort all, then Esc at the codes", {keyEsc, keyEsc, keyEsc}, "given up with Esc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    harnessResetPrinter();
    windowStackReset();
    file("BIG.TXT", lines("line of the long report ", 20000));  // far more than the buffer holds
    rebuild();
    harnessPrinterStallAtByte(1000);
    harnessKey(keyEnter);  // confirmation
    for (uint16_t k : c.keys) harnessKey(k);
    // The box that says the codes were given up waits for a key.
    std::string box, reason, status;
    uint8_t frame = 0;
    uint64_t boxAt = 0;
    harnessOnBusyPoll([&] {
      if (!box.empty() || text(10, 21, 13) != "The form feed") return;
      box = text(10, 21, 35) + "|" + text(11, 21, 33) + "|" + text(12, 21, 9);
      reason = text(13, 21, 39) + "|" + text(14, 21, 39) + text(15, 21, 39);
      status = text(2, 45, 34);
      frame = harnessChar(3, 0);
      boxAt = harnessVirtualMs();
      harnessKey('x');
    });
    runPrintJob();
    harnessOnBusyPoll(nullptr);
    EXPECT_GE(harnessPrinterWaits(), 1);
    EXPECT_EQ(printed().size(), 1000u);
    EXPECT_EQ(box, "The form feed and the End code were|not sent: the printer may be left|mid-page.");
    // The reason once; the ending status gone from under it; the title
    // box's frame whole.
    const size_t at = reason.find(c.reason);
    ASSERT_NE(at, std::string::npos) << reason;
    EXPECT_EQ(reason.find(c.reason, at + 1), std::string::npos) << reason;
    EXPECT_EQ(status.find("Sending end codes"), std::string::npos) << status;
    EXPECT_EQ(frame, 0xBA);
    if (std::string(c.reason) != "given up with Esc") {
      EXPECT_GE(boxAt, 2000u);
    }
    EXPECT_EQ(harnessPendingInput(), 0u);
    uint16_t key = 0;
    EXPECT_FALSE(peekKey(&key)) << key;
    EXPECT_EQ(text(10, 21, 5), "     ");  // no not-ready box: the user ended the job
    EXPECT_EQ(prnNotReady, 0);
  }
}

// A printer that is slow but takes bytes: after an abort the text it has not taken is dropped, and
// the form feed and the End code reach it after what it took.
TEST_F(PrintJob, AnAbortOnASlowPrinterDeliversTheFormFeedAndTheEndCode) {
  const std::string body = lines("line of the long report ", 20000);
  file("BIG.TXT", body);
  rebuild();
  for (uint16_t answer : {uint16_t(keyEsc), uint16_t('t')}) {
    SCOPED_TRACE(answer == keyEsc ? "abort all" : "this file");
    harnessResetPrinter();
    windowStackReset();
    harnessPrinterStallAtByte(1000, 50);  // a second without a byte taken, then it goes on
    harnessKey(keyEnter);
    harnessKeyAfterPrinted(keyEsc, 1000);
    harnessKey(answer);
    runPrintJob();
    const std::string out = printed();
    ASSERT_GE(out.size(), 1000u);
    EXPECT_EQ(out.substr(0, 1000), "I" + body.substr(0, 999));
    EXPECT_EQ(out.substr(1000), "\fE");
    EXPECT_EQ(harnessPendingInput(), 0u);
    EXPECT_EQ(text(10, 21, 5), "     ");
  }
}

// A stall that ends by itself: the job waits, throws away the keys typed meanwhile, and prints
// the file exactly as without it.
TEST_F(PrintJob, AStallThatEndsPrintsTheWholeFile) {
  const std::string body = lines("line of the long report ", 12000);
  file("BIG.TXT", body);
  rebuild();
  harnessKey(keyEnter);
  runPrintJob();
  const std::string plain = printed();

  harnessResetPrinter();
  windowStackReset();
  rebuild();
  harnessPrinterStallAtByte(5000, 40);
  harnessKey(keyEnter);
  harnessKeyWhileBusy('x');
  runPrintJob();
  EXPECT_EQ(harnessPrinterWaits(), 40);
  EXPECT_EQ(printed(), plain);
  uint16_t key = 0;
  EXPECT_FALSE(peekKey(&key));
}

TEST_F(PrintJob, AnEarlierFailureShowsTheNotReadyBoxAndPrintsNothing) {
  file("A.TXT", "a\r\n");
  rebuild();
  prnNotReady = 1;
  EXPECT_THROW(runPrintJob(), HarnessInputExhausted);
  EXPECT_EQ(printed(), "");
}

}  // namespace

namespace {

// A file that cannot be opened for printing (gone since the list was read): "File not found!"
// as ever, and the system's reason on the row the window gains.
TEST_F(PrintJob, AFileThatCannotBeOpenedSaysWhy) {
  file("GONE.TXT", "g\r\n");
  rebuild();
  ASSERT_EQ(::unlink((root + "/GONE.TXT").c_str()), 0);
  moveTo(cellRow(0), cellCol(0));
  takeCursorCell();
  harnessKey(keyEnter);
  EXPECT_THROW(runPrintJob(), HarnessInputExhausted);
  EXPECT_EQ(harnessRowText(2).substr(2, 8), "GONE.TXT");
  EXPECT_EQ(harnessRowText(3).substr(2, 28), "File not found!  Press a key");
  EXPECT_EQ(harnessRowText(4).substr(2, 25), "No such file or directory");
}

}  // namespace
