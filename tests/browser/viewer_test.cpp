// The file viewer on real files: what the 24 text rows show after keys and clicks.
#include <cstring>
#include <vector>

#include "browser/viewer.h"
#include "console/input.h"
#include "file_command_fixture.h"
#include "platform/screen_output.h"
#include "platform/video.h"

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

TEST_F(ViewerTest, ALineLongerThanTheBufferShowsAsRowsOfTheBuffersLength) {
  // A long line from offset 6 to 100,006: its rows are cut where the file offset is a multiple of
  // 22,800 at least 22,800 bytes into the line, at 45,600, 68,400 and 91,200.
  std::string bytes = "first\n";
  std::string longLine(100000, '.');
  auto mark = [&](size_t offset, const char* text) { longLine.replace(offset - 6, std::strlen(text), text); };
  mark(6, "START");
  mark(45600, "CUT1");
  mark(68400, "CUT2");
  mark(91200, "CUT3");
  bytes += longLine + "\n";
  auto lines = numberedLines(40);
  bytes += joined(lines, true);
  std::vector<std::string> rows = {"first", "START" + std::string(75, '.'), "CUT1" + std::string(76, '.'),
                                   "CUT2" + std::string(76, '.'), "CUT3" + std::string(76, '.')};
  rows.insert(rows.end(), lines.begin(), lines.end());
  viewText("LONGLINE.TXT", bytes);
  struct Case {
    std::vector<uint16_t> keys;
    size_t firstRow;
  };
  const Case cases[] = {
      {{}, 0},
      {{keyDown, keyDown}, 2},
      {{keyDown, keyDown, keyDown, keyDown, keyUp, keyUp}, 2},
      {{keyPgDn, keyUp, keyUp, keyUp, keyUp, keyUp, keyUp, keyUp, keyUp, keyUp, keyUp, keyUp, keyUp,
        keyUp, keyUp, keyUp, keyUp, keyUp, keyUp, keyUp, keyUp, keyUp, keyUp}, 2},
      {{keyEnd}, rows.size() - 23},  // the final line feed leaves an empty last row
      {{keyEnd, keyPgUp}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys.size());
    viewWithKeys(c.keys);
    expectLinesFrom(rows, c.firstRow);
  }
}

