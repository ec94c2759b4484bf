// Every failure of a file command says why: the fixed text of the window as ever, and the
// system's reason on a free row of the same window.
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "browser/drive_dir.h"
#include "browser/file_ops.h"
#include "browser/viewer.h"
#include "file_command_fixture.h"

namespace {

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
         ASSERT_EQ(::mkfifo(t.host("PIPE.TXT").c_str(), 0644), 0);
         t.entry(0, "PIPE.TXT");
         t.cursorOn(0);
       },
       [] { viewFile(); },
       {{9, 22, "Not a Valid Text File!"}, {10, 22, "Not a regular file"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    c.setUp(*this);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(stopsForInput(c.run));
    for (const Shown& s : c.shown) EXPECT_EQ(text(s.row, s.col, static_cast<int>(s.text.size())), s.text);
  }
}

}  // namespace
