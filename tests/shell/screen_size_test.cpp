// quillmark on screens of other sizes than 80x25, in the headless harness: the main screen, a
// dialog, the viewer and the help screen at each size against stored screens; a resize with
// marks and a dialog open; clicks on grid cells beyond column 80 and row 24; the size notice.
//
// The stored screens are in tests/shell/goldens; QM_UPDATE_GOLDENS=1 writes them anew.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "browser/list_model.h"
#include "console/input.h"
#include "console/layout.h"
#include "console/list_page.h"
#include "console/screen.h"
#include "console/windows.h"
#include "platform/dos_files.h"
#include "platform/harness.h"
#include "platform/platform.h"
#include "platform/video.h"
#include "settings/settings_record.h"
#include "shell/quillmark.h"
#include "support/test_files.h"

namespace {

constexpr uint16_t kTitleKey = keySpace;

// The screen as text (UTF-8) and its colours in runs, row by row; the free space of the host's
// disk (row 1, the 13 columns before the right frame) is masked.
std::string screenImage() {
  std::string s;
  for (int row = 0; row < screenRows; ++row) {
    std::string text = harnessRowUtf8(row);
    if (row == 1 && harnessRowText(0).find("QUILLMARK") != std::string::npos) {
      // The free space stands in 13 columns before the frame column of an 80-column box.
      std::string bytes = harnessRowText(row);
      bytes.replace(66, 13, 13, '.');
      text.clear();
      for (unsigned char ch : bytes) text += ch < 0x80 ? std::string(1, static_cast<char>(ch)) : "?";
    }
    s += text + "\n";
  }
  for (int row = 0; row < screenRows; ++row) {
    std::ostringstream runs;
    int col = 0;
    while (col < screenCols) {
      const uint8_t attr = harnessAttr(row, col);
      int n = 1;
      while (col + n < screenCols && harnessAttr(row, col + n) == attr) ++n;
      char run[16];
      std::snprintf(run, sizeof run, "%02X*%d ", attr, n);
      runs << run;
      col += n;
    }
    s += runs.str() + "\n";
  }
  return s;
}

std::string goldenPath(const std::string& name) {
  return std::string(QM_SOURCE_DIR) + "/tests/shell/goldens/" + name + ".txt";
}

void expectGolden(const std::string& name) {
  const std::string now = screenImage();
  if (std::getenv("QM_UPDATE_GOLDENS")) {
    std::ofstream(goldenPath(name), std::ios::binary) << now;
    return;
  }
  std::ifstream in(goldenPath(name), std::ios::binary);
  ASSERT_TRUE(in.good()) << "no stored screen " << name;
  std::stringstream stored;
  stored << in.rdbuf();
  EXPECT_EQ(now, stored.str()) << name;
}

class ScreenSizeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = makeTempDir("drive");
    data = makeTempDir("data");
    ASSERT_FALSE(root.empty());
    ASSERT_FALSE(data.empty());
    ASSERT_EQ(::mkdir((root + "/SUB").c_str(), 0755), 0);
    for (int i = 0; i < 130; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "/F%03d.TXT", i);
      file("SUB" + std::string(name), "line one of " + std::string(name + 1) + "\r\nline two\r\n");
    }
    std::string longText;
    for (int i = 1; i <= 80; ++i)
      longText += "line " + std::to_string(i) + " " + std::string(static_cast<size_t>(i * 3 % 170), '=') + "|\r\n";
    file("SUB/A.TXT", longText);
    setenv("QUILDATA", data.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("QUILDATA");
    harnessResetDrives();
    platformEnd();
    // The next test of this process may draw without starting the program: the 80x25 layout.
    setLayout(80, 25);
    std::string cmd = "rm -rf '" + root + "' '" + data + "'";
    if (std::system(cmd.c_str()) != 0) ADD_FAILURE() << cmd;
  }
  void file(const std::string& rel, const std::string& content) {
    {
      std::ofstream out(root + "/" + rel, std::ios::binary | std::ios::trunc);
      out << content;
    }
    harnessSetFileTime(root + "/" + rel, 2020, 1, 2, 3, 4, 6);
  }
  // A fresh harness on a terminal of the size, with the user in C:\SUB.
  void fresh(int cols, int rows) {
    harnessReset();
    platformStart(PlatformMode::headless);
    harnessSetScreenSize(cols, rows);
    harnessMapDrive('C', root);
    harnessSelectStart('C', "\\SUB");
  }
  void keys(std::initializer_list<uint16_t> list) {
    for (uint16_t k : list) harnessKey(k);
  }
  static bool stopsWaiting() {
    try {
      runQuillmark();
    } catch (const HarnessInputExhausted&) {
      return true;
    }
    return false;
  }
  std::string settingsFile() const { return data + "/quil58.dat"; }
  static std::string cellName(int cell) {
    char name[13];
    ::cellName(static_cast<uint16_t>(cell), name);
    return name;
  }

  std::string root, data;
};

struct Size {
  int cols, rows;
};
constexpr Size kSizes[] = {{80, 24}, {80, 25}, {100, 30}, {132, 43}, {200, 60}};

std::string sizeName(const Size& s) { return std::to_string(s.cols) + "x" + std::to_string(s.rows); }

