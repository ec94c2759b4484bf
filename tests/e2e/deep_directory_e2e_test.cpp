// quillmark and qmcl on a real terminal (tmux) in directories whose host path is longer than the
// host takes in one call: started there with `cd` and with the path on the command line, the
// list, a subdirectory entered and left, a file viewed and printed, and the settings saved.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/test_files.h"
#include "support/tmux_session.h"

namespace {

// Makes `depth` levels of `name` below top and returns a handle of the bottom one.
int makeChain(const std::string& top, const std::string& name, int depth) {
  // Each level is made and opened relative to the handle of the one above, so no call sees more
  // than `top` or a single `name`, however deep the chain gets. The caller owns the returned
  // handle and must close it; with a depth of 0 it is `top` itself.
  int fd = ::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  for (int k = 0; fd >= 0 && k < depth; ++k) {
    ::mkdirat(fd, name.c_str(), 0755);
    // The result of mkdirat goes unchecked because this open decides: a level that already exists
    // is simply entered, and one that could not be made gives -1, which ends the loop and is
    // returned.
    const int next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::close(fd);
    fd = next;
  }
  return fd;
}

// A failed ASSERT leaves only this helper, not the test that called it, so the test runs on with
// the failure recorded.
void writeAt(int dirFd, const char* name, const std::string& content) {
  const int fd = ::openat(dirFd, name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0) << name;
  ASSERT_EQ(::write(fd, content.data(), content.size()), ssize_t(content.size()));
  ::close(fd);
}

// A shell command that walks down `depth` levels of `name` one `cd` at a time (no single call
// takes the whole path), then runs `command`.
std::string walkDown(const std::string& name, int depth, const std::string& command) {
  // Status 9 marks a `cd` that failed, so it can be told from the program's own exit status.
  // `name` is put between single quotes and must not contain one.
  return "i=0; while [ $i -lt " + std::to_string(depth) + " ]; do cd -P '" + name +
         "' || exit 9; i=$((i+1)); done; " + command;
}

class DeepDirectoryEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skipping here returns before the directories are made, so `root` stays empty and TearDown,
    // which still runs, removes nothing.
    if (std::system("tmux -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
    root = makeTempDir("deep-e2e");
    data = makeTempDir("deep-e2e-data");
    ASSERT_FALSE(root.empty());
    ASSERT_FALSE(data.empty());
  }
  void TearDown() override {
    if (!root.empty()) std::system(("rm -rf '" + root + "' '" + data + "'").c_str());
  }
  // `root` is mapped as drive C and `data` takes settings and print output. Keeping them apart
  // means nothing the program writes turns up in the listing under test.
  std::string root, data;
};

TEST_F(DeepDirectoryEndToEnd, QuillmarkStartsListsEntersViewsAndPrintsThere) {
  // 2,500 levels of "a": 5,000 bytes of host path, a DOS path of 4,999 characters.
  const int bottom = makeChain(root, "a", 2500);
  ASSERT_GE(bottom, 0);
  writeAt(bottom, "NOTES.TXT", "deep notes\r\n");
  ASSERT_EQ(::mkdirat(bottom, "BELOW", 0755), 0);
  const std::string printed = data + "/OUT.PRN";

  TmuxSession s;
  TmuxOptions o;
  o.command = walkDown("a", 2500, "exec " QM_BINARY_DIR "/quillmark");
  o.env = {"QUILDRIVES=C=" + root, "QUILDATA=" + data, "QUILPRN=" + printed};
  o.dir = root;
  ASSERT_TRUE(s.start(o));
  ASSERT_TRUE(s.waitForText("Press a key", 20000)) << s.capture();
  s.sendKeys({"Enter"});
  // The title keeps the path's end; the list is the directory's, BELOW a directory.
  ASSERT_TRUE(s.waitForText("NOTES.TXT", 20000)) << s.capture();
  EXPECT_NE(s.row(0).find("PATH:...A\\A\\A"), std::string::npos) << s.capture();
  EXPECT_NE(s.capture().find("BELOW"), std::string::npos) << s.capture();

  // The key counts depend on the list order: from the top row, two steps down reach BELOW and
  // three reach NOTES.TXT, while inside BELOW one step reaches the entry leading back up. Another
  // entry in the directory could shift them.
  s.sendKeys({"Down", "Down", "Enter"});
  // Only the title row proves the move, since BELOW already stood in the list before Enter.
  ASSERT_TRUE(s.waitForRow(0, "A\\A\\BELOW", 20000)) << s.capture();
  s.sendKeys({"Down", "Enter"});
  // BELOW is empty, so seeing NOTES.TXT again means the parent has been listed anew.
  ASSERT_TRUE(s.waitForText("NOTES.TXT", 20000)) << s.capture();
  EXPECT_EQ(s.row(0).find("BELOW"), std::string::npos) << s.capture();

  // Viewed, then printed.
  s.sendKeys({"Down", "Down", "Down", "v", "v"});
  // These words occur only in the file's content, and BELOW only in the list, so the two waits
  // tell the viewer from the list and keep keys from being sent too early.
  ASSERT_TRUE(s.waitForText("deep notes", 20000)) << s.capture();
  s.sendKeys({"Escape"});
  ASSERT_TRUE(s.waitForText("BELOW", 20000)) << s.capture();
  s.sendKeys({"p", "p", "Enter"});
  // Polls for up to 10 seconds (200 waits of 50 ms), because the program is still running and its
  // exit can't signal that the output is there.
  for (int i = 0; i < 200 && readBytes(printed).empty(); ++i) ::usleep(50000);
  const std::vector<unsigned char> bytes = readBytes(printed);
  EXPECT_NE(std::string(bytes.begin(), bytes.end()).find("deep notes"), std::string::npos);

  s.sendKeys({"Escape"});
  ASSERT_TRUE(s.waitForText("Quit Quillmark?", 20000)) << s.capture();
  s.sendKeys({"y"});
  ASSERT_TRUE(s.waitForExit(20000)) << s.capture();
  EXPECT_EQ(s.exitStatus(), 0) << s.capture();
  EXPECT_TRUE(s.restored());
  EXPECT_EQ(readBytes(data + "/quil58.dat").size(), 528u);
  ::close(bottom);
}

TEST_F(DeepDirectoryEndToEnd, QuillmarkStartsAtADeepPathNamedOnTheCommandLine) {
  // 40 levels of 124 characters: a 5,000-byte path, typed whole.
  std::string name(114, 'x');
  // 11 characters and 114 make 125; with its slash each level adds 126 bytes, so 40 levels give
  // 5,040 before `root` is counted. The spaces and length also force a short alias, seen in the
  // title as LONGLE~1.
  name = "Long Level " + name;
  const int bottom = makeChain(root, name, 40);
  ASSERT_GE(bottom, 0);
  writeAt(bottom, "notes.txt", "deep notes\r\n");
  ::close(bottom);
  std::string path = root;
  for (int k = 0; k < 40; ++k) path += "/" + name;
  ASSERT_GE(path.size(), 5000u);

  TmuxSession s;
  TmuxOptions o;
  // The quotes keep the spaces in the level names from splitting the path into several arguments.
  o.command = QM_BINARY_DIR "/quillmark '" + path + "/notes.txt'";
  o.env = {"QUILDRIVES=C=" + root, "QUILDATA=" + data};
  o.dir = root;
  ASSERT_TRUE(s.start(o));
  ASSERT_TRUE(s.waitForText("Press a key", 20000)) << s.capture();
  s.sendKeys({"Enter"});
  ASSERT_TRUE(s.waitForText("NOTES.TXT", 20000)) << s.capture();
  EXPECT_NE(s.row(0).find("PATH:...~1\\LONGLE~1\\LONGLE~1"), std::string::npos) << s.capture();
  // Position 0 requires the row under the title to open with the border and then the file's name,
  // so finding it further along or lower down does not pass.
  EXPECT_EQ(s.row(1).find("\u2551NOTES.TXT "), 0u) << "the cursor on the file named" << s.capture();
  s.sendKeys({"Escape"});
  ASSERT_TRUE(s.waitForText("Quit Quillmark?", 20000)) << s.capture();
  s.sendKeys({"y"});
  ASSERT_TRUE(s.waitForExit(20000)) << s.capture();
  EXPECT_EQ(s.exitStatus(), 0) << s.capture();
}

TEST_F(DeepDirectoryEndToEnd, QmclPrintsAFileThereByItsNameAndByItsWholePath) {
  const int bottom = makeChain(root, "a", 2500);
  ASSERT_GE(bottom, 0);
  writeAt(bottom, "NOTES.TXT", "deep notes\r\n");
  ::close(bottom);
  std::string whole = root;
  for (int k = 0; k < 2500; ++k) whole += "/a";
  whole += "/NOTES.TXT";
  const std::string printed = data + "/OUT.PRN";
  struct Case {
    const char* what;
    std::string command;
  } cases[] = {
      {"by its name", walkDown("a", 2500, "exec " QM_BINARY_DIR "/qmcl NOTES.TXT")},
      {"by its whole path", "exec " QM_BINARY_DIR "/qmcl '" + whole + "'"},
  };
  // Both cases print to the same file, so it is removed before each run; otherwise the second
  // could pass on what the first left. The second starts in `root`, so only the path it is given
  // can lead to the file.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ::unlink(printed.c_str());
    TmuxSession s;
    TmuxOptions o;
    o.command = c.command;
    o.env = {"QUILDRIVES=C=" + root, "QUILDATA=" + data, "QUILPRN=" + printed};
    o.dir = root;
    ASSERT_TRUE(s.start(o));
    ASSERT_TRUE(s.waitForExit(30000)) << s.capture();
    EXPECT_EQ(s.exitStatus(), 0) << s.capture();
    // No polling is needed here, as qmcl has already exited.
    const std::vector<unsigned char> bytes = readBytes(printed);
    EXPECT_NE(std::string(bytes.begin(), bytes.end()).find("deep notes"), std::string::npos) << s.capture();
  }
}

TEST_F(DeepDirectoryEndToEnd, AWorkingDirectoryThatCannotBeNamedIsToldNotSilentlyLeft) {
  ASSERT_EQ(::mkdir((root + "/gone").c_str(), 0755), 0);
  TmuxSession s;
  TmuxOptions o;
  // The shell removes the directory it stands in, so the program inherits a working directory that
  // no longer has a name. The `&&` chain starts it only if both steps succeeded.
  o.command = "cd gone && rmdir ../gone && " QM_BINARY_DIR "/quillmark";
  o.env = {"QUILDRIVES=C=" + root, "QUILDATA=" + data};
  o.dir = root;
  ASSERT_TRUE(s.start(o));
  ASSERT_TRUE(s.waitForExit(10000)) << s.capture();
  EXPECT_EQ(s.exitStatus(), 1);
  // Status 1 alone could also come from a failed `cd` or `rmdir`; the message shows that the
  // program itself ran and refused.
  EXPECT_NE(s.capture().find("quillmark: the working directory cannot be found: No such file or directory"),
            std::string::npos)
      << s.capture();
  EXPECT_FALSE(s.alternateScreen());
}

}  // namespace
