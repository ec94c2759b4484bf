// quillmark started at a place on a real terminal (tmux): a directory, a file (its page shown with
// the cursor on it), and a path that does not exist, told before anything is drawn.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "support/test_files.h"
#include "support/tmux_session.h"

namespace {

TEST(StartPlaceEndToEnd, ADirectoryOrAFileIsWhereTheListStartsAndAMissingPathIsTold) {
  const std::string root = makeTempDir("start-root");
  const std::string data = makeTempDir("start-data");
  ASSERT_FALSE(root.empty());
  ASSERT_FALSE(data.empty());
  const std::string work = root + "/WORK", docs = root + "/WORK/DOCS";
  ASSERT_EQ(::mkdir(work.c_str(), 0755), 0);
  ASSERT_EQ(::mkdir(docs.c_str(), 0755), 0);
  // More files than a page holds: the named one stands on the second page.
  for (int i = 100; i < 250; ++i) writeFile(docs + "/F" + std::to_string(i) + ".TXT", "x\n");
  writeFile(docs + "/Zed notes.txt", "zed\n");

  struct Case {
    const char* what;
    std::string args;
    const char* path;  // on the title line; nullptr: the program does not start
    const char* info;  // what the information line (row 1) starts with
    const char* cell;  // a cell the page shows
    const char* err;
  } cases[] = {
      {"a relative directory", "DOCS", "PATH:C:\\WORK\\DOCS", "DIRECTORY", "F100.TXT", nullptr},
      {"an absolute directory", "'" + docs + "'", "PATH:C:\\WORK\\DOCS", "DIRECTORY", "F100.TXT", nullptr},
      {"a file on the second page", "'DOCS/Zed notes.txt'", "PATH:C:\\WORK\\DOCS", "\u2551Zed notes.txt",
       "ZEDNOT~1.TXT", nullptr},
      {"a missing path", "NOPE", nullptr, nullptr, nullptr, "quillmark: NOPE: No such file or directory"},
      {"a path on no drive", "/", nullptr, nullptr, nullptr, "quillmark: /: not on a drive of QUILDRIVES"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TmuxSession s;
    TmuxOptions o;
    o.command = std::string(QM_BINARY_DIR "/quillmark ") + c.args;
    o.env = {"QUILDRIVES=C=" + root, "QUILDATA=" + data};
    o.dir = work;
    ASSERT_TRUE(s.start(o));
    if (!c.path) {
      ASSERT_TRUE(s.waitForExit(5000)) << s.capture();
      EXPECT_EQ(s.exitStatus(), 2);
      EXPECT_NE(s.capture().find(c.err), std::string::npos) << s.capture();
      EXPECT_FALSE(s.alternateScreen()) << "the screen is left alone";
      continue;
    }
    ASSERT_TRUE(s.waitForText("Press a key", 5000)) << s.capture();
    s.sendKeys({"Enter"});
    ASSERT_TRUE(s.waitForText(c.path, 5000)) << s.capture();
    ASSERT_TRUE(s.waitForRow(1, c.info, 5000)) << s.capture();
    EXPECT_NE(s.capture().find(c.cell), std::string::npos) << s.capture();
    s.sendKeys({"Escape"});
    ASSERT_TRUE(s.waitForText("Quit Quillmark?", 5000)) << s.capture();
    s.sendKeys({"y"});
    ASSERT_TRUE(s.waitForExit(5000)) << s.capture();
    EXPECT_EQ(s.exitStatus(), 0);
  }
  std::system(("rm -rf '" + root + "' '" + data + "'").c_str());
}

}  // namespace