// The main screen, the Make Directory dialog, the viewer, the help screen, the Ctrl-key help, the
// colour editor and the printer models at each size.
TEST_F(ScreenSizeTest, EachScreenIsWholeAtEverySize) {
  struct Screen {
    const char* name;
    std::initializer_list<uint16_t> keys;
  };
  const Screen screens[] = {
      {"main", {kTitleKey}},
      {"dialog", {kTitleKey, keyF5}},
      {"viewer", {kTitleKey, keyDown, keyDown, 'V', 'V'}},
      {"help", {kTitleKey, keyF1, 'H'}},
      {"ctrlkeys", {kTitleKey, 0x1E01}},  // Ctrl-A: the key help above the status bar
      {"colors", {kTitleKey, keyAltC}},
      {"printers", {kTitleKey, keyF4}},
  };
  for (const Size& size : kSizes) {
    for (const Screen& screen : screens) {
      SCOPED_TRACE(sizeName(size) + " " + screen.name);
      fresh(size.cols, size.rows);
      keys(screen.keys);
      ASSERT_TRUE(stopsWaiting());
      EXPECT_EQ(layout.cols, size.cols);
      EXPECT_EQ(layout.rows, size.rows);
      expectGolden(std::string(screen.name) + "_" + sizeName(size));
    }
  }
}

// Three files marked, the Make Directory dialog open, the terminal grows to 132x43 and back: the
// list is drawn in each size with the marks and the cursor's entry, the dialog stays open where
// it stood and takes the typed name, and the marks are still there when it closes.
TEST_F(ScreenSizeTest, AResizeKeepsTheMarksTheCursorAndTheOpenDialog) {
  fresh(80, 25);
  keys({kTitleKey, keyDown, keyDown, keySpace, keyDown, keySpace, keyDown, keySpace, keyF5});
  std::string dialog;
  auto checkScreen = [&](int cols, int rows) {
    EXPECT_EQ(screenCols, cols);
    EXPECT_EQ(screenRows, rows);
    for (int cell : {2, 3, 4}) EXPECT_EQ(cellState(static_cast<uint16_t>(cell)), statusMarked) << cell;
    EXPECT_EQ(listModel.cursor, 4) << "the cursor stays on F001.TXT";
    // The dialog's rows, unchanged from where it opened.
    std::string now;
    for (int r = 7; r <= 14; ++r) now += harnessRowText(r).substr(7, 67);
    if (dialog.empty()) dialog = now;
    EXPECT_EQ(now, dialog);
    EXPECT_EQ(harnessRowText(layout.statusRow).substr(0, 7), "\xBA Pmode");
  };
  harnessRun([&] { checkScreen(80, 25); });
  harnessResize(132, 43);
  harnessRun([&] { checkScreen(132, 43); });
  harnessResize(80, 25);
  harnessRun([&] { checkScreen(80, 25); });
  harnessKey(keyEsc);
  harnessRun([&] {
    for (int cell : {2, 3, 4}) {
      uint8_t row = 0, col = 0;
      ASSERT_TRUE(cellPlace(static_cast<uint16_t>(cell), &row, &col));
      EXPECT_EQ(harnessChar(row, col + 12), statusMarked) << cell;
    }
    EXPECT_EQ(harnessAttr(9, 1), settings.colorCursor);
  });
  ASSERT_TRUE(stopsWaiting());
}

// A click on a grid cell beyond column 80 and below row 24 moves the cursor there; a second
// click on it opens it as Enter does.
TEST_F(ScreenSizeTest, AClickOnACellBeyondTheOldScreenActsOnThatCell) {
  for (int i = 0; i < 600; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "SUB/G%03d.TXT", i);
    file(name, "g\r\n");
  }
  fresh(200, 60);
  keys({kTitleKey});
  const ScreenLayout grid = layoutFor(200, 60);
  const int cell = 10 * grid.listRows() + 40;  // column 10 (from column 131), row 45
  const uint8_t row = static_cast<uint8_t>(grid.listTop + 40), col = grid.listColumn(10);
  ASSERT_GT(col, 80);
  ASSERT_GT(row, 24);
  harnessClick(col + 3, row);
  harnessRun([&] {
    EXPECT_EQ(listModel.cursor, cell);
    EXPECT_EQ(console.cursorRow, row);
    EXPECT_EQ(console.cursorCol, col);
    EXPECT_EQ(harnessAttr(row, col), settings.colorCursor);
  });
  harnessKey(keySpace);
  harnessRun([&] { EXPECT_EQ(cellState(static_cast<uint16_t>(cell)), statusMarked); });
  ASSERT_TRUE(stopsWaiting()) << screenImage();
}

// Below 80x24 only the size notice is up, in a form that fits; q, Esc and Ctrl-C end the program
// as Quit does, with the settings written; a window that grows again gets the screen back.
TEST_F(ScreenSizeTest, TheSizeNoticeFitsAndItsKeysEndTheProgram) {
  for (const Size& size : {Size{20, 3}, Size{60, 20}, Size{79, 24}}) {
    const std::vector<std::string> lines = sizeNoticeLines(size.cols, size.rows);
    ASSERT_FALSE(lines.empty()) << sizeName(size);
    EXPECT_LE(static_cast<int>(lines.size()), size.rows);
    std::string joined;
    for (const std::string& line : lines) {
      EXPECT_LE(static_cast<int>(line.size()), size.cols) << line;
      joined += line + " ";
    }
    EXPECT_NE(joined.find("80x24"), std::string::npos) << joined;
    EXPECT_NE(joined.find(sizeName(size)), std::string::npos) << joined;
    for (uint16_t quit : {uint16_t{0x1071}, uint16_t{keyEsc}, uint16_t{0x2E03}}) {
      SCOPED_TRACE(sizeName(size) + " key " + std::to_string(quit));
      ::unlink(settingsFile().c_str());
      fresh(80, 25);
      keys({kTitleKey, keyDown});
      harnessResize(size.cols, size.rows);
      harnessRun([&] { EXPECT_TRUE(harnessSizeNoticeShown()); });
      harnessKey(keyDown);  // dropped
      harnessKey(quit);
      EXPECT_EQ(runQuillmark(), 0);
      EXPECT_EQ(harnessPendingInput(), 0u);
      struct stat st;
      EXPECT_EQ(::stat(settingsFile().c_str(), &st), 0) << "the settings are written";
    }
  }
  // Growing again brings the list back as it was, the cursor on the same entry.
  fresh(80, 25);
  keys({kTitleKey, keyDown, keyDown});
  harnessResize(60, 20);
  harnessKey(keyDown);  // dropped while the notice is up
  harnessResize(80, 24);
  harnessRun([&] {
    EXPECT_FALSE(harnessSizeNoticeShown());
    EXPECT_EQ(listModel.cursor, 2);
    EXPECT_EQ(harnessRowText(23).substr(0, 7), "\xBA Pmode");
    EXPECT_EQ(harnessAttr(7, 1), settings.colorCursor);
  });
  ASSERT_TRUE(stopsWaiting());
}

