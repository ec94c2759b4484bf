// quillmark on a real terminal (tmux): the grid of a small directory, the title and path line,
// a cursor move, a mark, and the end through the Quit menu with Esc and Y.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "support/test_files.h"
#include "support/tmux_session.h"

namespace {



// The text of a list cell (12 characters) on a captured row.
std::string cellText(const std::string& row, int col) {
  if (static_cast<int>(row.size()) < col) return "";
  std::string s = row.substr(col, 12);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}


}  // namespace

TEST(BrowseEndToEnd, GridTitleMoveMarkAndQuit) {
  const std::string root = makeTempDir("root");
  const std::string data = makeTempDir("data");
  ASSERT_FALSE(root.empty());
  ASSERT_FALSE(data.empty());
  const std::string work = root + "/WORK";
  ASSERT_EQ(::mkdir(work.c_str(), 0755), 0);
  ASSERT_EQ(::mkdir((work + "/SUBDIR").c_str(), 0755), 0);
  writeFile(work + "/ALPHA.TXT", "alpha\n");
  writeFile(work + "/BETA.TXT", "beta beta\n");
  writeFile(work + "/NOTES.DOC", "notes\n");

  TmuxSession s;
  TmuxOptions o;
  o.command = QM_BINARY_DIR "/quillmark";
  o.env = {"QUILDRIVES=C=" + root, "QUILDATA=" + data};
  o.dir = work;
  ASSERT_TRUE(s.start(o));
  ASSERT_TRUE(s.waitForText("Press a key", 5000)) << s.capture();
  s.sendKeys({"Enter"});
  ASSERT_TRUE(s.waitForText("PATH:C:\\WORK", 5000)) << s.capture();
  ASSERT_TRUE(s.waitForText("DIRECTORY", 5000)) << s.capture();  // the information line of "."

  const std::string title = s.row(0);
  EXPECT_NE(title.find("QUILLMARK V5.85"), std::string::npos) << title;
  EXPECT_NE(title.find("PATH:C:\\WORK"), std::string::npos) << title;
  EXPECT_NE(s.row(3).find("Redirect>file"), std::string::npos) << s.row(3);
  EXPECT_NE(s.row(24).find("Pmode:"), std::string::npos) << s.row(24);

  // The grid, column by column: ".", "..", the directory, then the files in order. Rows of the
  // pane are UTF-8; the first column of cells starts at column 1, which is ASCII up to there.
  EXPECT_EQ(cellText(s.row(5), 1), ".");
  EXPECT_EQ(cellText(s.row(6), 1), "..");
  EXPECT_EQ(cellText(s.row(7), 1), "SUBDIR");
  EXPECT_EQ(cellText(s.row(8), 1), "ALPHA.TXT");
  EXPECT_EQ(cellText(s.row(9), 1), "BETA.TXT");
  EXPECT_EQ(cellText(s.row(10), 1), "NOTES.DOC");
  EXPECT_NE(s.row(7).find("SUBDIR      \u2551"), std::string::npos) << s.row(7);
  // Files written just now carry the today mark.
  EXPECT_NE(s.row(9).find("BETA.TXT    \u00b2"), std::string::npos) << s.row(9);

  // Down three times onto ALPHA.TXT: the information line follows; Space marks it.
  s.sendKeys({"Down", "Down", "Down"});
  ASSERT_TRUE(s.waitForRow(1, "ALPHA.TXT", 5000)) << s.row(1);
  EXPECT_NE(s.row(1).find("FILE SIZE"), std::string::npos) << s.row(1);
  s.sendKeys({"Space"});
  // A marked today file.
  ASSERT_TRUE(s.waitForRow(8, "ALPHA.TXT   \u2190", 5000)) << s.row(8);

  s.sendKeys({"Escape"});
  ASSERT_TRUE(s.waitForText("Quit Quillmark?", 5000)) << s.capture();
  s.sendKeys({"y"});
  ASSERT_TRUE(s.waitForExit(5000)) << s.capture();
  EXPECT_EQ(s.exitStatus(), 0);
  EXPECT_TRUE(s.restored());
  struct stat st;
  EXPECT_EQ(::stat((data + "/quil58.dat").c_str(), &st), 0);

  s.kill();
  std::string cleanup = "rm -rf '" + root + "' '" + data + "'";
  EXPECT_EQ(std::system(cleanup.c_str()), 0);
}

