// The file viewer on real files: what the 24 text rows show after keys and clicks.
#include <vector>

#include "browser/viewer.h"
#include "console/input.h"
#include "file_command_fixture.h"

namespace {

// Lines of varied length that name their own number, so any row tells which line it shows.
std::vector<std::string> numberedLines(int count) {
  std::vector<std::string> lines;
  for (int i = 0; i < count; ++i) {
    char head[16];
    std::snprintf(head, sizeof head, "L%06d", i + 1);
    lines.push_back(std::string(head) + std::string(static_cast<size_t>(i * 7 % 61), '.'));
  }
  return lines;
}

std::string joined(const std::vector<std::string>& lines, bool finalLineFeed) {
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) {
    out += lines[i];
    if (i + 1 < lines.size() || finalLineFeed) out += '\n';
  }
  return out;
}

class ViewerTest : public FileCommandTest {
 protected:
  void viewText(const std::string& name, const std::string& bytes) {
    file(name, bytes);
    viewed = name;
    backToList();
  }
  // The list cell of the file under the cursor again, as after the viewer closed.
  void backToList() {
    windowStackReset();
    entry(0, viewed.c_str());
    cursorOn(0);
  }
  // Views the file with the keys, stopping while the viewer waits for more.
  void viewWithKeys(const std::vector<uint16_t>& keys) {
    backToList();
    for (uint16_t k : keys) harnessKey(k);
    EXPECT_TRUE(stopsForInput([] { viewFile(); }));
  }
  void viewWithClicks(const std::vector<int>& columns) {
    backToList();
    for (int col : columns) harnessClick(col, 24);
    EXPECT_TRUE(stopsForInput([] { viewFile(); }));
  }
  std::string viewed;
  // Rows 0-23 show lines[first...] (blank rows past the end).
  void expectLinesFrom(const std::vector<std::string>& lines, size_t first) {
    for (int r = 0; r < 24; ++r) {
      size_t n = first + static_cast<size_t>(r);
      std::string want = n < lines.size() ? lines[n] : "";
      ASSERT_EQ(row(r), padded(want)) << "row " << r << ", screen starting at line " << first + 1;
    }
  }
  static std::vector<uint16_t> repeat(uint16_t key, int times) {
    return std::vector<uint16_t>(static_cast<size_t>(times), key);
  }
};

TEST_F(ViewerTest, TwentyThreeLinesWithoutFinalLineFeedAreOneScreenThatNoKeyMoves) {
  auto lines = numberedLines(23);
  viewText("SHORT.TXT", joined(lines, false));
  viewWithKeys({keyPgDn, keyDown, keyEnd});
  expectLinesFrom(lines, 0);
  viewWithClicks({45, 37, 66});  // Page Dn, down arrow, End
  expectLinesFrom(lines, 0);
  EXPECT_EQ(text(24, 0, 8), "[~Esc~~]");
  EXPECT_EQ(text(24, 40, 11), "[~Page\xF9" "Dn~]");
}

TEST_F(ViewerTest, EscClosesAndRestoresTheScreen) {
  auto lines = numberedLines(40);
  viewText("A.TXT", joined(lines, true));
  std::string before;
  for (int r = 0; r < 25; ++r) before += row(r);
  const int hidden = harnessMouseHideCount();
  harnessKey(keyDown);
  harnessKey(keyEnd);
  harnessKey(keyEsc);
  viewFile();
  EXPECT_EQ(harnessMouseHideCount(), hidden);
  std::string after;
  for (int r = 0; r < 25; ++r) after += row(r);
  EXPECT_EQ(after, before);
  EXPECT_EQ(harnessPendingInput(), 0u);
}

TEST_F(ViewerTest, ClickOnTheEscLabelClosesEvenASingleScreen) {
  viewText("ONE.TXT", "one line\n");
  harnessClick(3, 24);
  viewFile();
  EXPECT_EQ(harnessPendingInput(), 0u);
  EXPECT_EQ(text(5, 1, 7), "ONE.TXT");
}