// A resize while a file prints: the status line of the job is drawn again at once in the new size,
// with the page it has reached, and the job goes on to its end.
TEST_F(ScreenSizeTest, APrintJobsStatusLineIsDrawnAgainAfterAResize) {
  fresh(80, 25);
  keys({kTitleKey, keyDown, keyDown, 'P', 'P', keyEnter});
  harnessResizeWhileBusy(132, 43);
  bool seen = false;
  harnessOnBusyPoll([&] {
    if (seen || screenCols != 132) return;
    seen = true;
    EXPECT_NE(harnessRowText(2).find(" PAGE # : "), std::string::npos) << harnessRowText(2);
    EXPECT_NE(harnessRowText(2).find("A.TXT"), std::string::npos) << harnessRowText(2);
    EXPECT_EQ(harnessRowText(42).substr(0, 7), "\xBA Pmode");
  });
  ASSERT_TRUE(stopsWaiting());
  EXPECT_TRUE(seen);
  EXPECT_FALSE(harnessPrinterBytes().empty());
  EXPECT_EQ(screenCols, 132);
}


// Each screen, opened at 80x25 and taken to another size, looks as it does when it is opened at
// that size with the same keys: every screen is drawn again in the new size, with what was typed,
// chosen and marked on it kept.
struct ResizedScreen {
  const char* name;
  std::vector<uint16_t> keys;
};

class ResizeRedrawTest : public ScreenSizeTest, public ::testing::WithParamInterface<ResizedScreen> {
 protected:
  // The screen after the keys on a terminal of the first size, taken through the sizes on.
  std::string resizedImage(std::initializer_list<Size> sizes) {
    fresh(80, 25);
    for (uint16_t k : GetParam().keys) harnessKey(k);
    std::string image;
    for (const Size& s : sizes) harnessResize(s.cols, s.rows);
    harnessRun([&] { image = screenImage(); });
    EXPECT_TRUE(stopsWaiting());
    return image;
  }
  std::string freshImage(const Size& size) {
    fresh(size.cols, size.rows);
    for (uint16_t k : GetParam().keys) harnessKey(k);
    EXPECT_TRUE(stopsWaiting());
    return screenImage();
  }
};

TEST_P(ResizeRedrawTest, TheScreenIsDrawnAgainInTheNewSize) {
  EXPECT_EQ(resizedImage({{132, 43}}), freshImage({132, 43})) << "to 132x43";
  EXPECT_EQ(resizedImage({{132, 43}, {80, 25}}), freshImage({80, 25})) << "to 132x43 and back";
  EXPECT_EQ(resizedImage({{80, 24}}), freshImage({80, 24})) << "to 80x24";
  EXPECT_EQ(resizedImage({{200, 60}, {100, 30}}), freshImage({100, 30})) << "to 200x60, then 100x30";
}

constexpr uint16_t kCtrlA = 0x1E01, kCtrlS = 0x1F13, kAltU = 0x1600;

const ResizedScreen kResizedScreens[] = {
    // The list with marks and the cursor moved (by keys that move alike in every grid).
    {"list", {kTitleKey, keyDown, keyDown, keySpace, keyDown, keySpace, keyDown}},
    // The Set menu and the settings screens it leads to.
    {"setmenu", {kTitleKey, 'S'}},
    {"defaultsettings", {kTitleKey, 'S', 'S', 'P', 'H'}},
    {"printercodes", {kTitleKey, 'S', 'S', 'S'}},
    {"codeslot", {kTitleKey, 'S', 'S', 'S', 'F', '1', '2', keyEnter, '2'}},
    {"boxchars", {kTitleKey, 'S', 'S', 'E', '+', keyEnter, '-'}},
    {"colorsfromset", {kTitleKey, 'S', 'S', 'C', 'M', keyDown, keyRight}},
    {"pagelength", {kTitleKey, 'S', 'S', 'L', '6'}},
    {"copydatecaution", {kTitleKey, 'S', 'S', 'N'}},
    {"colors", {kTitleKey, keyAltC, 'H', keyDown, keyDown, keyRight}},
    {"printers", {kTitleKey, keyF4}},
    {"scrollspeed", {kTitleKey, kCtrlS, '4'}},
    {"startexit", {kTitleKey, kAltU}},
    // The preview, from the Print menu and from the list.
    {"previewfrommenu", {kTitleKey, keyDown, keyDown, 'P', keyAltP}},
    {"preview", {kTitleKey, keyDown, keyDown, keyAltP}},
    // The other screens.
    {"title", {}},
    {"pagerange", {kTitleKey, keyDown, keyDown, 0x1910, '2'}},
    {"delete", {kTitleKey, keyDown, keyDown, keyAltD}},
    {"copy", {kTitleKey, keyDown, keyDown, keySpace, 'F', 'C', 'X'}},
    {"dirchange", {kTitleKey, 'D', 'D', 'S'}},
    {"printmenu", {kTitleKey, keyDown, keyDown, 'P'}},
    {"viewmenu", {kTitleKey, 'V'}},
    {"filemenu", {kTitleKey, 'F'}},
    {"dirmenu", {kTitleKey, 'D'}},
    {"drivemenu", {kTitleKey, 'X'}},
    {"helpmenu", {kTitleKey, 'H'}},
    {"quitmenu", {kTitleKey, 'Q'}},
    {"redirect", {kTitleKey, keyDown, keyDown, 'R', 'o', 'u', 't'}},
    {"makedir", {kTitleKey, keyF5, 'N', 'E', 'W'}},
    {"rename", {kTitleKey, keyDown, keyDown, keyAltR, 'B'}},
    {"viewer", {kTitleKey, keyDown, keyDown, 'V', 'V', keyDown}},
    {"help", {kTitleKey, keyF1, 'H'}},
    {"ctrlkeys", {kTitleKey, kCtrlA}},
    {"altkeys", {kTitleKey, keyAltA}},
    {"mousekeys", {kTitleKey, keyF10}},
};

