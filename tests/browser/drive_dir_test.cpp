// Drive and directory changes, rename, make directory and delete of the entry under the cursor,
// checked on the real drive afterwards.
#include <sys/stat.h>

#include "browser/drive_dir.h"
#include "browser/list_cursor.h"
#include "file_command_fixture.h"

namespace {

// Runs the drive and directory commands with scripted keys and checks both the screen and the host
// directory behind the drive. A test makes files with `tree()` or `file()`, fills cells with
// `page()` or `entry()`, puts the cursor on a cell and queues its keys, and only then calls the
// command, because a command that finds no key left throws. `stopsForInput` turns that throw into
// a way of looking at a prompt that is still open.
class EntryCommandTest : public FileCommandTest {
 protected:
  // Drive 0 means the current drive, so the answer follows a drive change. The path comes without
  // drive letter or leading backslash: the root is "" and \DOS\SUB is "DOS\SUB".
  static std::string currentDirectory() {
    char out[dosMaxDir + 1] = {};
    dosGetCurrentDir(0, out);
    return out;
  }
  // \DOS\SUB with ".", "..", a directory A.B and a file.
  void tree() {
    dir("DOS");
    dir("DOS/SUB");
    dir("DOS/SUB/A.B");
    file("DOS/SUB/F.TXT", "f");
    dir("OTHER");
  }
  // The cells are the same whatever `current` is; only the current directory differs. Clearing
  // `entries` makes `entry()` set the last cell and the total count anew. Cell 2 is a directory
  // and cell 3 a file, which decides whether a command enters it or asks for a path.
  void page(const char* current) {
    harnessSelectStart('C', current);
    entries = 0;
    entry(0, ".", statusDirectory);
    entry(1, "..", statusDirectory);
    entry(2, "A.B", statusDirectory);
    entry(3, "F.TXT");
  }
};

TEST_F(EntryCommandTest, EnteringDirectoriesFromTheirCells) {
  tree();
  struct Case {
    const char* from;
    int cell;
    const char* to;
  } cases[] = {
      {"\\DOS\\SUB", 1, "DOS"},     // ..
      {"\\DOS", 1, ""},             // .. one level below the root
      {"\\DOS\\SUB", 0, ""},        // . leads to the root
      {"\\DOS\\SUB", 2, "DOS\\SUB\\A.B"},
  };
  // Each case changes the directory, so the page and the start directory are set again before the
  // next one.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " cell " + std::to_string(c.cell));
    page(c.from);
    cursorOn(c.cell);
    // With `true` no key is queued: the directory under the cursor is entered at once, and 1
    // reports the change.
    EXPECT_EQ(dirMenu(true), 1);
    EXPECT_EQ(currentDirectory(), c.to);
  }
  EXPECT_EQ(harnessBeeps(), 0);
}

TEST_F(EntryCommandTest, TheDirPullDownChangesIntoTheDirectoryUnderTheCursor) {
  tree();
  page("\\DOS\\SUB");
  cursorOn(2);
  harnessKey('d');
  EXPECT_EQ(dirMenu(false), 1);
  EXPECT_EQ(currentDirectory(), "DOS\\SUB\\A.B");
  // The first half has moved into A.B, so the start is put back; the last check can then show that
  // neither Esc nor Left changed the directory.
  page("\\DOS\\SUB");
  cursorOn(2);
  harnessKey(keyEsc);
  EXPECT_EQ(dirMenu(false), 0);
  // Item 6 is this menu's own place on the bar. Esc stays on it, and Left goes to 5, the drive
  // menu.
  EXPECT_EQ(topItem, 6);
  harnessKey(keyLeft);
  EXPECT_EQ(dirMenu(false), 0);
  EXPECT_EQ(topItem, 5);
  EXPECT_EQ(currentDirectory(), "DOS\\SUB");
}