TEST_F(ViewerTest, ExactlyTwentyFourLinesScrollToAnEmptyLastRow) {
  auto lines = numberedLines(24);
  viewText("FULL.TXT", joined(lines, true));
  viewWithKeys({keyDown});
  expectLinesFrom(lines, 1);
  // The end is on screen now: further Down and PgDn do not move.
  viewWithKeys({keyDown, keyDown, keyPgDn});
  expectLinesFrom(lines, 1);
}

TEST_F(ViewerTest, TextStaysContinuousAcrossTheBufferBoundaryDownAndBackUp) {
  auto lines = numberedLines(1300);  // about 49 KB: the window slides twice
  std::string bytes = joined(lines, true);
  ASSERT_GT(bytes.size(), 2u * 22800u);
  viewText("LONG.TXT", bytes);
  // Line by line down past the 22,800-byte mark, checking at points either side of it.
  for (int downs : {300, 560, 590, 700}) {
    SCOPED_TRACE(downs);
    viewWithKeys(repeat(keyDown, downs));
    expectLinesFrom(lines, static_cast<size_t>(downs));
  }
  // Down far enough for two slides, then back up line by line over both boundaries.
  std::vector<uint16_t> keys = repeat(keyDown, 1000);
  for (int ups : {100, 500, 800, 1000, 1005}) {
    SCOPED_TRACE(ups);
    std::vector<uint16_t> script = keys;
    script.insert(script.end(), static_cast<size_t>(ups), keyUp);
    viewWithKeys(script);
    expectLinesFrom(lines, static_cast<size_t>(ups >= 1000 ? 0 : 1000 - ups));
  }
}

TEST_F(ViewerTest, PagesDownAndUpOverTheBoundary) {
  auto lines = numberedLines(1200);
  viewText("LONG.TXT", joined(lines, true));
  viewWithKeys(repeat(keyPgDn, 30));
  expectLinesFrom(lines, 720);
  std::vector<uint16_t> script = repeat(keyPgDn, 30);
  script.insert(script.end(), 25, keyPgUp);
  viewWithKeys(script);
  expectLinesFrom(lines, 120);
  script.push_back(keyHome);
  viewWithKeys(script);
  expectLinesFrom(lines, 0);
}

TEST_F(ViewerTest, TabsBackspaceCarriageReturnsAndCtrlZ) {
  std::string bytes =
      "A\tB\n"                   // B at column 8
      "\tx\ty\n"                 // x at 8, y at 16
      "AB\bX\n"                  // X overwrites B
      "\bQ\n"                    // backspace at column 0 is ignored
      "cr\r\n"                   // carriage return not shown
      "c\x1A" "d\n"              // Ctrl-Z not shown
      "1234567\tZ\n";            // a tab at column 7 goes to 8
  viewText("TABS.TXT", bytes);
  viewWithKeys({});
  EXPECT_EQ(row(0), padded("A       B"));
  EXPECT_EQ(row(1), padded("        x       y"));
  EXPECT_EQ(row(2), padded("AX"));
  EXPECT_EQ(row(3), padded("Q"));
  EXPECT_EQ(row(4), padded("cr"));
  EXPECT_EQ(row(5), padded("cd"));
  EXPECT_EQ(row(6), padded("1234567 Z"));
}

TEST_F(ViewerTest, TheFilterHidesControlCharactersAndOffShowsTheirGlyphs) {
  std::string bytes = "a\x0C" "b\x01" "c\n";
  viewText("FF.TXT", bytes);
  settings.filterControls = 1;
  viewWithKeys({});
  EXPECT_EQ(row(0), padded("abc"));
  settings.filterControls = 0;
  viewWithKeys({});
  EXPECT_EQ(row(0), padded("a\x0C" "b\x01" "c"));
  EXPECT_EQ(harnessAttr(0, 1), settings.colorNormal);
}