INSTANTIATE_TEST_SUITE_P(EachScreen, ResizeRedrawTest, ::testing::ValuesIn(kResizedScreens),
                         [](const ::testing::TestParamInfo<ResizedScreen>& info) {
                           return std::string(info.param.name);
                         });

// A resize while the preview counts a long file: its window stands in the new screen as it does
// when opened there, with every mode's count.
TEST_F(ScreenSizeTest, AResizeWhileThePreviewCountsKeepsItsWindow) {
  std::string text;
  for (int i = 0; i < 40000; ++i) text += "a line of the long file, number " + std::to_string(i) + "\r\n";
  file("SUB/A.TXT", text);
  auto preview = [&](bool resize) {
    fresh(resize ? 80 : 132, resize ? 25 : 43);
    keys({kTitleKey, keyDown, keyDown, 'P', keyAltP});
    bool resized = false;
    if (resize) {
      harnessResizeWhileBusy(132, 43);
      // The count goes on in the new size.
      harnessOnBusyPoll([&] {
        if (screenCols == 132 && harnessRowText(16).find("In print mode") != std::string::npos) resized = true;
      });
    }
    std::string image;
    harnessRun([&] { image = screenImage(); });
    EXPECT_TRUE(stopsWaiting());
    EXPECT_EQ(resized, resize);
    harnessOnBusyPoll(nullptr);
    return image;
  };
  const std::string resized = preview(true);
  EXPECT_EQ(resized, preview(false));
  EXPECT_NE(resized.find("will print"), std::string::npos);
}

// The column of the middle of a text drawn on a row, or -1 when the row does not show it.
int middleOf(int row, const std::string& text) {
  const size_t at = harnessRowText(row).find(text);
  return at == std::string::npos ? -1 : static_cast<int>(at + text.size() / 2);
}

// A click on each label of the status bar acts on that label, at every size: the click is found
// from the column the label is drawn in; a click on a divider or past the last label does nothing.
TEST_F(ScreenSizeTest, AClickOnEachStatusBarLabelActsOnIt) {
  struct Label {
    const char* text;  // as drawn on the status bar
    std::function<int()> value;
  };
  const Label labels[] = {
      {"Pmode", [] { return int{settings.printMode}; }},
      {"Header", [] { return int{settings.headerOff}; }},
      {"All Mark Tog", [] { return int{cellState(5)}; }},
      {"IBM Box Graphics", [] { return int{settings.userBoxOn}; }},
      {"\x0F", [] { return settings.colorCursor & 0x80; }},
      {"\x0E", [] { return int{settings.soundOff}; }},
      {"\x11", [] { return int{settings.markAdvance}; }},
      {"#", [] { return int{settings.lineNumbers}; }},
      {"\x15", [] { return int{settings.filterControls}; }},
  };
  for (const Size& size : {Size{80, 25}, Size{80, 24}, Size{132, 43}, Size{200, 60}}) {
    for (const Label& label : labels) {
      SCOPED_TRACE(sizeName(size) + " " + label.text);
      fresh(size.cols, size.rows);
      keys({kTitleKey});
      const int row = size.rows - 1;
      int before = 0;
      // The label's column is only known once the bar is drawn: the click is scripted from it.
      harnessRun([&] {
        const int col = middleOf(row, label.text);
        before = label.value();
        ASSERT_GE(col, 0) << harnessRowText(row);
        harnessClick(col, row);
        harnessRun([&] {
          EXPECT_NE(label.value(), before);
          EXPECT_EQ(harnessRowText(row).substr(0, 7), "\xBA Pmode");
        });
      });
      ASSERT_TRUE(stopsWaiting());
    }
    // A divider and a column past the last label change nothing.
    SCOPED_TRACE(sizeName(size) + " no label");
    fresh(size.cols, size.rows);
    keys({kTitleKey});
    const int row = size.rows - 1;
    std::string bar;
    harnessRun([&] { bar = harnessRowText(row); });
    harnessClick(13, row);
    harnessClick(41, row);
    harnessClick(size.cols > 80 ? size.cols - 3 : 79, row);
    harnessRun([&] {
      EXPECT_EQ(harnessRowText(row), bar);
      EXPECT_EQ(cellState(5), statusPlain);
    });
    ASSERT_TRUE(stopsWaiting());
  }
}