TEST_F(EntryCommandTest, TypedPathsAreTakenFromTheRoot) {
  tree();
  struct Case {
    const char* typed;
    const char* to;
    int beeps;
    const char* reason;  // the window that says why, held until a key
  } cases[] = {
      {"DOS", "DOS", 0, nullptr},
      {"\\", "", 0, nullptr},
      {"dos\\sub\\", "DOS\\SUB", 0, nullptr},
      {"C:\\DOS", "OTHER", 1, "\\C:: No such directory"},
      {"NOWHERE", "OTHER", 1, "\\NOWHERE: No such directory"},
      {"", "OTHER", 0, nullptr},
  };
  // Each case starts in \OTHER, so "OTHER" as the result means nothing was changed, and "DOS"
  // leading to \DOS rather than \OTHER\DOS shows that the path starts at the root. "C:\DOS" fails
  // for the same reason: "C:" is looked up as a directory name below the root.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // The beep count runs on through the whole test, so each case compares against its own start.
    int beepsBefore = harnessBeeps();
    page("\\OTHER");
    cursorOn(3);  // a file: the path is asked for
    harnessText(c.typed);
    harnessKey(keyEnter);
    if (c.reason) harnessKey(keySpace);  // after the window that says why
    changePath();
    EXPECT_EQ(currentDirectory(), c.to);
    EXPECT_EQ(harnessBeeps() - beepsBefore, c.beeps);
    // An empty queue shows that a success asked for no further key and that a failure took the
    // space.
    EXPECT_EQ(harnessPendingInput(), 0u);
  }
  // The prompt's window is gone again.
  EXPECT_EQ(text(21, 1, 18), std::string(18, ' '));
}

TEST_F(EntryCommandTest, TypedHostPathsChangeToTheirDrive) {
  tree();
  // D: lies inside C:, so the host path DOS/SUB can be reached through both drives. The case
  // expects D:, the deeper mapping, where it is just \SUB.
  harnessMapDrive('D', host("DOS"));
  struct Case {
    std::string typed;
    // Counted from 0: 2 is C: and 3 is D:.
    uint8_t drive;  // current afterwards
    const char* to;
    int beeps;
  } cases[] = {
      {host("DOS/SUB"), 3, "SUB", 0},  // D: holds it: D: becomes current
      {host("OTHER/"), 2, "OTHER", 0},
      {root, 2, "", 0},
      {root + "-not-mapped", 2, "OTHER", 1},
  };
  // The last case begins with the same characters as `root` but names a sibling of it, so matching
  // the bare prefix would wrongly find it on C:.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    const int beepsBefore = harnessBeeps();
    page("\\OTHER");
    // `dosChangeDir` works on the current drive, so D: is selected first to take it back to its
    // root, which the first case left for \SUB. C: is then current again for the command.
    dosSelectDrive(3);
    ASSERT_EQ(dosChangeDir("\\"), dosOk);
    dosSelectDrive(2);
    cursorOn(3);
    harnessText(c.typed.c_str());
    harnessKey(keyEnter);
    if (c.beeps) harnessKey(keyEnter);  // read, the reason's window closes
    changePath();
    EXPECT_EQ(dosGetDrive(), c.drive);
    EXPECT_EQ(currentDirectory(), c.to);
    EXPECT_EQ(harnessBeeps() - beepsBefore, c.beeps);
  }
}

TEST_F(EntryCommandTest, ThePathPromptShowsWhereToType) {
  tree();
  page("\\OTHER");
  cursorOn(3);
  harnessText("AB");
  // No Enter follows "AB", so the command stops inside the prompt and its window can be read.
  EXPECT_TRUE(stopsForInput([] { changePath(); }));
  EXPECT_EQ(text(21, 1, 18), "  Enter new path: ");
  EXPECT_EQ(text(22, 1, 3), "AB ");
  EXPECT_EQ(harnessAttr(22, 5), 0x07);
}

// Adds E: beside C: and leaves A:, B: and D: without a directory, so the menu has letters that can
// be chosen and letters that fail. The host directory is a sibling of `root`, not part of it, and
// so is removed here on its own.
class DriveMenuTest : public EntryCommandTest {
 protected:
  void SetUp() override {
    EntryCommandTest::SetUp();
    driveE = root + "-e";
    ::mkdir(driveE.c_str(), 0755);
    harnessMapDrive('E', driveE);
    harnessSelectStart('C', "\\");
  }
  void TearDown() override {
    ::rmdir(driveE.c_str());
    EntryCommandTest::TearDown();
  }
  std::string driveE;
};

