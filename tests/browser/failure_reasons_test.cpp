// Every failure of a file command says why: the fixed text of the window as ever, and the
// system's reason on a free row of the same window.
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "browser/drive_dir.h"
#include "browser/file_ops.h"
#include "browser/list_loop.h"
#include "browser/viewer.h"
#include "file_command_fixture.h"
#include "support/unprivileged.h"

namespace {

// Provokes failures of the file commands and compares the text left on the screen with the
// expected reason. Both tests walk a table: a case prepares files, a cell and keys, runs one
// command until it waits for input, and lists the texts to find by row and column. The helpers are
// made public because the set-up functions reach them through a reference to this class, which
// protected access would not allow.
class FailureReasonTest : public FileCommandTest {
 public:
  using FileCommandTest::cursorOn;
  using FileCommandTest::dir;
  using FileCommandTest::entry;
  using FileCommandTest::file;
  using FileCommandTest::host;
  void SetUp() override { FileCommandTest::SetUp(); }
  void TearDown() override { FileCommandTest::TearDown(); }
};

TEST_F(FailureReasonTest, EachFailureShowsItsReasonInItsWindow) {
  struct Shown {
    int row, col;
    std::string text;
  };
  struct Case {
    const char* what;
    std::function<void(FailureReasonTest&)> setUp;  // files, cells and keys
    std::function<void()> run;
    std::vector<Shown> shown;
  } cases[] = {
      {"copy to a directory that does not exist",
       [](FailureReasonTest& t) {
         t.file("A.TXT", "a");
         t.entry(0, "A.TXT", statusMarked);
         t.cursorOn(0);
         // No directory TEMP is made, so opening the destination fails; the window names it from
         // the root.
         harnessText("TEMP");
         harnessKey(keyEnter);
       },
       [] { copyMarked(false); },
       {{2, 3, "WRITE ERROR!  Disk in drive? "}, {3, 3, "\\TEMP: No such directory"}}},
      {"Alt-D on a directory that is not empty",
       [](FailureReasonTest& t) {
         t.dir("FULL");
         t.file("FULL/X.TXT", "x");
         t.entry(0, "FULL", statusDirectory);
         t.cursorOn(0);
         // Answers the question only. The window with the reason then finds no key, which leaves
         // it on the screen to be read.
         harnessKey('y');
       },
       [] { deleteEntry(); },
       {{1, 9, "File NOT Deleted. Directory not empty"}}},
      {"Alt-D on a read-only file",
       [](FailureReasonTest& t) {
         t.file("RO.TXT", "r");
         ASSERT_EQ(::chmod(t.host("RO.TXT").c_str(), 0444), 0);
         t.entry(0, "RO.TXT");
         t.cursorOn(0);
         harnessKey('y');
       },
       [] { deleteEntry(); },
       {{1, 9, "File NOT Deleted. Read-only file"}}},
      {"a rename onto a name that is taken",
       [](FailureReasonTest& t) {
         t.file("A.TXT", "a");
         t.file("B.TXT", "b");
         t.entry(0, "A.TXT");
         t.cursorOn(0);
         harnessText("B.TXT");
         harnessKey(keyEnter);
       },
       [] { renameEntry(); },
       {{2, 3, "A.TXT"}, {3, 3, "File exists"}}},
      {"viewing a named pipe",
       [](FailureReasonTest& t) {
         // An ordinary open of a pipe for reading waits until something writes to it, so a viewer
         // that did not check the file type first would hang here.
         ASSERT_EQ(::mkfifo(t.host("PIPE.TXT").c_str(), 0644), 0);
         t.entry(0, "PIPE.TXT");
         t.cursorOn(0);
       },
       [] { viewFile(); },
       {{9, 22, "Not a Valid Text File!"}, {10, 22, "Not a regular file"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Ends the fixture's current set-up and starts a new one, so that files, queued keys and open
    // windows of one case do not reach the next. The pair keeps the calls balanced with the
    // `SetUp` before and the `TearDown` after the test body.
    TearDown();
    SetUp();
    c.setUp(*this);
    // A failed ASSERT inside `setUp` only leaves that function, so the test has to stop here
    // itself.
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(stopsForInput(c.run));
    // Only as many columns as the expected text has are compared; what follows on the row is not
    // checked.
    for (const Shown& s : c.shown) EXPECT_EQ(text(s.row, s.col, static_cast<int>(s.text.size())), s.text);
  }
}

// A file or a directory without read permission says "Permission denied" in each window that
// tells it. Root reads everything, so each case runs in a child that has given that power up.
TEST_F(FailureReasonTest, WhatCannotBeReadSaysPermissionDenied) {
  struct Shown {
    int row, col;
    std::string text;
  };
  struct Case {
    const char* what;
    const char* locked;  // made with `mode`
    bool directory;
    mode_t mode;
    std::function<void()> run;
    std::vector<Shown> shown;
    // Left out in most cases, which then expect a stop; the information line is drawn without
    // waiting for a key.
    bool waits = true;  // the window stands until a key
  } cases[] = {
      {"the information line", "NOREAD.TXT", false, 0,
       [] {
         console.attr = settings.colorCursor;
         drawInfoLine();
       },
       {{1, 2, "Not a Valid Text File! Permission denied"}},
       false},
      {"viewing the file", "NOREAD.TXT", false, 0, [] { viewFile(); },
       {{9, 22, "Not a Valid Text File!"}, {10, 22, "Permission denied"}}},
      {"copying the file", "NOREAD.TXT", false, 0,
       [] {
         // OUT is made for every case, so the destination is good and only reading the source can
         // fail.
         harnessText("OUT");
         harnessKey(keyEnter);
         copyMarked(false);
       },
       {{3, 3, "Permission denied"}}},
      {"entering the directory", "LOCKED", true, 0, [] { dirMenu(true); },
       {{2, 3, "\\LOCKED"}, {3, 3, "Permission denied"}}},
      {"entering a directory that can be passed through but not read", "PASS", true, 0111, [] { dirMenu(true); },
       {{2, 3, "\\PASS"}, {3, 3, "Permission denied"}}},
  };
  bool ran = false, skipped = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    dir("OUT");
    if (c.directory) dir(c.locked);
    else file(c.locked, "secret");
    // Locked only after the content is written, since mode 0 would refuse the writing as well.
    ASSERT_EQ(::chmod(host(c.locked).c_str(), c.mode), 0);
    // A file is entered as marked, which gives `copyMarked` something to copy; a directory gets
    // the status that lets `dirMenu` enter it.
    entry(0, c.locked, c.directory ? statusDirectory : statusMarked);
    cursorOn(0);
    ASSERT_TRUE(giveToUnprivileged(root));
    // The screen is drawn in the child's memory, so the child returns what it saw as text and the
    // comparison is made here. The first line says whether the command waited, and one line
    // follows for each expected text.
    const std::optional<std::string> seen = runUnprivileged(root, host(c.locked), [&c] {
      const bool stopped = stopsForInput(c.run);
      std::string out = stopped ? "stopped\n" : "ran through\n";
      for (const Shown& s : c.shown) out += text(s.row, s.col, static_cast<int>(s.text.size())) + "\n";
      return out;
    });
    if (!seen) {
      skipped = true;
      continue;
    }
    ran = true;
    std::string want = c.waits ? "stopped\n" : "ran through\n";
    for (const Shown& s : c.shown) want += s.text + "\n";
    EXPECT_EQ(*seen, want);
  }
  // The cases must all run or all be skipped. If four ran and one gave no result, that one is a
  // failure and not a limit of the system, so the test is skipped only when none ran.
  EXPECT_FALSE(ran && skipped) << "a case could not be run where the others could";
  if (!ran) GTEST_SKIP() << "no process here can be without the power to read every file";
}

}  // namespace