// The viewer's key bar at every size: each label, found where it is drawn, acts when clicked.
TEST_F(ScreenSizeTest, AClickOnEachViewerKeyActsOnIt) {
  struct Click {
    const char* label;
    std::function<void(int lastRow)> check;
  };
  auto rowStarts = [](int row, const std::string& text) {
    EXPECT_EQ(harnessRowText(row).substr(0, text.size()), text) << harnessRowText(row);
  };
  const Click clicks[] = {
      {"[~End~]",
       [&](int last) {
         bool shown = false;
         for (int row = 0; row < last; ++row) shown = shown || harnessRowText(row).rfind("line 80 ", 0) == 0;
         EXPECT_TRUE(shown) << "the file's last line";
         EXPECT_NE(harnessRowText(0).substr(0, 7), "line 1 ");
       }},
      {"[~Home~]", [&](int) { rowStarts(0, "line 1 "); }},
      {"[\x19]", [&](int) { rowStarts(0, "line 2 "); }},
      {"[\x18]", [&](int) { rowStarts(0, "line 1 "); }},
      {"[~Page\xF9" "Dn~]", [&](int last) { rowStarts(0, "line " + std::to_string(last + 1) + " "); }},
      {"[~Page\xF9" "Up~]", [&](int) { rowStarts(0, "line 1 "); }},
      {"[~Esc~~]", [&](int last) { rowStarts(last, "\xBA Pmode"); }},
  };
  for (const Size& size : {Size{80, 25}, Size{80, 24}, Size{132, 43}}) {
    SCOPED_TRACE(sizeName(size));
    fresh(size.cols, size.rows);
    keys({kTitleKey, keyDown, keyDown, 'V', 'V'});
    const int last = size.rows - 1;
    // Each click is scripted once the key bar is up, from where its label stands.
    std::function<void(size_t)> clickFrom = [&](size_t i) {
      if (i == std::size(clicks)) return;
      harnessRun([&, i] {
        const int col = middleOf(last, clicks[i].label);
        ASSERT_GE(col, 0) << clicks[i].label << " on " << harnessRowText(last);
        harnessClick(col, last);
        harnessRun([&, i] {
          SCOPED_TRACE(clicks[i].label);
          clicks[i].check(last);
        });
        clickFrom(i + 1);
      });
    };
    clickFrom(0);
    ASSERT_TRUE(stopsWaiting());
  }
}

// The Page Dn hint and the Print menu's quality words act on a click where they are drawn.
TEST_F(ScreenSizeTest, AClickOnTheHintOrAQualityWordActsOnIt) {
  for (const Size& size : {Size{80, 25}, Size{80, 24}}) {
    SCOPED_TRACE(sizeName(size));
    fresh(size.cols, size.rows);
    keys({kTitleKey});
    harnessRun([&] {
      const int col = middleOf(4, "[~Page Dn~]");
      ASSERT_GE(col, 0) << harnessRowText(4);
      EXPECT_EQ(listModel.pageFirst, 0);
      harnessClick(col, 4);
      harnessRun([] { EXPECT_GT(listModel.pageFirst, 0); });
    });
    ASSERT_TRUE(stopsWaiting());
  }
  struct Word {
    const char* text;
    uint8_t* setting;
  };
  const Word words[] = {{"picA", &settings.picaOn},
                        {"Nlq", &settings.nlqOn},
                        {"Compress", &settings.compressOn},
                        {"Special", &settings.specialOn}};
  for (const Size& size : {Size{80, 24}, Size{132, 43}}) {
    for (const Word& word : words) {
      SCOPED_TRACE(sizeName(size) + " " + word.text);
      fresh(size.cols, size.rows);
      keys({kTitleKey, keyDown, keyDown, 'P'});
      harnessRun([&] {
        const int col = middleOf(5, word.text);
        ASSERT_GE(col, 0) << harnessRowText(5);
        const uint8_t before = *word.setting;
        harnessClick(col, 5);
        harnessRun([&, before] { EXPECT_NE(*word.setting, before); });
      });
      ASSERT_TRUE(stopsWaiting());
    }
  }
}

// With every drive letter in use the drive box reaches the bottom row: on a screen one row short
// it ends on that row too, shows one drive fewer at a time, and closing it gives the screen back.
TEST_F(ScreenSizeTest, TheDriveBoxOfManyDrivesFitsEveryHeight) {
  for (const Size& size : {Size{80, 25}, Size{80, 24}}) {
    SCOPED_TRACE(sizeName(size));
    fresh(size.cols, size.rows);
    for (char letter = 'D'; letter <= 'Z'; ++letter) harnessMapDrive(letter, root);
    harnessSelectStart('C', "\\SUB");
    const int last = size.rows - 1;
    std::string bar;
    keys({kTitleKey});
    harnessRun([&] { bar = harnessRowText(last); });
    harnessKey('X');
    harnessRun([&] {
      EXPECT_EQ(harnessChar(last, 32), 0xC8) << "the box's bottom frame on the last row";
      EXPECT_EQ(harnessChar(last, 55), 0xBC);
      EXPECT_EQ(harnessChar(last - 1, 32), 0xBA);
    });
    harnessKey(keyEsc);
    harnessRun([&] { EXPECT_EQ(harnessRowText(last), bar); });
    ASSERT_TRUE(stopsWaiting());
  }
}

// A screen opened at 80x25 and closed after the terminal grew to 132x43 leaves the main screen
// as it is when the screen is opened and closed at 132x43: what it saved beneath it was taken
// again in the new size.
TEST_F(ScreenSizeTest, AScreenClosedAfterAResizeGivesBackTheMainScreenOfTheNewSize) {
  struct OpenAndClose {
    const char* name;
    std::vector<uint16_t> open, close;
  };
  const OpenAndClose screens[] = {
      {"viewer", {kTitleKey, keyDown, keyDown, 'V', 'V'}, {keyEsc}},
      {"help", {kTitleKey, keyF1, 'H'}, {keySpace}},
      {"ctrlkeys", {kTitleKey, 0x1E01}, {keySpace}},
      {"colors", {kTitleKey, keyAltC}, {keyEsc}},
      {"printers", {kTitleKey, keyF4}, {keyEsc}},
      {"printercodes", {kTitleKey, 'S', 'S', 'S'}, {keyEsc, keyEsc}},
      {"makedir", {kTitleKey, keyF5}, {keyEsc}},
      {"preview", {kTitleKey, keyDown, keyDown, keyAltP}, {keySpace}},
  };
  for (const OpenAndClose& screen : screens) {
    SCOPED_TRACE(screen.name);
    auto image = [&](bool resize) {
      fresh(resize ? 80 : 132, resize ? 25 : 43);
      for (uint16_t k : screen.open) harnessKey(k);
      if (resize) harnessResize(132, 43);
      for (uint16_t k : screen.close) harnessKey(k);
      std::string shown;
      harnessRun([&] { shown = screenImage(); });
      EXPECT_TRUE(stopsWaiting());
      return shown;
    };
    EXPECT_EQ(image(true), image(false));
  }
}

