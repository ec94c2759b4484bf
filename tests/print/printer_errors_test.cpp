// The printer-error question with its start page, and the not-ready box, in the harness.
#include "print_fixture.h"

namespace {

class ErrorScreenTest : public PrintTest {
 protected:
  // Rows and columns count from zero, as in the harness calls, so column 2 is the third cell of
  // the row.
  static std::string cells(int row, int col, int length) { return harnessRowText(row).substr(col, length); }

  // A print job's file loop: set-up codes, the header, every byte with the error test after it;
  // after a Y the file starts over with output silenced until the start page.
  static void printLikeTheJob(const std::string& text) {
    sendSetupCodes();
    for (;;) {
      if (printState.startPage == 1) suppressOutput = 0;
      if (settings.headerOff == 0) printHeaderWith("TEST.TXT", stamp(), "File Date:");
      startFile(printState, layoutFromSettings());
      bool restart = false;
      for (unsigned char b : text) {
        if (!formatByte(printState, b)) return;
        if (prnError != 0) {
          askResumeAfterError(printState);
          if (prnError == prnErrorDeclined) return;
          sendSetupCodes();
          restart = true;
          break;
        }
      }
      if (!restart) break;
    }
    endFile(printState);
  }

  void SetUp() override {
    PrintTest::SetUp();
    // Ten lines less two skipped leave eight text lines a page, and the header takes five of them
    // on the first. The two codes are ESC and '@', the "\x1B@" that the expected output starts
    // with.
    settings.pageLength = 10;
    settings.skipLines = 2;
    settings.codeInit[0] = 27;
    settings.codeInit[1] = 64;
  }
};

TEST_F(ErrorScreenTest, QuestionInTheCursorColourWithADoubleFrameAndABeep) {
  EXPECT_THROW(askResumeAfterError(printState), HarnessInputExhausted);
  EXPECT_EQ(cells(3, 2, 30), "Print Error!  Continue?  (y/n)");
  EXPECT_EQ(harnessAttr(3, 2), settings.colorCursor);
  EXPECT_EQ(harnessChar(1, 0), 0xC9);
  EXPECT_EQ(harnessChar(5, 79), 0xBC);
  EXPECT_EQ(harnessBeeps(), 1);
}

TEST_F(ErrorScreenTest, NoOrEscDeclinesAndRestoresTheScreen) {
  for (uint16_t answer : {uint16_t('n'), uint16_t('N'), uint16_t(keyEsc)}) {
    fresh();
    const std::string row3 = harnessRowText(3);
    harnessText("x");  // ignored
    harnessKey(answer);
    askResumeAfterError(printState);
    EXPECT_EQ(prnError, prnErrorDeclined);
    EXPECT_EQ(harnessRowText(3), row3);
    EXPECT_EQ(harnessPendingInput(), 0u);
  }
}

TEST_F(ErrorScreenTest, StartPagePromptInTheHighlightColour) {
  harnessText("y");
  EXPECT_THROW(askResumeAfterError(printState), HarnessInputExhausted);
  EXPECT_EQ(cells(11, 27, 14), "Start at page:");
  EXPECT_EQ(harnessAttr(11, 27), settings.colorHighlight);
  EXPECT_EQ(harnessChar(10, 25), 0xC9);
  EXPECT_EQ(harnessChar(15, 55), 0xBC);
  EXPECT_EQ(cells(3, 2, 12), "Print Error!");
}

TEST_F(ErrorScreenTest, YesWithAnEmptyPageStartsTheFileOverFromPageOne) {
  prnError = prnErrorFailed;
  printState.lineOnPage = 7;
  printState.column = 12;
  printState.stopAfterPage = 1;
  harnessText("y");
  harnessKey(keyEnter);
  askResumeAfterError(printState);
  EXPECT_EQ(prnError, prnErrorNone);
  EXPECT_EQ(printState.startPage, 1);
  EXPECT_EQ(suppressOutput, 1);
  EXPECT_EQ(printState.stopAfterPage, 0);
  EXPECT_EQ(printState.lineOnPage, 0);
  EXPECT_EQ(printState.column, 0);
  EXPECT_EQ(cells(11, 27, 14), std::string(14, ' '));
}

TEST_F(ErrorScreenTest, ABadPageBeepsAndAsksAgain) {
  harnessText("y12a");
  harnessKey(keyEnter);
  harnessText("3");
  harnessKey(keyEnter);
  askResumeAfterError(printState);
  EXPECT_EQ(printState.startPage, 3);
  EXPECT_EQ(harnessBeeps(), 2);
  EXPECT_EQ(harnessPendingInput(), 0u);
}

TEST_F(ErrorScreenTest, EscInThePageFieldDeclines) {
  harnessText("y4");
  harnessKey(keyEsc);
  askResumeAfterError(printState);
  EXPECT_EQ(prnError, prnErrorDeclined);
  EXPECT_EQ(suppressOutput, 0);
}

TEST_F(ErrorScreenTest, PageZeroMeansTheFirstPage) {
  harnessText("y0");
  harnessKey(keyEnter);
  askResumeAfterError(printState);
  EXPECT_EQ(printState.startPage, 1);
}

TEST_F(ErrorScreenTest, ResumeAtPageThreePrintsCodesHeaderAndThePagesFromThree) {
  const std::string text = lines(1, 30);
  printLikeTheJob(text);
  const std::string whole = harnessPrinterBytes();
  ASSERT_EQ(whole, "\x1B@" + header() + lines(1, 3) + "\f" + lines(4, 11) + "\f" + lines(12, 19) +
                       "\f" + lines(20, 27) + "\f" + lines(28, 30) + "\f");

  fresh();
  const long failAt = static_cast<long>(whole.find("L6\r\n"));
  harnessPrinterFailAtByte(failAt);
  harnessText("y3");
  harnessKey(keyEnter);
  printLikeTheJob(text);
  EXPECT_EQ(harnessPendingInput(), 0u);
  // Page 3 stands on the header's sheet, six lines down.
  EXPECT_EQ(harnessPrinterBytes(), whole.substr(0, static_cast<size_t>(failAt)) + "\x1B@" + header() +
                                       lines(12, 13) + "\f" + lines(14, 21) + "\f" + lines(22, 29) +
                                       "\f" + lines(30, 30) + "\f");
  EXPECT_EQ(prnError, prnErrorNone);
}

TEST_F(ErrorScreenTest, PrinterOffLineFromTheStartAsksAtTheFirstTextByte) {
  harnessPrinterNotReady(true);
  // A single answer is queued. A second question would find no key and throw, so this also checks
  // that the job stops after the refusal.
  harnessText("n");
  printLikeTheJob(lines(1, 3));
  EXPECT_EQ(prnError, prnErrorDeclined);
  EXPECT_EQ(harnessPrinterBytes(), "");
}

TEST_F(ErrorScreenTest, SerialPrinterIsNeverAsked) {
  settings.printerSerial = 1;
  // No key is queued, so any question would end the test with an exception. The ten bytes before
  // the failure arrive and the rest are lost.
  harnessPrinterFailAtByte(10);
  printLikeTheJob(lines(1, 30));
  EXPECT_EQ(prnError, prnErrorNone);
  EXPECT_EQ(harnessBeeps(), 0);
  EXPECT_EQ(harnessPrinterBytes().size(), 10u);
}

TEST_F(ErrorScreenTest, NotReadyBoxEndsTheFailedJobSoTheNextOneTriesAgain) {
  harnessPrinterNotReady(true);
  prnPutChar('a');
  EXPECT_EQ(prnNotReady, 1);
  harnessPrinterNotReady(false);
  prnPutChar('b');
  EXPECT_EQ(prnError, prnErrorFailed);  // the job stays failed until it ends
  harnessKey(keyEnter);
  // Closing the box ends the failed job, and only then does the next character open the printer
  // again. Neither 'a' nor 'b' is sent later.
  showNotReady();
  prnPutChar('c');
  EXPECT_EQ(prnError, prnErrorNone);
  EXPECT_EQ(harnessPrinterBytes(), "c");
}

TEST_F(ErrorScreenTest, NotReadyBoxWithTheLptNumberUntilAKey) {
  // The index counts from zero and the box shows it plus one, so 2 appears as LPT 3.
  settings.lptIndex = 2;
  const std::string row12 = harnessRowText(12);
  EXPECT_THROW(showNotReady(), HarnessInputExhausted);
  EXPECT_EQ(cells(10, 21, 8), "LPT #  3");
  EXPECT_EQ(cells(11, 21, 36), "PRINTER NOT READY or Serial Printer.");
  EXPECT_EQ(cells(12, 21, 24), "If you have a serial prn");
  EXPECT_EQ(cells(13, 21, 32), "redirected with the mode command");
  EXPECT_EQ(cells(14, 21, 28), "set it up in the setup menu.");
  // These two cells are opposite corners of the box, lower left and upper right; their colour
  // shows that it fills rows 10 to 15.
  EXPECT_EQ(harnessAttr(15, 20), settings.colorCursor);
  EXPECT_EQ(harnessAttr(10, 60), settings.colorCursor);
  EXPECT_EQ(harnessChar(15, 20), ' ');  // no frame

  fresh();
  harnessKey(keyEnter);
  showNotReady();
  EXPECT_EQ(harnessRowText(12), row12);
  EXPECT_EQ(harnessPendingInput(), 0u);
}

// The printer's reason for the failure stands on the free row of both windows (row 4 of the
// question, from column 2; row 15 of the box, from column 21), in its own characters on a UTF-8
// terminal (a name in it as it is on disk), elsewhere with '?' for what is not plain ASCII; a longer
// one goes on onto a row more, which the window grows by, never cut. The specified rows stay as
// they are.
TEST_F(ErrorScreenTest, TheReasonStandsOnTheFreeRowOfBothWindowsWrappedOntoASecondRow) {
  const std::string longPath = "/no-such-directory/" + std::string(90, 'x') + ".prn";
  struct Case {
    bool utf8Terminal;
    std::string quilprn;
    std::vector<std::string> question;  // the reason's rows in the question (76 cells, code page 437 bytes)
    std::vector<std::string> box;       // in the not-ready box (39 cells)
  } cases[] = {
      {true, "relative.prn",
       {"QUILPRN=relative.prn is not a printer route (a path must contain \"/\")"},
       {"QUILPRN=relative.prn is not a printer", "route (a path must contain \"/\")"}},
      {true, "rel\xC3\xA9.prn",
       {"QUILPRN=rel\x82.prn is not a printer route (a path must contain \"/\")"},
       {"QUILPRN=rel\x82.prn is not a printer route", "(a path must contain \"/\")"}},
      {false, "rel\xC3\xA9.prn",
       {"QUILPRN=rel??.prn is not a printer route (a path must contain \"/\")"},
       {"QUILPRN=rel??.prn is not a printer", "route (a path must contain \"/\")"}},
      {true, longPath,
       {longPath.substr(0, 76), longPath.substr(76) + ": No such file or directory"},
       // Too long for two rows: its start and its end, "..." between, whole on the first row.
       {longPath.substr(0, 36) + "...", (longPath + ": No such file or directory").substr(longPath.size() + 27 - 39)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.quilprn);
    fresh();
    harnessSetUtf8Terminal(c.utf8Terminal);
    harnessPrinterCapture(false);
    setenv("QUILPRN", c.quilprn.c_str(), 1);
    prnPutChar('a');
    ASSERT_EQ(prnError, prnErrorFailed);
    EXPECT_THROW(askResumeAfterError(printState), HarnessInputExhausted);
    EXPECT_EQ(cells(3, 2, 30), "Print Error!  Continue?  (y/n)");
    for (size_t r = 0; r < c.question.size(); ++r) {
      const std::string& want = c.question[r];
      EXPECT_EQ(cells(4 + int(r), 2, 76), want + std::string(76 - want.size(), ' '));
    }
    EXPECT_EQ(harnessAttr(4, 2), settings.colorCursor);
    EXPECT_EQ(harnessChar(4, 79), 0xBA);  // the frame stays whole
    EXPECT_EQ(harnessChar(c.question.size() == 1 ? 5 : 6, 79), 0xBC);

    fresh();
    harnessSetUtf8Terminal(c.utf8Terminal);
    harnessPrinterCapture(false);
    prnPutChar('a');
    EXPECT_THROW(showNotReady(), HarnessInputExhausted);
    EXPECT_EQ(cells(14, 21, 28), "set it up in the setup menu.");
    for (size_t r = 0; r < c.box.size(); ++r) {
      const std::string& want = c.box[r];
      EXPECT_EQ(cells(15 + int(r), 21, 39), want + std::string(39 - want.size(), ' '));
    }
    EXPECT_EQ(harnessChar(15, 20), ' ');
    EXPECT_EQ(harnessAttr(16, 21), settings.colorCursor);
    prnEndJob();
  }
  unsetenv("QUILPRN");
}

// A route too long for the windows' rows keeps the printer's reason whole at the end of its second
// row, inside the window: the route's middle gives way to "...", and the reason is never cut.
TEST_F(ErrorScreenTest, ALongRouteNeverPushesTheReasonOutOfTheWindows) {
  const std::string command = "|cat > /dev/null; exit 3 # " + std::string(600, 'c');
  const std::string why = ": the command exited with status 3";
  fresh();
  harnessPrinterCapture(false);
  setenv("QUILPRN", command.c_str(), 1);
  prnPutChar('a');
  prnEndJob();
  ASSERT_EQ(std::string(prnFailureReason()), command + why);
  EXPECT_EQ(prnFailureRouteLength(), command.size() + 2);
  EXPECT_THROW(showNotReady(), HarnessInputExhausted);
  const std::string second = cells(16, 21, 39);
  EXPECT_EQ(cells(15, 21, 27), command.substr(0, 27));
  EXPECT_EQ(second.substr(39 - why.size()), why) << second;
  EXPECT_NE((cells(15, 21, 39) + second).find("..."), std::string::npos) << second;
  EXPECT_EQ(harnessChar(16, 20), ' ');
  EXPECT_EQ(harnessChar(16, 60), ' ');  // the window's right edge: nothing beyond
  EXPECT_EQ(harnessRowText(17).substr(21, 39), std::string(39, ' '));
  unsetenv("QUILPRN");
}

// After an abort whose form feed and End code were given up, the reason (with a long route) is
// shown whole on the window's two last rows, never cut at the row's end.
TEST_F(ErrorScreenTest, TheCodesGivenUpWindowWrapsTheReasonAndKeepsItsEnd) {
  const std::string command = "|sleep 1 # " + std::string(120, 'c');
  fresh();
  harnessPrinterCapture(false);
  setenv("QUILPRN", command.c_str(), 1);
  prnPutChar('a');
  prnGiveUpJob("the printer took nothing for 2 s");
  prnCodesGivenUpWhy = "the printer took nothing for 2 s";
  EXPECT_THROW(showCodesGivenUp(), HarnessInputExhausted);
  EXPECT_EQ(cells(10, 21, 35), "The form feed and the End code were");
  EXPECT_EQ(cells(12, 21, 15), "mid-page. Why: ");
  // The reason once, the route's name first, on the two rows below.
  const std::string why = ": the printer took nothing for 2 s";
  EXPECT_EQ(cells(13, 21, 20), command.substr(0, 20));
  const std::string second = cells(14, 21, 39);
  EXPECT_EQ(second.substr(39 - why.size()), why) << second;
  EXPECT_EQ(cells(15, 21, 39), std::string(39, ' '));
  unsetenv("QUILPRN");
}

}  // namespace