TEST_F(DriveMenuTest, ListsEveryDriveLetterUpToTheLastOne) {
  EXPECT_TRUE(stopsForInput([] { driveMenu(); }));
  EXPECT_EQ(text(5, 33, 21), "Enter letter of Drive");
  const char* letters[] = {"A:", "B:", "C:", "D:", "E:"};
  // A:, B: and D: are listed although nothing is mapped to them. Five letters fill rows 7 to 11,
  // which puts the frame's lower edge on row 12.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(text(7 + i, 43, 2), letters[i]);
  EXPECT_EQ(harnessChar(12, 32), 0xC8);  // the frame ends below E:
  // The bar starts on A:, the first row, even though C: is the current drive.
  EXPECT_EQ(harnessAttr(7, 40), settings.colorHighlight);
  EXPECT_EQ(harnessAttr(8, 40), menuColor);
}

TEST_F(DriveMenuTest, SelectingADriveByLetterByEnterAndFromTheBar) {
  // The count must be the same afterwards: a menu that hides the mouse has to show it again as
  // often.
  const int hidden = harnessMouseHideCount();
  harnessKey('e');
  EXPECT_EQ(driveMenu(), 1);
  EXPECT_EQ(harnessMouseHideCount(), hidden);
  EXPECT_EQ(dosGetDrive(), 4);
  // Up from A: wraps to the last drive.
  harnessKey(keyUp);
  // Down from E: wraps to A:, and the second Down reaches B:.
  harnessKey(keyDown);
  harnessKey(keyDown);
  harnessKey(keyEnter);
  EXPECT_EQ(driveMenu(), 1);
  EXPECT_EQ(dosGetDrive(), 4);  // B: is no drive: back to E, current before
  EXPECT_EQ(harnessBeeps(), 0);
}

TEST_F(DriveMenuTest, DriveErrorsSelectTheDriveCurrentBefore) {
  // Z lies past the end of the list, while b and D are listed but not mapped. All three return 1
  // like a successful choice, so only the current drive tells them apart.
  for (uint16_t key : {uint16_t('Z'), uint16_t('b'), uint16_t('D')}) {
    harnessKey(key);
    EXPECT_EQ(driveMenu(), 1);
    EXPECT_EQ(dosGetDrive(), 2);
  }
  harnessKey(keyUp);  // from A to E on the last row
  harnessKey(keyEnter);
  EXPECT_EQ(driveMenu(), 1);
  EXPECT_EQ(dosGetDrive(), 4);
}

TEST_F(DriveMenuTest, TheDriveErrorText) {
  harnessKey('Z');
  // The message stands beside the menu's window, so it is still there after the menu closed.
  EXPECT_FALSE(stopsForInput([] { driveMenu(); }));
  EXPECT_EQ(text(7, 15, 14), "  Drive Error ");
}

TEST_F(EntryCommandTest, DrivesNamedByQuildrives) {
  std::string c = root + "-c", d = root + "-d", g = root + "-g";
  for (const std::string& x : {c, d, g}) ::mkdir(x.c_str(), 0755);
  // Drops the fixture's own C:, so that only the drives named in the variable exist.
  harnessResetDrives();
  std::string spec = "C=" + c + ";D=" + d + ";G=" + g;
  ::setenv("QUILDRIVES", spec.c_str(), 1);
  dosMapDrivesFromEnvironment();
  dosSelectDrive(2);
  EXPECT_TRUE(stopsForInput([] { driveMenu(); }));
  // The list runs to G:, the last mapped letter, with the gaps A:, B:, E: and F: included: seven
  // rows from 7, and the frame's corner on row 14.
  for (int i = 0; i < 7; ++i) EXPECT_EQ(harnessChar(7 + i, 43), 'A' + i);
  EXPECT_EQ(harnessChar(14, 32), 0xC8);
  // The menu was left by an exception and never closed its window, so the window is dropped before
  // the next menu opens.
  windowStackReset();
  struct Case {
    uint16_t key;
    int drive;
  } cases[] = {{'e', 2}, {'D', 3}, {'f', 3}, {'g', 6}, {'Z', 6}, {'c', 2}};
  // The drive carries over from case to case. 'e' fails and keeps 2, 'D' gives 3, 'f' fails and
  // keeps 3, 'g' gives 6, 'Z' keeps 6 and 'c' returns to 2.
  for (const Case& c : cases) {
    harnessKey(c.key);
    EXPECT_EQ(driveMenu(), 1);
    EXPECT_EQ(dosGetDrive(), c.drive) << char(c.key);
  }
  ::unsetenv("QUILDRIVES");
  harnessResetDrives();
  for (const std::string& x : {c, d, g}) ::rmdir(x.c_str());
}