// A long path fills the title line of a wide screen; at 80 columns it keeps its last part after
// "..." so that the frame corner stays.
TEST_F(ScreenSizeTest, ALongPathUsesTheWidthOfTheTitleLine) {
  std::string dos = "\\SUB", host = root + "/SUB";
  for (char c = 'A'; c <= 'G'; ++c) {
    const std::string part(8, c);
    dos += "\\" + part;
    host += "/" + part;
    ASSERT_EQ(::mkdir(host.c_str(), 0755), 0);
  }
  const std::string path = "C:" + dos;  // 67 characters
  for (const Size& size : {Size{80, 25}, Size{132, 43}}) {
    SCOPED_TRACE(sizeName(size));
    fresh(size.cols, size.rows);
    harnessSelectStart('C', dos);
    keys({kTitleKey});
    harnessRun([&] {
      const std::string title = harnessRowText(0);
      EXPECT_EQ(static_cast<uint8_t>(title.back()), 0xBB) << "the frame corner";
      if (size.cols > 80) {
        EXPECT_EQ(title.substr(29, path.size()), path);
      } else {
        EXPECT_EQ(title.substr(29, 3), "...");
        EXPECT_EQ(title.substr(32, 47), path.substr(path.size() - 47));
      }
    });
    ASSERT_TRUE(stopsWaiting());
  }
}

}  // namespace

// The cursor on an entry of a later page, three entries before it marked: a resize to a smaller or
// other grid turns to the page that holds the cursor's entry at the new size, with the marks, and
// a dialog open during the resizes stays open; once it is closed, the cursor's keys act on that
// entry: Enter opens its View menu, Alt-D deletes it, a print job prints the marked files.
TEST_F(ScreenSizeTest, AResizeKeepsTheCursorsEntryOnALaterPageForEveryKey) {
  for (int i = 0; i < 300; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "SUB/G%03d.TXT", i);
    file(name, std::string("text of ") + (name + 4) + "\r\n");
  }
  // Entries: ".", "..", A.TXT, F000-F129, G000-G299. Pages hold 370 cells at 132x43, 168 at
  // 100x30, 114 at 80x25 and 108 at 80x24: entry 240 (G107.TXT) is on the first page at 132x43
  // and on the second or third at the others, entry 400 (G267.TXT) on the second at 132x43 too.
  struct Start {
    uint16_t entry;
    bool nextPage;  // PgDn first
  };
  const Start starts[] = {{240, false}, {400, true}};
  struct Walk {
    const char* name;
    std::initializer_list<Size> sizes;
  };
  const Walk walks[] = {
      {"132x43 80x25 132x43", {{80, 25}, {132, 43}}},
      {"132x43 100x30 80x24", {{100, 30}, {80, 24}}},
  };
  struct Dialog {
    const char* name;
    uint16_t open;  // 0: none
  };
  const Dialog dialogs[] = {{"no dialog", 0}, {"make directory", keyF5}, {"rename", keyAltR}};
  // The marks and the cursor bar stand where the model has them.
  uint16_t kEntry = 0;
  std::string kName;
  auto expectListDrawn = [&] {
    for (uint16_t entry = kEntry - 3; entry < kEntry; ++entry) {
      uint8_t row = 0, col = 0;
      ASSERT_TRUE(cellPlace(static_cast<uint16_t>(entry - listModel.pageFirst), &row, &col));
      EXPECT_EQ(harnessChar(row, col + 12), statusMarked) << entry;
    }
    uint8_t row = 0, col = 0;
    ASSERT_TRUE(cellPlace(listModel.cursor, &row, &col));
    EXPECT_EQ(harnessAttr(row, col), settings.colorCursor);
  };
  enum class Act { enter, remove, print };
  const Act acts[] = {Act::enter, Act::remove, Act::print};
  for (const Start& start : starts) {
   kEntry = start.entry;
   char name[16];
   std::snprintf(name, sizeof name, "G%03d.TXT", kEntry - 133);
   kName = name;
   for (const Walk& walk : walks) {
    for (const Dialog& dialog : dialogs) {
      for (Act act : acts) {
        SCOPED_TRACE(kName + ", " + walk.name + ", " + dialog.name + ", act " + std::to_string(static_cast<int>(act)));
        fresh(132, 43);
        harnessKey(kTitleKey);
        if (start.nextPage) harnessKey(keyPgDn);
        for (int i = 0; i < kEntry % 370 - 3; ++i) harnessKey(keyDown);
        keys({keySpace, keyDown, keySpace, keyDown, keySpace, keyDown});
        harnessRun([&] {
          ASSERT_EQ(listModel.pageFirst + listModel.cursor, kEntry);
          ASSERT_EQ(cellName(listModel.cursor), kName);
        });
        if (dialog.open) harnessKey(dialog.open);
        for (const Size& size : walk.sizes) {
          harnessResize(size.cols, size.rows);
          harnessRun([&] {
            SCOPED_TRACE(sizeName(size));
            EXPECT_EQ(screenCols, size.cols);
            const uint16_t cells = layout.pageCells();
            EXPECT_EQ(listModel.pageFirst, kEntry / cells * cells) << "the page that holds the cursor";
            EXPECT_EQ(listModel.pageFirst + listModel.cursor, kEntry);
            for (uint16_t entry = kEntry - 3; entry < kEntry; ++entry)
              EXPECT_EQ(cellState(static_cast<uint16_t>(entry - listModel.pageFirst)), statusMarked) << entry;
            // The dialog covers the list; without one the list is drawn from the model.
            if (!dialog.open) expectListDrawn();
          });
        }
        if (dialog.open) harnessKey(keyEsc);
        harnessRun([&] {
          EXPECT_EQ(listModel.pageFirst + listModel.cursor, kEntry);
          uint8_t row = 0, col = 0;
          ASSERT_TRUE(cellPlace(listModel.cursor, &row, &col));
          EXPECT_EQ(console.cursorRow, row);
          EXPECT_EQ(console.cursorCol, col);
          expectListDrawn();
          EXPECT_EQ(harnessRowText(1).substr(1, 8), kName) << harnessRowText(1);
        });
        switch (act) {
          case Act::enter:
            harnessKey(keyEnter);
            harnessRun([&] {
              EXPECT_EQ(listModel.pageFirst + listModel.cursor, kEntry);
              EXPECT_NE(screenImage().find("View"), std::string::npos);
              EXPECT_EQ(harnessRowText(1).substr(1, 8), kName) << harnessRowText(1);
            });
            break;
          case Act::remove: {
            harnessKey(keyAltD);
            harnessRun([&] { EXPECT_NE(harnessRowText(1).find(kName), std::string::npos) << harnessRowText(1); });
            harnessKey('y');
            harnessRun([&] {
              struct stat st;
              EXPECT_NE(::stat((root + "/SUB/" + kName).c_str(), &st), 0) << "the cursor's file is deleted";
              EXPECT_EQ(::stat((root + "/SUB/" + cellName(listModel.cursor - 1)).c_str(), &st), 0);
              EXPECT_EQ(::stat((root + "/SUB/F129.TXT").c_str(), &st), 0);
            });
            break;
          }
          case Act::print:
            keys({'P', 'P', keyEnter});
            harnessRun([&] {
              const std::string& printed = harnessPrinterBytes();
              for (uint16_t entry = kEntry - 3; entry < kEntry; ++entry) {
                const std::string marked = cellName(entry - listModel.pageFirst);
                EXPECT_NE(printed.find("text of " + marked), std::string::npos) << marked;
              }
              EXPECT_EQ(printed.find("text of " + kName), std::string::npos);
            });
            break;
        }
        ASSERT_TRUE(stopsWaiting()) << screenImage();
        if (act == Act::remove) file("SUB/" + kName, "text of " + kName + "\r\n");  // for the next case
      }
    }
   }
  }
}