TEST_F(ViewerTest, LongLinesShowTheirFirstEightyCharacters) {
  std::string hundred;
  for (int i = 0; i < 100; ++i) hundred += static_cast<char>('0' + i % 10);
  viewText("WIDE.TXT", hundred + "\nnext\n" + std::string(79, 'w') + "\tT\n");
  viewWithKeys({});
  EXPECT_EQ(row(0), hundred.substr(0, 80));
  EXPECT_EQ(row(1), padded("next"));
  EXPECT_EQ(row(2), std::string(79, 'w') + " ");
}

TEST_F(ViewerTest, PageDownNearTheEndShowsTheLastFullScreen) {
  auto lines = numberedLines(30);
  viewText("NEAR.TXT", joined(lines, false));
  viewWithKeys({keyPgDn});
  // The last line on the bottom row and the 23 before it.
  expectLinesFrom(lines, 6);
}

TEST_F(ViewerTest, EndShowsTheLastLineOnTheBottomRow) {
  auto lines = numberedLines(9000);  // about 330 KB
  viewText("BIG.TXT", joined(lines, false));
  viewWithKeys({keyEnd});
  expectLinesFrom(lines, lines.size() - 24);
  // From there back up over the buffer boundaries, and Home.
  viewWithKeys({keyEnd, keyPgUp, keyPgUp, keyUp});
  expectLinesFrom(lines, lines.size() - 24 - 49);
  viewWithKeys({keyEnd, keyHome});
  expectLinesFrom(lines, 0);
}

TEST_F(ViewerTest, EndWithAFinalLineFeedLeavesTheEmptyLastLineOnTheBottomRow) {
  auto lines = numberedLines(500);
  viewText("LF.TXT", joined(lines, true));
  viewWithKeys({keyPgDn, keyEnd});
  expectLinesFrom(lines, lines.size() - 23);
  EXPECT_EQ(row(23), padded(""));
  // End from a screen that already shows the end gives the same screen.
  viewWithKeys({keyEnd, keyUp, keyUp, keyEnd});
  expectLinesFrom(lines, lines.size() - 23);
}

TEST_F(ViewerTest, KeyBarLabelsMoveTheText) {
  auto lines = numberedLines(100);
  viewText("CLICK.TXT", joined(lines, true));
  viewWithClicks({37, 37});  // down arrow twice
  expectLinesFrom(lines, 2);
  viewWithClicks({45, 33});  // Page Dn, up arrow
  expectLinesFrom(lines, 23);
  viewWithClicks({66});  // End
  expectLinesFrom(lines, lines.size() - 23);
  viewWithClicks({66, 58});  // End, Home
  expectLinesFrom(lines, 0);
}

TEST_F(ViewerTest, AnEmptyFileIsReportedAndTheViewerCloses) {
  viewText("EMPTY.TXT", "");
  viewFile();
  EXPECT_EQ(harnessBeeps(), 1);
  EXPECT_EQ(text(5, 1, 9), "EMPTY.TXT");
}

TEST_F(ViewerTest, AFileThatCannotBeOpenedClosesSilently) {
  entry(0, "GONE.TXT");
  cursorOn(0);
  viewFile();
  EXPECT_EQ(harnessBeeps(), 0);
  EXPECT_EQ(text(5, 1, 8), "GONE.TXT");
}

TEST_F(ViewerTest, ViewMenuChoosesTheViewer) {
  harnessKey('v');
  EXPECT_EQ(viewMenu(), 1);
  EXPECT_EQ(topItem, 10);
  harnessKey(keyEsc);
  EXPECT_EQ(viewMenu(), 0);
  EXPECT_EQ(topItem, 1);
  harnessKey(keyLeft);
  EXPECT_EQ(viewMenu(), 0);
  EXPECT_EQ(topItem, 9);
  harnessKey(keyDown);
  harnessKey(keyEnter);
  EXPECT_EQ(viewMenu(), 0);
  EXPECT_EQ(topItem, 1);
}

}  // namespace