// An 80x24 window (tmux in an 80x25 terminal): the whole screen with the status bar on the last
// row, a mark (of a today file), a resize to 132x43 and back with the mark kept, the size notice when the window
// shrinks to 60x20, and q there ends the program with the settings written.
TEST(BrowseEndToEnd, An80x24WindowGetsTheWholeScreenAndResizesKeepTheMarks) {
  const std::string root = makeTempDir("root");
  const std::string data = makeTempDir("data");
  ASSERT_FALSE(root.empty());
  ASSERT_FALSE(data.empty());
  const std::string work = root + "/WORK";
  ASSERT_EQ(::mkdir(work.c_str(), 0755), 0);
  for (int i = 0; i < 40; ++i) writeFile(work + "/F" + std::to_string(100 + i) + ".TXT", "f\n");

  TmuxSession s;
  TmuxOptions o;
  o.cols = 80;
  o.rows = 24;
  o.command = QM_BINARY_DIR "/quillmark";
  o.env = {"QUILDRIVES=C=" + root, "QUILDATA=" + data};
  o.dir = work;
  ASSERT_TRUE(s.start(o));
  ASSERT_TRUE(s.waitForText("Press a key", 5000)) << s.capture();
  s.sendKeys({"Enter"});
  ASSERT_TRUE(s.waitForText("PATH:C:\\WORK", 5000)) << s.capture();
  ASSERT_TRUE(s.waitForRow(23, "Pmode:", 5000)) << s.capture();
  EXPECT_EQ(cellText(s.row(22), 1), "F115.TXT");  // the list's last row, 18 rows from row 5
  EXPECT_NE(s.row(5).find("\u2551F116.TXT"), std::string::npos) << s.row(5);
  s.sendKeys({"Down", "Down"});
  ASSERT_TRUE(s.waitForRow(1, "F100.TXT", 5000)) << s.row(1);
  s.sendKeys({"Space"});
  ASSERT_TRUE(s.waitForRow(7, "F100.TXT    \u2190", 5000)) << s.row(7);

  s.resize(132, 43);
  ASSERT_TRUE(s.waitForRow(42, "Pmode:", 5000)) << s.capture();
  EXPECT_NE(s.row(7).find("F100.TXT    \u2190"), std::string::npos) << s.capture();
  EXPECT_EQ(cellText(s.row(41), 1), "F134.TXT");
  // Shrinking, tmux keeps the bottom of the old screen until the program has drawn the new one.
  s.resize(80, 24);
  ASSERT_TRUE(s.waitForRow(7, "F100.TXT    \u2190", 5000)) << s.capture();
  EXPECT_NE(s.row(23).find("Pmode:"), std::string::npos) << s.capture();
  EXPECT_EQ(cellText(s.row(22), 1), "F115.TXT");

  s.resize(60, 20);
  ASSERT_TRUE(s.waitForText("80x24", 5000)) << s.capture();
  s.sendKeys({"q"});
  ASSERT_TRUE(s.waitForExit(5000)) << s.capture();
  EXPECT_EQ(s.exitStatus(), 0);
  EXPECT_TRUE(s.restored());
  struct stat st;
  EXPECT_EQ(::stat((data + "/quil58.dat").c_str(), &st), 0);

  s.kill();
  std::string cleanup = "rm -rf '" + root + "' '" + data + "'";
  EXPECT_EQ(std::system(cleanup.c_str()), 0);
}