TEST_F(DriveMenuTest, LeftAndRightOpenTheNeighbours) {
  harnessKey(keyLeft);
  EXPECT_EQ(driveMenu(), 0);
  EXPECT_EQ(topItem, 4);
  harnessKey(keyRight);
  EXPECT_EQ(driveMenu(), 0);
  EXPECT_EQ(topItem, 6);
  harnessKey(keyEsc);
  EXPECT_EQ(driveMenu(), 0);
  // `topItem` was 6 before this run, so the menu has set its own place, 5, again.
  EXPECT_EQ(topItem, 5);
  EXPECT_EQ(dosGetDrive(), 2);
}

TEST_F(EntryCommandTest, RenameOntoAnExistingNameBeepsAndKeepsBoth) {
  file("A.TXT", "a");
  file("B.TXT", "b");
  entry(0, "A.TXT");
  entry(1, "B.TXT");
  cursorOn(0);
  harnessText("B.TXT");
  harnessKey(keyEnter);
  harnessKey(keySpace);  // after the window that says why
  renameEntry();
  EXPECT_EQ(content("A.TXT"), "a");
  EXPECT_EQ(content("B.TXT"), "b");
  EXPECT_EQ(harnessBeeps(), 1);
  EXPECT_EQ(rescanRequested, 0);
  // The refused rename left the cell as it was, so the same cursor position still names A.TXT.
  harnessText("C.TXT");
  harnessKey(keyEnter);
  renameEntry();
  EXPECT_FALSE(exists("A.TXT"));
  EXPECT_EQ(content("C.TXT"), "a");
  EXPECT_EQ(rescanRequested, 1);
}

TEST_F(EntryCommandTest, MakeDirectoryShowsTheEndOfALongPath) {
  // Nine levels: "C:\\" and 80 characters, more than the 65 columns of the window's line.
  std::string rel, dos;
  // Each level adds a backslash and 8 characters, 81 in all, or 83 with "C:". `dir()` makes one
  // level at a time, so the parents come first.
  for (int i = 0; i < 9; ++i) {
    rel += (rel.empty() ? "" : "/") + std::string("LEVEL_0") + char('0' + i);
    dos += "\\LEVEL_0" + std::string(1, char('0' + i));
    dir(rel);
  }
  harnessSelectStart('C', dos);
  EXPECT_TRUE(stopsForInput([] { makeDirectory(); }));
  const std::string shown = "C:" + dos;
  // Three dots and the last 62 characters fill the 65 columns; the first 21 of the 83 are cut.
  EXPECT_EQ(text(9, 9, 65), "..." + shown.substr(shown.size() - 62));
  windowStackReset();
}

TEST_F(EntryCommandTest, RenameShowsTheDirectoryTag) {
  dir("OLD");
  entry(0, "OLD", statusDirectory);
  cursorOn(0);
  // No key is queued, so the prompt stays open. The tag stands both before the old name and before
  // the field for the new one.
  EXPECT_TRUE(stopsForInput([] { renameEntry(); }));
  EXPECT_EQ(text(9, 2, 8), " RENAME ");
  EXPECT_EQ(text(10, 2, 15), "<DIR> OLD > to:");
  EXPECT_EQ(text(11, 2, 6), "<DIR> ");
}

TEST_F(EntryCommandTest, MakeDirectoryTakesANameLongerThanTwentyCharacters) {
  harnessText("ABCDEFGHIJKLMNOPQRSTUVWXY");
  EXPECT_TRUE(stopsForInput([] { makeDirectory(); }));
  EXPECT_EQ(text(8, 9, 45), "Enter name of the new directory to reside in ");
  EXPECT_EQ(text(9, 9, 3), "C:\\");
  // The 26th column must be blank: all 25 letters were taken, and nothing follows them.
  EXPECT_EQ(text(11, 9, 26), "ABCDEFGHIJKLMNOPQRSTUVWXY ");
}