// At 80x24 no pull-down or window covers the status bar on the last row where it leaves it
// whole at 80x25, and a window that reaches the screen's bottom at 80x25 (the drive box with many
// drives) keeps its bottom frame on the screen.
TEST_F(ScreenSizeTest, AtEightyByTwentyFourNothingOverlapsTheStatusBarThatDoesNotAtEightyByTwentyFive) {
  struct Screen {
    const char* name;
    std::initializer_list<uint16_t> keys;
  };
  const Screen screens[] = {
      {"View", {'V'}},          {"Print", {'P'}},          {"File", {'F'}},
      {"Redirect", {'R'}},      {"Drives", {'X'}},         {"Dir", {'D'}},
      {"Set", {'S'}},           {"Help", {'H'}},           {"Quit", {keyEsc}},
      {"path prompt", {'D', 'D'}}, {"rename", {keyAltR}},  {"make directory", {keyF5}},
      {"key help", {keyAltA}},  {"Ctrl-key help", {0x1E01}}, {"mouse help", {keyF10}},
      {"page count", {keyAltP}},
      {"printer end code", {'S', 'S', 'S', 'E'}},
  };
  for (const Screen& screen : screens) {
    bool coveredAt25 = false;
    for (const Size& size : {Size{80, 25}, Size{80, 24}}) {
      SCOPED_TRACE(std::string(screen.name) + " at " + sizeName(size));
      fresh(size.cols, size.rows);
      if (std::string(screen.name) == "Drives") {
        harnessMapDrive('Z', root);  // 26 drives: the drive box is as long as it gets
        harnessSelectStart('C', "\\SUB");
      }
      keys({kTitleKey, keyDown, keyDown});  // on A.TXT
      std::string bar;
      auto statusBar = [] {
        std::string s = harnessRowText(layout.statusRow);
        for (int col = 0; col < screenCols; ++col) s += static_cast<char>(harnessAttr(layout.statusRow, col));
        return s;
      };
      harnessRun([&] { bar = statusBar(); });
      keys(screen.keys);
      harnessRun([&] {
        const bool covered = statusBar() != bar;
        if (size.rows == 25) coveredAt25 = covered;
        else EXPECT_FALSE(covered && !coveredAt25) << harnessRowText(layout.statusRow);
        if (std::string(screen.name) == "Drives") {
          // The box's bottom frame line stands on the screen.
          bool bottomFrame = false;
          for (int row = 5; row < screenRows; ++row)
            if (harnessChar(row, 32) == 0xC8 && harnessChar(row, 55) == 0xBC) bottomFrame = true;
          EXPECT_TRUE(bottomFrame) << screenImage();
        }
      });
      ASSERT_TRUE(stopsWaiting()) << screenImage();
    }
  }
}

