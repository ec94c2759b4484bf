// The PC's failure texts with the system's reason beside them: the reason's rows, and the window
// that makes room for them.
#include "console/dialog_draw.h"

#include "console/main_frame.h"
#include "console_fixture.h"

using FailureBoxTest = ConsoleTest;

namespace {

std::string cells(int row, int col, int length) { return harnessRowText(row).substr(col, length); }
std::string padded(const std::string& s, size_t width) { return s + std::string(width - s.size(), ' '); }

TEST_F(FailureBoxTest, AReasonIsWrappedAtABlankNeverCut) {
  const std::string longPath = "\\" + std::string(300, 'D') + "\\END";
  struct Case {
    const char* what;
    std::string reason;
    std::vector<std::string> rows;  // as shown in 20 cells
  } cases[] = {
      {"short", "Permission denied", {"Permission denied"}},
      {"exactly a row", "Is a directory xxxxx", {"Is a directory xxxxx"}},
      {"broken at the last blank that fits", "Read-only file system here", {"Read-only file", "system here"}},
      {"a word longer than a row", "abcdefghijklmnopqrstuvwxyz", {"abcdefghijklmnopqrst", "uvwxyz"}},
      {"not plain ASCII: its own character on a UTF-8 terminal", "caf\xC3\xA9: No such file",
       {"caf\x82: No such file"}},
      {"too long for two rows: start and end", longPath + ": No such directory",
       {"\\DDDDDDDDDDDDDDDD...", "D: No such directory"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    setWindow(0, 0, 24, 79);
    clearWindow();
    EXPECT_EQ(reasonRowCount(c.reason.c_str(), 20), c.rows.size());
    reasonAt(5, 10, 20, c.reason.c_str());
    for (size_t r = 0; r < 3; ++r) {
      const std::string want = r < c.rows.size() ? c.rows[r] : "";
      EXPECT_EQ(cells(5 + int(r), 10, 20), padded(want, 20)) << r;
    }
    EXPECT_EQ(cells(5, 9, 1), " ");
    EXPECT_EQ(cells(5, 30, 1), " ");
  }
  // Elsewhere each byte that is not plain ASCII shows as '?'.
  harnessSetUtf8Terminal(false);
  setWindow(0, 0, 24, 79);
  clearWindow();
  reasonAt(5, 10, 20, "caf\xC3\xA9: No such file");
  EXPECT_EQ(cells(5, 10, 20), "caf??: No such file ");
  harnessSetUtf8Terminal(true);
  EXPECT_EQ(reasonRowCount("", 20), 0);
  EXPECT_EQ(reasonRowCount(nullptr, 20), 0);
}

TEST_F(FailureBoxTest, TheBoxIsThePCsWithTheReasonOnItsFreeRowsGrowingOnlyForASecondRow) {
  struct Case {
    const char* what;
    bool framed;
    const char* reason;
    int bottom;  // the window's last row
  } cases[] = {
      {"no reason: the PC's window", true, "", 8},
      {"one row fits the free row", true, "Permission denied", 8},
      {"two rows: one row more", true, "Permission denied on a very long path name here", 9},
      {"unframed, one row", false, "Permission denied", 7},
      {"unframed, two rows", false, "Permission denied on a very long path name here", 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    harnessReset();
    resetConsole();
    windowStackReset();
    setWindow(0, 0, 24, 79);
    fillPattern();
    const std::string row10 = harnessRowText(10);
    // Rows 5-8 (frame on 5 and 8 when framed), the text on row 6, the free row 7 (the last row
    // when unframed, so bottom 7 then).
    const uint8_t bottom = c.framed ? 8 : 7;
    openFailureBox({5, 10, bottom, 40, 0x1E, 0x1F, c.framed, 6, 12, "File not found!", 7, c.reason});
    EXPECT_EQ(cells(6, 12, 15), "File not found!");
    EXPECT_EQ(console.winBottom, c.bottom);
    EXPECT_EQ(harnessAttr(6, 12), 0x1E);
    if (c.framed) {
      EXPECT_EQ(harnessChar(c.bottom, 10), 0xC8);
      EXPECT_EQ(harnessAttr(c.bottom, 10), 0x1F);
      EXPECT_EQ(harnessChar(7, 40), 0xBA);
    }
    const uint8_t width = static_cast<uint8_t>(c.framed ? 27 : 28);
    EXPECT_EQ(failureBoxReasonWidth({5, 10, bottom, 40, 0, 0, c.framed, 6, 12, "", 7, ""}), width);
    if (c.reason[0] != 0) EXPECT_EQ(cells(7, 12, 17), "Permission denied");
    else EXPECT_EQ(cells(7, 12, 17), std::string(17, ' '));
    EXPECT_EQ(harnessRowText(10), row10);
    closeWindow();
  }
}

}  // namespace

// A reason on the information line: beside the text in the line's own field when it fits there,
// else over the free space to the frame, and onto the frame line below only when the row cannot
// hold it; what it covered is drawn again when it goes.
TEST_F(FailureBoxTest, AnInformationLineReasonTakesTheRoomItNeedsAndGivesItBack) {
  const std::string tooLong = "the printer command said something far too long for one row: Permission denied";
  struct Case {
    const char* what;
    std::string reason;
    std::string row1;  // columns 25-78
    std::string row2;  // columns 25-78; "" the frame line as it was
    bool divider, freeSpace;  // covered
  } cases[] = {
      {"short: the divider stays", "I/O error", "I/O error", "", false, false},
      {"over the divider", "No such file or directory", "No such file or directory", "", true, false},
      {"over the free space", "Too many levels of symbolic links in this path here",
       "Too many levels of symbolic links in this path here", "", true, true},
      {"onto the frame line", tooLong, "the printer command said something far too long for", "one row: Permission denied",
       true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    harnessReset();
    resetConsole();
    windowStackReset();
    setWindow(0, 0, 24, 79);
    console.attr = settings.colorNormal;
    clearWindow();
    drawTitleBox();
    drawMenuBar();
    std::vector<Cell> before[3];
    for (int r = 1; r <= 2; ++r)
      for (int col = 0; col < 80; ++col) before[r].push_back(screenCell(r, col));
    infoReasonAt(25, 0x4F, c.reason.c_str());
    EXPECT_EQ(cells(1, 25, 54), padded(c.row1, 54));
    if (c.row2.empty()) EXPECT_EQ(cells(2, 25, 54), harnessRowText(2).substr(25, 54));
    else EXPECT_EQ(cells(2, 25, 54), padded(c.row2, 54));
    for (int col = 0; col < 80 && c.row2.empty(); ++col) EXPECT_EQ(screenCell(2, col), before[2][col]) << col;
    EXPECT_EQ(at(1, 25), 0x4F);
    EXPECT_EQ(infoReasonCovers(38), c.divider);
    EXPECT_EQ(infoReasonCovers(69), c.freeSpace);
    EXPECT_EQ(cells(1, 79, 1), "\xBA");
    infoReasonClear(settings.colorNormal);
    EXPECT_FALSE(infoReasonCovers(38));
    for (int col = 0; col < 80; ++col) EXPECT_EQ(screenCell(2, col), before[2][col]) << col;
    for (int col = 66; col < 79; ++col) EXPECT_EQ(screenCell(1, col), before[1][col]) << col;
  }
}

// A reason too long for its rows whose cause is longer than half the room: the cause stays whole
// and the route before it gives way, keeping half a row of its start.
TEST_F(FailureBoxTest, ACauseMarkedToKeepStaysWholeWhenTheRouteBeforeItIsShortened) {
  const std::string route = "|" + std::string(60, 'r') + ": ";
  const std::string cause = "the server went away (no)";  // 25 cells, more than half of 40
  const std::string reason = route + cause;
  setWindow(0, 0, 24, 79);
  clearWindow();
  EXPECT_EQ(reasonRowCount(reason.c_str(), 20, route.size()), 2);
  reasonAt(5, 10, 20, reason.c_str(), route.size());
  const std::string shown = cells(5, 10, 20) + cells(6, 10, 20);
  EXPECT_EQ(shown.substr(40 - cause.size()), cause);
  EXPECT_EQ(shown.substr(0, 2), "|r");
  EXPECT_NE(shown.find("..."), std::string::npos) << shown;
  // Without it the end keeps only half the room, cutting into the cause.
  reasonAt(5, 10, 20, reason.c_str());
  EXPECT_NE((cells(5, 10, 20) + cells(6, 10, 20)).substr(40 - cause.size()), cause);
}

// The "..." that shortens a reason too long for its rows stands whole on one row wherever the cut
// falls, with or without a cause to keep, and the rows still end with the reason's end.
TEST_F(FailureBoxTest, TheDotsOfAShortenedReasonStayOnOneRow) {
  const std::string cause = ": the command exited with status 3";
  for (uint8_t width = 10; width <= 45; ++width) {
    for (size_t routeLength : {size_t{90}, size_t{91}, size_t{600}}) {
      const std::string route = "|cat >/dev/null; exit 3 # " + std::string(routeLength, 'x');
      const std::string reason = route + cause;
      for (size_t keepFrom : {route.size() + 2, kKeepNone}) {
        SCOPED_TRACE(std::to_string(width) + " " + std::to_string(routeLength) +
                     (keepFrom == kKeepNone ? "" : " keeping the cause"));
        setWindow(0, 0, 24, 79);
        clearWindow();
        reasonAt(5, 10, width, reason.c_str(), keepFrom);
        const std::string first = cells(5, 10, width), second = cells(6, 10, width);
        const bool onFirst = first.find("...") != std::string::npos;
        const bool onSecond = second.find("...") != std::string::npos;
        EXPECT_TRUE(onFirst != onSecond) << first << "|" << second;
        EXPECT_EQ(second.back(), reason.back()) << second;
        EXPECT_EQ(first.substr(0, 4), "|cat") << first;
      }
    }
  }
}
