// The windows of a refused name or path: each keeps its fixed text, shows the system's own
// reason on a free row inside its frame, and waits for a key.
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "browser/drive_dir.h"
#include "browser/file_command_fixture.h"
#include "browser/file_ops.h"
#include "print/print_job.h"
#include "print/page_formatter.h"
#include "print/redirect.h"

namespace {

// Makes the fixture's helpers public, because the set-up lambdas in the case table call them from
// outside on a FailureWindowTest reference.
class FailureWindowTest : public FileCommandTest {
 public:
  using FileCommandTest::cursorOn;
  using FileCommandTest::entry;
  using FileCommandTest::file;
  using FileCommandTest::host;
  using FileCommandTest::root;
};

}  // namespace

namespace {

// A name longer than the file system takes (a 256-byte last part, or a 256-byte directory on
// the way) and a target swapped for a link while the overwrite question was up: each window
// keeps its fixed text, shows the system's own reason on a free row inside its frame, and waits
// for a key.
TEST_F(FailureWindowTest, EachRefusedNameSaysTheSystemsReasonInsideItsWindowUntilAKey) {
  const std::string tooLong(256, 'h');
  // Double-line frame in code page 437: a corner, 32 bars and a corner, so the window is 34
  // columns wide.
  const std::string frameTop = "\xC9" + std::string(32, '\xCD') + "\xBB";
  const std::string frameBottom = "\xC8" + std::string(32, '\xCD') + "\xBC";
  // One row of the window between its side bars. Shorter text is padded with blanks to 32 columns,
  // which also checks that nothing of the old screen shows through; longer text would be cut, so a
  // wrapped reason needs one call for each row.
  auto framed = [](const std::string& text) {
    std::string inside = text;
    inside.resize(32, ' ');
    return "\xBA" + inside + "\xBA";
  };
  // Queues the keys ahead of time: the command runs only after the set-up has returned, and then
  // reads them as if typed.
  auto typeAndEnter = [](const std::string& text) {
    harnessText(text.c_str());
    harnessKey(keyEnter);
  };
  // Text expected from this row and column on. Only as many cells as the text is long are
  // compared, so {12, 71, "h \xBA"} checks columns 71 to 73: the end of the name, a blank and the
  // frame.
  struct Shown {
    int row, col;
    std::string text;
  };
  // One refused command: setUp prepares files and queues input, run starts the command, and shown
  // lists the cells to compare while its window is still up.
  struct Case {
    const char* what;
    std::function<void(FailureWindowTest&)> setUp;  // files, cells and keys
    std::function<void()> run;
    std::vector<Shown> shown;
  } cases[] = {
      {"redirect to a host path whose name is too long",
       [&](FailureWindowTest& t) {
         t.file("SRC.TXT", "text\r\n");
         t.entry(0, "SRC.TXT");
         t.cursorOn(0);
         typeAndEnter(t.root + "/" + tooLong);
       },
       [] { redirectFile(); },
       {{12, 7, frameTop},
        {13, 7, framed("WRITE ERROR!  Disk in drive? ")},
        {14, 7, framed("File name too long")},
        {15, 7, frameBottom}}},
      {"redirect to a host path that no drive holds",
       [&](FailureWindowTest& t) {
         t.file("SRC.TXT", "text\r\n");
         t.entry(0, "SRC.TXT");
         t.cursorOn(0);
         // No slash follows the root, so this names a sibling of the root directory, which lies
         // outside the drive.
         typeAndEnter(t.root + "-on-no-drive/OUT.TXT");
       },
       [] { redirectFile(); },
       {{13, 7, framed("WRITE ERROR!  Disk in drive? ")},
        {14, 7, framed("Outside every drive")},
        {15, 7, frameBottom}}},
      {"redirect onto a file swapped for a link during the question",
       [&](FailureWindowTest& t) {
         t.file("SRC.TXT", "text\r\n");
         t.file("OLD.TXT", "old\r\n");
         t.file("OTHER.TXT", "other\r\n");
         t.entry(0, "SRC.TXT");
         t.cursorOn(0);
         typeAndEnter("OLD.TXT");
         // Held by value in the queued step, which runs after this set-up lambda and its locals
         // are gone.
         const std::string target = t.host("OLD.TXT");
         // Queued between the typed name and the 'y', so the swap happens after the overwrite
         // question has gone up and before it is answered. The link leads to a file that exists,
         // so the refusal comes from the swap and not from a missing target. The reason, 37
         // characters long, does not fit in 32 columns: it takes two rows and pushes the frame's
         // bottom from row 15 to row 16.
         harnessRun([target] {
           ASSERT_EQ(::unlink(target.c_str()), 0);
           ASSERT_EQ(::symlink("OTHER.TXT", target.c_str()), 0);
         });
         harnessKey('y');
       },
       [] { redirectFile(); },
       {{12, 7, frameTop},
        {13, 7, framed("WRITE ERROR!  Disk in drive? ")},
        {14, 7, framed("Replaced since the question was")},
        {15, 7, framed("asked")},
        {16, 7, "\xC8" + std::string(32, '\xCD') + "\xBC"}}},
      {"copy into a directory whose name is too long",
       [&](FailureWindowTest& t) {
         t.file("A.TXT", "a");
         // The entry is marked because copyMarked is given no name, just the flag that tells a
         // move (true) from a copy (false).
         t.entry(0, "A.TXT", statusMarked);
         t.cursorOn(0);
         typeAndEnter("\\" + tooLong);
       },
       [] { copyMarked(false); },
       {{2, 3, "WRITE ERROR!  Disk in drive? "}, {3, 3, "File name too long "}}},
      {"move into a host directory whose name is too long",
       [&](FailureWindowTest& t) {
         t.file("A.TXT", "a");
         t.entry(0, "A.TXT", statusMarked);
         t.cursorOn(0);
         typeAndEnter(t.root + "/" + tooLong);
       },
       [] { copyMarked(true); },
       {{2, 3, "WRITE ERROR!  Disk in drive? "}, {3, 3, "File name too long "}}},
      {"rename to a name that is too long",
       [&](FailureWindowTest& t) {
         t.file("A.TXT", "a");
         t.entry(0, "A.TXT");
         t.cursorOn(0);
         typeAndEnter(tooLong);
       },
       [] { renameEntry(); },
       {{2, 3, "A.TXT "}, {3, 3, "File name too long "}}},
      {"make a directory whose name is too long",
       [&](FailureWindowTest&) { typeAndEnter(tooLong); },
       [] { makeDirectory(); },
       {{12, 9, " Can not make the directory: "},
        {12, 71, "h \xBA"},  // the name keeps a blank before the frame
        {13, 9, "File name too long "},
        {14, 7, "\xC8\xCD"}}},
      {"make a directory under a name a file has",
       [&](FailureWindowTest& t) {
         // A plain file is enough to block the new directory, since both would need the same name.
         t.file("TAKEN", "t");
         typeAndEnter("TAKEN");
       },
       [] { makeDirectory(); },
       {{12, 9, " Can not make the directory: TAKEN"}, {13, 9, "File exists "}}},
      {"make a directory in one that is missing, the reason on two rows",
       [&](FailureWindowTest&) { typeAndEnter("\\" + std::string(70, 'd') + "\\X"); },
       [] { makeDirectory(); },
       {{13, 9, "\\" + std::string(63, 'd')},
        {14, 7, "\xBA ddddddd: No such directory "},
        {14, 73, "\xBA"},
        {15, 7, "\xC8\xCD"}}},
      {"enter a typed directory whose name is too long",
       [&](FailureWindowTest& t) {
         t.file("A.TXT", "a");
         t.entry(0, "A.TXT");
         t.cursorOn(0);
         typeAndEnter("\\" + tooLong);
       },
       [] { changePath(); },
       {{3, 3, "File name too long "}}},
      {"enter a typed host directory whose name is too long",
       [&](FailureWindowTest& t) {
         t.file("A.TXT", "a");
         t.entry(0, "A.TXT");
         t.cursorOn(0);
         typeAndEnter(t.root + "/" + tooLong);
       },
       [] { changePath(); },
       {{3, 3, "File name too long "}}},
      {"print under a typed name that is too long",
       [&](FailureWindowTest& t) {
         t.file("A.TXT", "a");
         t.entry(0, "A.TXT");
         t.cursorOn(0);
         resetPrintEngine();
         typeAndEnter(tooLong);
       },
       [] { runPrintJob(); },
       {{3, 2, "File not found!  Press a key"}, {4, 2, "File name too long "}}},
      {"enter a typed host directory that no drive holds",
       [&](FailureWindowTest& t) {
         t.file("A.TXT", "a");
         t.entry(0, "A.TXT");
         t.cursorOn(0);
         typeAndEnter(t.root + "-on-no-drive");
       },
       [] { changePath(); },
       {{3, 3, "Outside every drive "}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The test framework sets the fixture up just once for the whole test, so it is torn down and
    // rebuilt by hand to keep files, cells and queued keys of one case out of the next. The
    // framework's own tear-down then handles the last case.
    TearDown();
    SetUp();
    c.setUp(*this);
    // A fatal failure inside the set-up lambda leaves only that lambda; without this check the
    // command would run on a half-made case.
    ASSERT_FALSE(HasFatalFailure());
    // The command has used up its queued keys and stops at the window, so the cells read below are
    // those of a window still standing.
    EXPECT_TRUE(stopsForInput(c.run)) << "the window waits for a key";
    for (const Shown& s : c.shown)
      EXPECT_EQ(text(s.row, s.col, static_cast<int>(s.text.size())), s.text) << "row " << s.row;
    // A refused name must leave nothing behind under it.
    EXPECT_FALSE(exists(tooLong));
  }
}

}  // namespace