// At 80x24 the Print pull-down drops the blank row under its last item: the skips switch stands
// on the row above its bottom frame, which ends above the status bar, and a click there turns it.
TEST_F(ScreenSizeTest, AtEightyByTwentyFourThePrintPullDownKeepsEveryItemAboveTheStatusBar) {
  for (const Size& size : {Size{80, 25}, Size{80, 24}}) {
    SCOPED_TRACE(sizeName(size));
    fresh(size.cols, size.rows);
    keys({kTitleKey, keyDown, keyDown, 'P'});
    const int bottom = size.rows - 2, skips = bottom - 1;
    std::string before;
    harnessRun([&] {
      EXPECT_EQ(harnessChar(bottom, 8), 0xC8) << screenImage();
      EXPECT_EQ(harnessRowText(20).substr(12, 15), "[Esc]     Abort");
      before = harnessRowText(skips).substr(21, 11);
      EXPECT_EQ(before.substr(0, 7), " SKIPS ");
      EXPECT_EQ(harnessRowText(layout.statusRow).substr(0, 7), "\xBA Pmode");
    });
    harnessClick(24, skips);
    harnessRun([&] { EXPECT_NE(harnessRowText(skips).substr(21, 11), before); });
    ASSERT_TRUE(stopsWaiting()) << screenImage();
  }
}

// Wider than 80 columns the menu bar's frame runs on past column 79: the Quit pull-down, whose
// right edge stands there, joins it (the menu bar's divider above, the pull-down's edge below,
// the frame line on the right, the open item box on the left), opened at that size or opened at
// 80x25 and then resized.
TEST_F(ScreenSizeTest, TheQuitPullDownJoinsTheMenuFrameOfAWideScreen) {
  struct Menu {
    const char* name;
    uint16_t key;
    uint8_t join;
  };
  const Menu menus[] = {{"Quit", keyEsc, 0xCC}};
  for (const Menu& menu : menus) {
    for (const Size& size : {Size{100, 30}, Size{132, 43}}) {
      SCOPED_TRACE(std::string(menu.name) + " at " + sizeName(size));
      auto image = [&](bool resize) {
        fresh(resize ? 80 : size.cols, resize ? 25 : size.rows);
        keys({kTitleKey, menu.key});
        if (resize) harnessResize(size.cols, size.rows);
        std::string shown;
        harnessRun([&] {
          shown = screenImage();
          EXPECT_EQ(harnessChar(4, 79), menu.join) << shown;
          EXPECT_EQ(harnessChar(3, 79), 0xBA);
          EXPECT_EQ(harnessChar(5, 79), 0xBA);
          EXPECT_EQ(harnessChar(4, 80), 0xCD);
          EXPECT_EQ(harnessChar(4, size.cols - 1), 0xBC);
        });
        EXPECT_TRUE(stopsWaiting());
        return shown;
      };
      EXPECT_EQ(image(true), image(false));
    }
  }
}

// Enter on a file opens the View pull-down over the information line with its divider drawn, as
// V does.
TEST_F(ScreenSizeTest, EnterOnAFileKeepsTheInformationLinesDivider) {
  for (const Size& size : {Size{80, 25}, Size{132, 43}}) {
    for (uint16_t key : {uint16_t{'V'}, uint16_t{keyEnter}}) {
      SCOPED_TRACE(sizeName(size) + (key == keyEnter ? " Enter" : " V"));
      fresh(size.cols, size.rows);
      keys({kTitleKey, keyDown, keyDown, key});  // on A.TXT
      harnessRun([&] {
        EXPECT_NE(harnessRowText(1).find("A.TXT"), std::string::npos) << screenImage();
        EXPECT_NE(harnessRowText(6).find("[V]iew file"), std::string::npos) << "the View pull-down is open";
        EXPECT_EQ(harnessChar(layout.infoRow, layout.infoDividerCol), 0xBA) << screenImage();
        EXPECT_EQ(harnessAttr(layout.infoRow, layout.infoDividerCol), settings.colorNormal);
      });
      ASSERT_TRUE(stopsWaiting());
    }
  }
}

// A question that opens over a print job's status line stays on top, whole, through resizes, and
// its answer still acts: the status line is drawn again beneath it, not over it.
TEST_F(ScreenSizeTest, AQuestionOverAPrintJobsStatusLineStaysOnTopThroughAResize) {
  struct Question {
    const char* name;
    std::function<void()> trouble;  // makes the question come up once the status line is up
    const char* text;
    int top, left, bottom, right;  // the question's window
    uint16_t answer;
    bool printsWhole;  // after the answer the job goes on to its end
  };
  const Question questions[] = {
      {"printerror", [] { harnessPrinterFailAtByte(100); }, "Print Error!  Continue?  (y/n)", 1, 1, 5, 78, 'n',
       false},
  };
  for (const Question& q : questions) {
    SCOPED_TRACE(q.name);
    fresh(80, 25);
    q.trouble();
    keys({kTitleKey, keyDown, keyDown, 'P', 'P', keyEnter});
    std::vector<std::string> window;
    const auto windowRows = [&q] {
      std::vector<std::string> rows;
      for (int r = q.top; r <= q.bottom; ++r)
        rows.push_back(harnessRowText(r).substr(static_cast<size_t>(q.left), static_cast<size_t>(q.right - q.left + 1)));
      return rows;
    };
    harnessRun([&] {
      window = windowRows();
      std::string all;
      for (const std::string& row : window) all += row + "\n";
      EXPECT_NE(all.find(q.text), std::string::npos) << all;
    });
    for (const Size& s : {Size{132, 43}, Size{80, 24}}) {
      harnessResize(s.cols, s.rows);
      harnessRun([&, s] {
        SCOPED_TRACE(sizeName(s));
        ASSERT_EQ(screenCols, s.cols);
        EXPECT_EQ(windowRows(), window);
      });
    }
    harnessKey(q.answer);
    ASSERT_TRUE(stopsWaiting());
    EXPECT_EQ(harnessRowText(2).find("Printing. Press"), std::string::npos) << harnessRowText(2);
    if (q.printsWhole) {
      EXPECT_NE(harnessPrinterBytes().find("line 80 "), std::string::npos);
    }
  }
}