TEST_F(EntryCommandTest, MakeDirectoryMakesItOrSaysWhyNot) {
  harnessText("NEWDIR");
  harnessKey(keyEnter);
  makeDirectory();
  struct stat st;
  ASSERT_EQ(::stat(host("NEWDIR").c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(rescanRequested, 1);
  // Cleared so that the check at the end speaks only for the second, failing attempt.
  rescanRequested = 0;
  harnessText("NEWDIR");
  harnessKey(keyEnter);
  // The name now exists. The window with the failure waits for a key, and none is queued, so the
  // text can be read.
  EXPECT_TRUE(stopsForInput([] { makeDirectory(); }));
  EXPECT_EQ(text(12, 9, 35), " Can not make the directory: NEWDIR");
  EXPECT_EQ(harnessBeeps(), 1);
  EXPECT_EQ(rescanRequested, 0);
}

TEST_F(EntryCommandTest, AltDDeletesAFileAndMarksItsCell) {
  file("A.TXT", "a");
  entry(0, "A.TXT");
  cursorOn(0);
  harnessKey('n');
  deleteEntry();
  EXPECT_TRUE(exists("A.TXT"));
  EXPECT_EQ(status(0), statusPlain);
  harnessKey('x');  // ignored
  harnessKey('Y');
  deleteEntry();
  EXPECT_FALSE(exists("A.TXT"));
  // The entry keeps its cell after the delete; only its status changes.
  EXPECT_EQ(status(0), statusDeleted);
  EXPECT_EQ(text(1, 1, 78), std::string(78, ' '));
  EXPECT_EQ(console.cursorRow, cellRow(0));
  EXPECT_EQ(console.cursorCol, cellCol(0));
  // Space on the deleted cell changes nothing.
  toggleMark();
  EXPECT_EQ(status(0), statusDeleted);
}

TEST_F(EntryCommandTest, AltDOnDirectories) {
  dir("EMPTY");
  dir("FULL");
  file("FULL/X.TXT", "x");
  entry(0, "EMPTY", statusDirectory);
  entry(1, "FULL", statusDirectory);
  cursorOn(0);
  harnessKey('y');
  deleteEntry();
  EXPECT_FALSE(exists("EMPTY"));
  EXPECT_EQ(status(0), statusDeleted);
  cursorOn(1);
  harnessKey('y');
  harnessKey(keySpace);  // after the reason
  deleteEntry();
  EXPECT_TRUE(exists("FULL/X.TXT"));
  EXPECT_EQ(status(1), statusDirectory);
  // All five beeps come from the refusal of FULL; deleting EMPTY adds none.
  EXPECT_EQ(harnessBeeps(), 5);
}

TEST_F(EntryCommandTest, AltDOnAReadOnlyFileIsRefused) {
  file("RO.TXT", "r");
  // On the host, removing a file depends on the permissions of its directory, not its own, so a
  // bare unlink would succeed here. The refusal has to come from a check of the file's mode.
  ASSERT_EQ(::chmod(host("RO.TXT").c_str(), 0444), 0);
  entry(0, "RO.TXT");
  cursorOn(0);
  harnessKey('y');
  harnessKey(keySpace);  // after the reason
  deleteEntry();
  EXPECT_EQ(content("RO.TXT"), "r");
  EXPECT_EQ(status(0), statusPlain);
  EXPECT_EQ(harnessBeeps(), 5);
}

TEST_F(EntryCommandTest, AltDAsksOnRowOne) {
  file("A.TXT", "a");
  entry(0, "A.TXT");
  cursorOn(0);
  // With no answer queued, the question is still on row 1 when the command stops.
  EXPECT_TRUE(stopsForInput([] { deleteEntry(); }));
  EXPECT_EQ(text(1, 8, 22), " DELETE  FILE?  (y/n) ");
  EXPECT_EQ(text(1, 51, 5), "A.TXT");
  EXPECT_EQ(harnessAttr(1, 1), 0x4E);
}

}  // namespace