TEST_F(ViewerTest, TwoGigabytesOfZerosWithoutALineFeedAreViewedEndToEnd) {
  const std::string path = host("ZEROS.TXT");
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  const off_t size = off_t{1} << 31;
  ASSERT_EQ(::pwrite(fd, "BEGIN", 5, 0), 5);
  ASSERT_EQ(::pwrite(fd, "THE END", 7, size - 7), 7);
  ::close(fd);
  viewed = "ZEROS.TXT";
  viewWithKeys({});
  EXPECT_EQ(row(0), padded("BEGIN"));  // the zeros are control bytes: not shown
  viewWithKeys({keyEnd});
  EXPECT_EQ(row(23), padded("THE END"));
  viewWithKeys({keyEnd, keyPgUp, keyHome});
  EXPECT_EQ(row(0), padded("BEGIN"));
  viewWithKeys({keyPgDn, keyPgDn, keyUp, keyDown, keyEnd, keyUp, keyDown});
  EXPECT_EQ(row(23), padded("THE END"));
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

// A wheel notch scrolls three lines, as three clicks on the scroll arrows do, anywhere on the
// screen; not past the end, and not at all in a file of one screen.
TEST_F(ViewerTest, TheWheelScrollsThreeLinesANotch) {
  auto lines = numberedLines(100);
  viewText("WHEEL.TXT", joined(lines, true));
  struct Case {
    std::vector<int> notches;
    size_t first;
  } cases[] = {
      {{1}, 3}, {{2}, 6}, {{4, -1}, 9}, {{-1}, 0}, {{40}, lines.size() - 23},
  };
  for (const Case& c : cases) {
    backToList();
    for (int n : c.notches) harnessWheel(40, 12, n);
    EXPECT_TRUE(stopsForInput([] { viewFile(); }));
    expectLinesFrom(lines, c.first);
  }
  auto few = numberedLines(10);
  viewText("FEW.TXT", joined(few, true));
  backToList();
  harnessWheel(40, 12, 2);
  EXPECT_TRUE(stopsForInput([] { viewFile(); }));
  expectLinesFrom(few, 0);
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

// UTF-8 files on a terminal that is not UTF-8: one cell per character, through code page 437.
class ViewerCharsetTest : public ViewerTest {
 protected:
  void SetUp() override {
    ViewerTest::SetUp();
    harnessSetUtf8Terminal(false);
  }
  void TearDown() override {
    unsetenv("QUILCHARSET");
    ViewerTest::TearDown();
  }
};

const std::string kGreeting =
    "Gr\xC3\xBC\xC3\x9F" "e aus K\xC3\xB6ln \xE2\x80\x94 \xE2\x80\x9Cquotes\xE2\x80\x9D \xC2\xBD \xE2\x82\xAC "
    "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E";
const std::string kGreetingCells = "Gr\x81\xE1" "e aus K\x94ln - \"quotes\" \xAB \xFE \xFE\xFE\xFE";

TEST_F(ViewerCharsetTest, EachFileShowsByItsOwnCharset) {
  const struct {
    const char* what;
    std::string bytes;
    std::string row0;
  } cases[] = {
      {"ASCII", "plain\n", "plain"},
      {"code-page-437 box art", "\xC9\xCD\xBB \x82\n\xC8\xCD\xBC\n", "\xC9\xCD\xBB \x82"},
      {"UTF-8 Latin, punctuation, CJK", kGreeting + "\n", kGreetingCells},
      {"UTF-8 box drawing and an emoji",
       "\xE2\x94\x8C\xE2\x94\x80\xE2\x95\x97 \xF0\x9F\x98\x80\xE2\x80\xA6\n", "\xDA\xC4\xBB \xFE..."},
      {"invalid UTF-8 is code page 437", "caf\xC3\xA9 \xE9t\xE9\n", "caf\xC3\xA9 \xE9t\xE9"},
      {"a tab after wide bytes", "\xC3\xA9\xC3\xA9\tX \xEF\xBB\xBF" "Y\n", "\x82\x82      X Y"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    viewText("ENC.TXT", c.bytes);
    viewWithKeys({});
    EXPECT_EQ(row(0), padded(c.row0));
  }
}

TEST_F(ViewerCharsetTest, QuilcharsetForcesEitherCharset) {
  viewText("ENC.TXT", kGreeting + "\n\xC9\xCD\xBB\n");  // the last line is not UTF-8
  setenv("QUILCHARSET", "cp437", 1);
  viewWithKeys({});
  EXPECT_EQ(row(0), padded(kGreeting));  // every byte a code-page-437 character, as always
  EXPECT_EQ(row(1), padded("\xC9\xCD\xBB"));
  setenv("QUILCHARSET", "utf-8", 1);
  viewText("BOX.TXT", "\xC9\xCD\xBB\n");
  viewWithKeys({});
  EXPECT_EQ(row(0), padded("\xFE\xFE"));  // a broken sequence, then U+037B
}

TEST_F(ViewerCharsetTest, LongLinesCountCharactersAndTheWindowNeverSplitsOne) {
  std::string eAcute;
  for (int i = 0; i < 100; ++i) eAcute += "\xC3\xA9";
  viewText("WIDE.TXT", eAcute + "\nnext\n");
  viewWithKeys({});
  EXPECT_EQ(row(0), std::string(80, '\x82'));
  EXPECT_EQ(row(1), padded("next"));

  // Lines of "ü" whose bytes straddle both half boundaries of the window (11,400 and 22,800).
  std::vector<std::string> lines;
  std::string bytes;
  for (int i = 0; bytes.size() < 40000; ++i) {
    std::string line = "L" + std::to_string(i) + " ";
    while (line.size() < 40) line += "\xC3\xBC";
    if (bytes.size() % 2 == 0) line = "x" + line;  // shifts the pairs against the boundaries
    lines.push_back(line);
    bytes += line + "\n";
  }
  viewText("CUT.TXT", bytes);
  auto cellsOf = [](const std::string& line) {
    std::string out;
    for (size_t i = 0; i < line.size(); ++i) {
      if (line[i] == '\xC3') { out += '\x81'; ++i; } else { out += line[i]; }
    }
    return out;
  };
  for (int downs : {270, 280, 290, 560, 570, 580}) {
    SCOPED_TRACE(downs);
    viewWithKeys(repeat(keyDown, downs));
    for (int r = 0; r < 24; ++r) ASSERT_EQ(row(r), padded(cellsOf(lines[static_cast<size_t>(downs + r)]))) << r;
  }
}

TEST_F(ViewerCharsetTest, ALongAsciiStartIsDecidedWhereTheFirstNonAsciiTextIs) {
  auto lines = numberedLines(1000);  // more than the whole window of ASCII
  std::string bytes = joined(lines, true) + kGreeting + "\n";
  ASSERT_GT(bytes.size(), 22800u);
  viewText("LATE.TXT", bytes);
  viewWithKeys({keyEnd});
  EXPECT_EQ(row(22), padded(kGreetingCells));  // the empty last line on the bottom row
  viewWithKeys({keyPgDn, keyPgDn, keyDown, keyPgUp, keyEnd});
  EXPECT_EQ(row(22), padded(kGreetingCells));
}

// UTF-8 files on a UTF-8 terminal: the cells, and what goes to the terminal, as the terminal would
// show the file itself.
class ViewerUtf8Test : public ViewerTest {
 protected:
  void TearDown() override {
    unsetenv("QUILCHARSET");
    ViewerTest::TearDown();
  }
  // The bytes a UTF-8 terminal gets for the whole screen.
  static std::string sent() {
    ScreenOutput out;
    out.setProfile(TermProfile{});
    ScreenImage image{screenCells, false, 0, 0, 0xFFFF, 0x7700, false, 0, 0, false};
    std::string bytes;
    out.render(image, bytes);
    return bytes;
  }
  static std::string rowUtf8(int r) {
    std::string s = harnessRowUtf8(r);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }
};

TEST_F(ViewerUtf8Test, EveryScriptShowsAsTheTerminalWouldShowTheFile) {
  const struct {
    const char* what;
    std::string line;
    std::string wide;  // per column of the line: 'w' wide head, 't' its tail, '.' a cell of its own
    std::string sent;  // the row as the terminal gets it
  } cases[] = {
      {"Greek", "Ελληνικά: Καλημέρα κόσμε", std::string(24, '.'), "Ελληνικά: Καλημέρα κόσμε"},
      {"Cyrillic", "Привет, мир", std::string(11, '.'), "Привет, мир"},
      {"Hebrew", "שלום עולם", std::string(9, '.'), "שלום עולם"},
      {"Arabic", "مرحبا بالعالم", std::string(13, '.'), "مرحبا بالعالم"},
      {"CJK", "日本語のテキスト", "wtwtwtwtwtwtwtwt",
       "日\x1b[3G本\x1b[5G語\x1b[7Gの\x1b[9Gテ\x1b[11Gキ\x1b[13Gス\x1b[15Gト\x1b[17G "},
      {"Latin", "àéîõü ÀÉÎÕÜ ß œ æ ø", std::string(19, '.'), "àéîõü ÀÉÎÕÜ ß œ æ ø"},
      {"decomposed accents", "cafe\xCC\x81 u\xCC\x88", "......", "cafe\xCC\x81\x1b[5G u\xCC\x88\x1b[7G "},
      {"emoji, ZWJ family, heart with VS16",
       "\xF0\x9F\x98\x80 \xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7 \xE2\x9D\xA4\xEF\xB8\x8F!",
       "wt.wt.wt.",
       "\xF0\x9F\x98\x80\x1b[3G \xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7\x1b[6G "
       "\xE2\x9D\xA4\xEF\xB8\x8F\x1b[9G!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    viewText("U8.TXT", c.line + "\nsecond line\n");
    viewWithKeys({});
    EXPECT_EQ(rowUtf8(0), c.line);
    EXPECT_EQ(rowUtf8(1), "second line");
    for (size_t col = 0; col < c.wide.size(); ++col) {
      const uint8_t flags = harnessCell(0, static_cast<int>(col)).flags;
      const char got = flags == kCellWide ? 'w' : flags == kCellTail ? 't' : '.';
      EXPECT_EQ(got, c.wide[col]) << "column " << col;
    }
    EXPECT_EQ(harnessCell(0, static_cast<int>(c.wide.size())).ch, U' ');
    const std::string bytes = sent();
    const size_t at = bytes.find(c.sent);
    EXPECT_NE(at, std::string::npos) << bytes.substr(0, 120);
    // Before the row: the move to the first cell and the colours, nothing else.
    const std::string before = bytes.substr(0, at == std::string::npos ? 0 : at);
    EXPECT_EQ(before.substr(0, 4), "\x1b[H\x1b");
    EXPECT_EQ(before.find_first_of("GC", 3), std::string::npos) << before;
  }
}

TEST_F(ViewerUtf8Test, AFewInvalidBytesLeaveTheFileUtf8AndShowAsOneMarkEach) {
  // 2,000 Greek letters in lines of 50, with three bytes that are not UTF-8 among them.
  std::string bytes;
  std::vector<std::string> rows;
  for (int line = 0; line < 40; ++line) {
    std::string text, shown;
    for (int i = 0; i < 50; ++i) {
      const std::string letter = i % 2 ? "\xCE\xB1" : "\xCF\x89";  // α ω
      if ((line == 0 && i == 10) || (line == 0 && i == 30) || (line == 3 && i == 0)) {
        text += line == 3 ? "\xC3" : "\xFF";  // a lone byte, a lead without its second byte
        shown += "\xEF\xBF\xBD";
      }
      text += letter;
      shown += letter;
    }
    bytes += text + "\n";
    rows.push_back(shown);
  }
  viewText("GREEK.TXT", bytes);
  viewWithKeys({});
  for (int r = 0; r < 24; ++r) EXPECT_EQ(rowUtf8(r), rows[static_cast<size_t>(r)]) << r;
}

TEST_F(ViewerUtf8Test, TabsBackspacesAndLongLinesCountCells) {
  const struct {
    const char* what;
    std::string line;
    std::string row;
  } cases[] = {
      {"tab after wide characters", "日本\tX", "日本    X"},
      {"tab after a cluster", "e\xCC\x81\tX u\xCC\x88", "e\xCC\x81       X u\xCC\x88"},
      {"a wide character cut by the row's end", std::string(79, '.') + "日本", std::string(79, '.')},
      {"a long line of wide characters", [] {
         std::string s;
         for (int i = 0; i < 50; ++i) s += "日";
         return s;
       }(),
       [] {
         std::string s;
         for (int i = 0; i < 40; ++i) s += "日";
         return s;
       }()},
      {"byte-order mark and zero-width space take no cell", "\xEF\xBB\xBF" "a\xE2\x80\x8B" "b", "ab"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    viewText("T.TXT", c.line + "\nnext\n");
    viewWithKeys({});
    EXPECT_EQ(rowUtf8(0), c.row);
    EXPECT_EQ(rowUtf8(1), "next");
  }
}

TEST_F(ViewerUtf8Test, ClustersAcrossTheWindowsHalvesStayWhole) {
  // Lines of decomposed accents and emoji whose bytes straddle the window's half boundaries.
  std::vector<std::string> lines;
  std::string bytes;
  for (int i = 0; bytes.size() < 40000; ++i) {
    std::string line = "L" + std::to_string(i) + " ";
    while (line.size() < 60) line += (i % 2) ? "e\xCC\x81" : "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD";
    lines.push_back(line);
    bytes += line + "\n";
  }
  viewText("CUT.TXT", bytes);
  for (int downs : {200, 210, 400, 420}) {
    SCOPED_TRACE(downs);
    viewWithKeys(repeat(keyDown, downs));
    for (int r = 0; r < 24; ++r) ASSERT_EQ(rowUtf8(r), lines[static_cast<size_t>(downs + r)]) << r;
  }
  viewWithKeys({keyEnd});
  EXPECT_EQ(rowUtf8(22), lines.back());  // the empty last line on the bottom row
}

TEST_F(ViewerUtf8Test, ACodePage437FileShowsAsEver) {
  viewText("BOX.TXT", "\xC9\xCD\xBB \x82\xB0\xB1\xB2\xFE\n\xC8\xCD\xBC\n");
  viewWithKeys({});
  EXPECT_EQ(row(0), padded("\xC9\xCD\xBB \x82\xB0\xB1\xB2\xFE"));
  EXPECT_EQ(rowUtf8(0), "╔═╗ é░▒▓■");
  setenv("QUILCHARSET", "cp437", 1);
  viewText("U8.TXT", "caf\xC3\xA9\n");
  viewWithKeys({});
  EXPECT_EQ(rowUtf8(0), "caf├⌐");
}
