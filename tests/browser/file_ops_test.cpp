// Copy, move and delete of the marked files of the page, checked on the real files afterwards.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "browser/file_ops.h"

#include <sys/statvfs.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include "file_command_fixture.h"

namespace {

// Runs the copy, move, delete and file menu commands on real files in a temporary tree, then
// checks both the disk and the marks on the page. The copy and delete tests start with
// dosDirectory, which builds the files and a matching page by hand. Answers and keys are queued
// before the command is called, because the command takes them from that queue while it runs. A
// mark that has gone means the file was dealt with; a mark that stays means it was not. To look at
// a window while it is open, a test lets the input run out or queues a callback between two keys.
class MarkedFilesTest : public FileCommandTest {
 protected:
  // A directory \DOS with three files, the current directory, and its page: ".", "..", then the
  // files, with the given ones marked.
  void dosDirectory(const char* marks) {
    dir("DOS");
    file("DOS/A.TXT", "alpha\n");
    file("DOS/B.TXT", "bravo bravo\n");
    // Longer than the 30000 bytes that later tests let through before a write fails, so the
    // failure falls in the middle of this file.
    file("DOS/C.TXT", std::string(50000, 'c'));
    harnessSelectStart('C', "\\DOS");
    entry(0, ".", statusDirectory);
    entry(1, "..", statusDirectory);
    const char* names[] = {"A.TXT", "B.TXT", "C.TXT"};
    // The marks string needs three characters, one for each file: "x.x" marks A.TXT and C.TXT, in
    // entries 2 and 4, and leaves B.TXT plain.
    for (int i = 0; i < 3; ++i) entry(2 + i, names[i], marks[i] == 'x' ? statusMarked : statusPlain);
    cursorOn(0);
  }
  // Fits runs that need no key after the path. A test that expects a question or an error window
  // queues its further keys itself, before calling copyMarked.
  static void copyTo(const char* answer, bool move = false) {
    harnessText(answer);
    harnessKey(keyEnter);
    copyMarked(move);
  }
  std::string statuses() const {
    std::string s;
    // A status that is neither marked nor plain shows as '?', so it can't pass for either. Just
    // entries 2 to 4 are read; a test that adds entry 5 or 6 has to check it separately.
    for (int i = 2; i < 5; ++i) s += status(i) == statusMarked ? 'x' : status(i) == statusPlain ? '.' : '?';
    return s;
  }
};

TEST_F(MarkedFilesTest, NothingMarkedEndsAtOnce) {
  dosDirectory("...");
  dir("TEMP");
  copyTo("TEMP");
  EXPECT_EQ(harnessBeeps(), 0);
  // The path and Enter are used up even with nothing marked, so no typed key is left over for
  // whatever reads input next.
  EXPECT_EQ(harnessPendingInput(), 0u);
  EXPECT_FALSE(exists("TEMP/A.TXT"));
}

TEST_F(MarkedFilesTest, CopyWithoutADriveGoesBelowTheRootKeepingDatesAndMarksDone) {
  dosDirectory("x.x");
  dir("TEMP");
  harnessSetFileTime(host("DOS/A.TXT"), 2020, 1, 2, 3, 4, 6);
  const int hidden = harnessMouseHideCount();
  // With \DOS current, "temp" has to reach \TEMP and not \DOS\TEMP, and its lower case has to find
  // the upper-case directory.
  copyTo("temp");
  EXPECT_EQ(harnessMouseHideCount(), hidden);
  EXPECT_EQ(content("TEMP/A.TXT"), "alpha\n");
  EXPECT_TRUE(content("TEMP/C.TXT") == std::string(50000, 'c')) << "TEMP/C.TXT";
  EXPECT_FALSE(exists("TEMP/B.TXT"));
  EXPECT_FALSE(exists("DOS/TEMP"));
  EXPECT_EQ(mtime("TEMP/A.TXT"), mtime("DOS/A.TXT"));
  EXPECT_EQ(content("DOS/A.TXT"), "alpha\n");
  EXPECT_EQ(statuses(), "...");
  EXPECT_EQ(rescanRequested, 0);
  // The cursor bar is back on its cell; the rest show their status colours.
  EXPECT_EQ(harnessAttr(5, 1), settings.colorCursor);
  EXPECT_EQ(harnessAttr(cellRow(2), cellCol(2)), settings.colorNormal);
}

TEST_F(MarkedFilesTest, CopiesAndMovesKeepTheSourcesOwnName) {
  dosDirectory("...");
  dir("TEMP");
  file("DOS/My Report.final.txt", "report\n");
  file("DOS/readme.txt", "read me\n");
  file("TEMP/readme.txt", "older\n");
  // The page holds the 8.3 alias while the file on disk has a long name. The copy has to get back
  // from one to the other, or the target would be called MYREPO~1.TXT.
  entry(5, "MYREPO~1.TXT", statusMarked);
  entry(6, "README.TXT", statusMarked);
  harnessText("\\TEMP");
  harnessKey(keyEnter);
  // One answer is enough for two files: TEMP has no report yet, so the question comes up just for
  // the readme.
  harnessKey('y');  // overwrite the older readme
  copyMarked(true);
  EXPECT_EQ(content("TEMP/My Report.final.txt"), "report\n");
  EXPECT_FALSE(exists("TEMP/MYREPO~1.TXT"));
  EXPECT_FALSE(exists("DOS/My Report.final.txt"));
  // The file that was overwritten keeps its own name.
  EXPECT_EQ(content("TEMP/readme.txt"), "read me\n");
  // Tells the two spellings apart only on a case-sensitive file system, where readme.txt and
  // README.TXT are different names.
  EXPECT_FALSE(exists("TEMP/README.TXT"));
}

TEST_F(MarkedFilesTest, NewCopyDateGivesTheCopyTheTimeOfCopying) {
  dosDirectory("x..");
  dir("TEMP");
  harnessSetFileTime(host("DOS/A.TXT"), 2020, 1, 2, 3, 4, 6);
  settings.newCopyDate = 1;
  copyTo("\\TEMP\\");
  ASSERT_TRUE(exists("TEMP/A.TXT"));
  EXPECT_NE(mtime("TEMP/A.TXT"), mtime("DOS/A.TXT"));
}

TEST_F(MarkedFilesTest, TheCurrentDirectoryHoweverWrittenIsRefused) {
  dosDirectory("xx.");
  int refused = 0;
  const std::string hostForm = host("DOS");
  // Six spellings of one directory: rooted, bare, lower case with a trailing backslash, drive
  // without a root, with dot parts, and as a host path. A refusal keeps the marks, so the same
  // page serves each pass.
  for (const char* answer :
       {"\\DOS", "DOS", "c:\\dos\\", "C:DOS", "\\DOS\\..\\DOS\\.", hostForm.c_str()}) {
    SCOPED_TRACE(answer);
    copyTo(answer);
    EXPECT_EQ(content("DOS/A.TXT"), "alpha\n");
    EXPECT_EQ(content("DOS/B.TXT"), "bravo bravo\n");
    EXPECT_EQ(statuses(), "xx.");
    // The beep count runs on through the loop, so the expected number grows by one a pass and ends
    // at 6.
    EXPECT_EQ(harnessBeeps(), ++refused);
  }
}

TEST_F(MarkedFilesTest, TheCurrentDirectoryReachedThroughALinkOrAnotherDriveIsRefused) {
  dosDirectory("xx.");
  ASSERT_EQ(::symlink(host("DOS").c_str(), host("LINK").c_str()), 0);
  harnessMapDrive('D', host("DOS"));
  harnessSelectStart('C', "\\DOS");
  for (const char* answer : {"\\LINK", "D:\\"}) {
    SCOPED_TRACE(answer);
    copyTo(answer);
    EXPECT_EQ(content("DOS/A.TXT"), "alpha\n");
    EXPECT_EQ(statuses(), "xx.");
  }
  EXPECT_EQ(harnessBeeps(), 2);
}

TEST_F(MarkedFilesTest, AFileReachedThroughAHardLinkIsNeverCopiedOntoItself) {
  dosDirectory("x..");
  dir("OTHER");
  // Both names lead to one file, though the directories differ, so a check of directories alone
  // lets this through. Emptying the target for writing would empty the source too.
  ASSERT_EQ(::link(host("DOS/A.TXT").c_str(), host("OTHER/A.TXT").c_str()), 0);
  copyTo("OTHER", true);
  EXPECT_EQ(content("DOS/A.TXT"), "alpha\n");
  EXPECT_EQ(content("OTHER/A.TXT"), "alpha\n");
  EXPECT_EQ(statuses(), "x..");
  EXPECT_EQ(harnessBeeps(), 1);
}

TEST_F(MarkedFilesTest, AnotherDriveIsNeverComparedWithTheCurrentDirectory) {
  dosDirectory("x..");
  // A sibling of the temporary root, not a part of it, so the test removes it itself at the end,
  // file first, since rmdir takes only empty directories.
  std::string other = root + "-d";
  ASSERT_EQ(::mkdir(other.c_str(), 0755), 0);
  ASSERT_EQ(::mkdir((other + "/DOS").c_str(), 0755), 0);
  harnessMapDrive('D', other);
  harnessSelectStart('C', "\\DOS");
  // D:\DOS has the same path as the current C:\DOS apart from the drive letter, yet is another
  // directory, so the copy must go ahead.
  copyTo("D:\\DOS");
  std::ifstream in(other + "/DOS/A.TXT");
  std::string copied((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(copied, "alpha\n");
  EXPECT_EQ(statuses(), "...");
  ::unlink((other + "/DOS/A.TXT").c_str());
  ::rmdir((other + "/DOS").c_str());
  ::rmdir(other.c_str());
}

TEST_F(MarkedFilesTest, HostPathsGoThroughTheDriveThatHoldsThem) {
  // C: the temporary root, D: a directory inside it, and a host directory no drive holds.
  dosDirectory("x.x");
  dir("DD");
  dir("DD/IN");
  dir("DD/MOVED");
  // DD now lies inside both drives: below the root of C: and as the root of D:. A host path into
  // it therefore has two possible drive forms.
  harnessMapDrive('D', host("DD"));
  harnessSelectStart('C', "\\DOS");
  const std::string uncovered = root + "-uncovered";
  ASSERT_EQ(::mkdir(uncovered.c_str(), 0755), 0);
  copyTo(host("DD/IN").c_str());
  EXPECT_EQ(content("DD/IN/A.TXT"), "alpha\n");
  EXPECT_TRUE(exists("DD/IN/C.TXT"));
  EXPECT_EQ(statuses(), "...");
  EXPECT_EQ(harnessBeeps(), 0);

  // A move to a host path with a trailing '/', then one that no drive holds.
  entry(2, "A.TXT", statusMarked);
  cursorOn(0);
  copyTo((host("DD/MOVED") + "/").c_str(), true);
  EXPECT_EQ(content("DD/MOVED/A.TXT"), "alpha\n");
  EXPECT_FALSE(exists("DOS/A.TXT"));
  entry(3, "B.TXT", statusMarked);
  cursorOn(0);
  harnessText(uncovered.c_str());
  harnessKey(keyEnter);
  // No key is queued for the error window, so the command stops there and the window is still on
  // the screen for the next check.
  EXPECT_TRUE(stopsForInput([] { copyMarked(false); }));
  EXPECT_EQ(text(2, 3, 29), "WRITE ERROR!  Disk in drive? ");
  struct stat st;
  EXPECT_NE(::stat((uncovered + "/B.TXT").c_str(), &st), 0);
  ::rmdir(uncovered.c_str());
}

TEST_F(MarkedFilesTest, AMissingDestinationDirectoryEndsWithAWriteError) {
  dosDirectory("xx.");
  harnessText("NOPE");
  harnessKey(keyEnter);
  EXPECT_TRUE(stopsForInput([] { copyMarked(false); }));
  EXPECT_EQ(text(2, 3, 29), "WRITE ERROR!  Disk in drive? ");
  // After a key the operation ends; nothing was copied and the marks stay.
  windowStackReset();
  cursorOn(0);
  entry(2, "A.TXT", statusMarked);
  harnessText("NOPE");
  harnessKey(keyEnter);
  // Answers the error window, which lets this second run reach its end, unlike the first.
  harnessKey(keySpace);
  copyMarked(false);
  EXPECT_EQ(statuses(), "xx.");
  EXPECT_FALSE(exists("NOPE"));
}

TEST_F(MarkedFilesTest, EnterAloneGivesNoUsablePath) {
  dosDirectory("x..");
  harnessKey(keyEnter);
  harnessKey(keySpace);
  copyMarked(false);
  EXPECT_EQ(statuses(), "x..");
  // An empty answer must not be taken for the root of the drive, where the copy would then turn
  // up.
  EXPECT_FALSE(exists("A.TXT"));
}

TEST_F(MarkedFilesTest, OverwriteAnsweredNoKeepsThatFileMarked) {
  dosDirectory("xxx");
  dir("TEMP");
  file("TEMP/A.TXT", "old");
  file("TEMP/B.TXT", "old");
  harnessText("TEMP");
  harnessKey(keyEnter);
  // Keys follow the order of the page: 'n' is for A.TXT, 'Y' for B.TXT. C.TXT has no older file in
  // TEMP, so it is copied without a question.
  harnessKey('n');
  harnessKey('Y');
  copyMarked(false);
  EXPECT_EQ(content("TEMP/A.TXT"), "old");
  EXPECT_EQ(content("TEMP/B.TXT"), "bravo bravo\n");
  EXPECT_TRUE(content("TEMP/C.TXT") == std::string(50000, 'c')) << "TEMP/C.TXT";
  EXPECT_EQ(statuses(), "x..");
}

TEST_F(MarkedFilesTest, TheOverwriteQuestionNamesTheFileItWouldReplace) {
  dosDirectory("x..");
  dir("TEMP");
  file("TEMP/A.TXT", "old");
  harnessText("TEMP");
  harnessKey(keyEnter);
  // The callback sits in the queue between Enter and 'y', so it runs while the question is open.
  // Queued after the 'y', it would come too late to see the window.
  harnessRun([] {
    EXPECT_EQ(text(6, 9, 30), " File Exist!  Overwrite? (y/n)");
    EXPECT_EQ(text(7, 2, 76), padded("C:\\TEMP\\A.TXT").substr(0, 76));
    EXPECT_EQ(harnessChar(8, 1), 0xC8) << "the window's bottom frame";
  });
  harnessKey('y');
  copyMarked(false);
  EXPECT_EQ(content("TEMP/A.TXT"), "alpha\n");
}

// Another program puts a link under the destination's name while the overwrite question is
// shown: the answer replaces the file the question was about or nothing.
TEST_F(MarkedFilesTest, ALinkSwappedInDuringTheOverwriteQuestionIsNeverFollowed) {
  const std::string outside = root + "-outside.txt";
  struct Case {
    const char* what;
    const char* askedLinkTo;  // TEMP/A.TXT was a link to this when asked (nullptr: a file)
    std::string swappedTo;
  };
  const Case cases[] = {
      {"file -> link out of every drive", nullptr, outside},
      {"link -> link out of every drive", "OTHER.TXT", outside},
      {"link -> link to another file", "OTHER.TXT", "THIRD.TXT"},
  };
  for (const Case& c : cases) {
    // Each case starts from fresh directories. remove_all deletes a link itself and not what it
    // points to, so the outside file survives the clearing.
    std::filesystem::remove_all(host("TEMP"));
    std::filesystem::remove_all(host("DOS"));
    dosDirectory("x..");
    dir("TEMP");
    file("TEMP/OTHER.TXT", "other");
    file("TEMP/THIRD.TXT", "third");
    { std::ofstream(outside) << "secret"; }
    if (c.askedLinkTo) ASSERT_EQ(::symlink(c.askedLinkTo, host("TEMP/A.TXT").c_str()), 0);
    else file("TEMP/A.TXT", "old");
    // Called for its effect, with the result dropped, so that the check at the end of the pass
    // speaks of this case's change alone.
    dosListedFileChanged();
    harnessText("TEMP");
    harnessKey(keyEnter);
    // Captures the loop's case by reference, which holds because copyMarked runs the callback
    // within the same pass. A failed ASSERT in here leaves only the callback, not the test.
    harnessRun([&] {
      ASSERT_EQ(::unlink(host("TEMP/A.TXT").c_str()), 0);
      ASSERT_EQ(::symlink(c.swappedTo.c_str(), host("TEMP/A.TXT").c_str()), 0);
    });
    harnessKey('y');
    harnessKey(keyEnter);  // the write error window waits for a key
    copyMarked(false);
    std::ifstream in(outside);
    std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(got, "secret") << c.what;
    EXPECT_EQ(content("TEMP/OTHER.TXT"), "other") << c.what;
    EXPECT_EQ(content("TEMP/THIRD.TXT"), "third") << c.what;
    EXPECT_EQ(statuses(), "x..") << c.what << ": not copied, still marked";
    EXPECT_TRUE(dosListedFileChanged()) << c.what << ": the list is read again";
    EXPECT_EQ(harnessPendingInput(), 0u) << c.what;
  }
  ::unlink(outside.c_str());
}

TEST_F(MarkedFilesTest, EscBetweenFilesEndsWithTheRestStillMarked) {
  dosDirectory("xxx");
  dir("TEMP");
  file("TEMP/A.TXT", "old");
  harnessText("TEMP");
  harnessKey(keyEnter);
  // The 'y' lets A.TXT be overwritten and copied to its end; Esc is acted on before B.TXT is
  // begun, so no file is left half done.
  harnessTypeAhead({'y', keyEsc});  // Esc typed while the first file is copied
  copyMarked(false);
  EXPECT_EQ(content("TEMP/A.TXT"), "alpha\n");
  EXPECT_FALSE(exists("TEMP/B.TXT"));
  EXPECT_FALSE(exists("TEMP/C.TXT"));
  EXPECT_EQ(statuses(), ".xx");
}

TEST_F(MarkedFilesTest, MoveDeletesTheSourcesAndAsksForARescan) {
  dosDirectory("xxx");
  dir("TEMP");
  copyTo("TEMP", true);
  EXPECT_EQ(content("TEMP/A.TXT"), "alpha\n");
  EXPECT_EQ(content("TEMP/B.TXT"), "bravo bravo\n");
  EXPECT_TRUE(content("TEMP/C.TXT") == std::string(50000, 'c')) << "TEMP/C.TXT";
  EXPECT_FALSE(exists("DOS/A.TXT"));
  EXPECT_FALSE(exists("DOS/B.TXT"));
  EXPECT_FALSE(exists("DOS/C.TXT"));
  EXPECT_EQ(rescanRequested, 1);
}

TEST_F(MarkedFilesTest, AFullDiskLeavesNoPartialFileAndTheSourceInPlace) {
  dosDirectory("..x");
  dir("TEMP");
  harnessFailWritesAfter(30000, true);
  copyTo("TEMP", true);
  EXPECT_FALSE(exists("TEMP/C.TXT"));
  EXPECT_TRUE(content("DOS/C.TXT") == std::string(50000, 'c')) << "DOS/C.TXT";
  EXPECT_EQ(diskFull, 1);
  EXPECT_EQ(statuses(), "..x");
  // No source was deleted, so the page still matches the directory and need not be read again.
  EXPECT_EQ(rescanRequested, 0);
}

TEST_F(MarkedFilesTest, AFailingWriteEndsTheMoveWithNoPartialFileAndTheSourceInPlace) {
  dosDirectory("x.x");
  dir("TEMP");
  // A.TXT has 6 bytes, so a limit of 3 already fails the first file of the move.
  harnessFailWritesAfter(3, false);
  harnessText("TEMP");
  harnessKey(keyEnter);
  EXPECT_TRUE(stopsForInput([] { copyMarked(true); }));
  EXPECT_EQ(text(2, 3, 29), "WRITE ERROR!  Disk in drive? ");
  windowStackReset();
  // Again, to the end of the operation.
  entries = 0;
  entry(0, ".", statusDirectory);
  entry(1, "..", statusDirectory);
  entry(2, "A.TXT", statusMarked);
  entry(3, "B.TXT");
  entry(4, "C.TXT", statusMarked);
  cursorOn(0);
  harnessFailWritesAfter(3, false);
  harnessText("TEMP");
  harnessKey(keyEnter);
  harnessKey(keySpace);
  copyMarked(true);
  EXPECT_FALSE(exists("TEMP/A.TXT"));
  // The error on A.TXT ends the whole move, so C.TXT is never started and keeps its mark.
  EXPECT_FALSE(exists("TEMP/C.TXT"));
  EXPECT_EQ(content("DOS/A.TXT"), "alpha\n");
  EXPECT_TRUE(content("DOS/C.TXT") == std::string(50000, 'c')) << "DOS/C.TXT";
  EXPECT_EQ(statuses(), "x.x");
}

// A copy or move that fails midway, onto a file that is there or a new name: the old file keeps
// its contents, a new name is left absent, nothing is left beside them, and the source stays.
TEST_F(MarkedFilesTest, AFailedCopyLeavesTheOldFileWholeAndNothingBeside) {
  struct Fault {
    long after;
    bool diskFull;
  };
  const Fault faults[] = {{0, true}, {30000, true}, {0, false}, {30000, false}};
  dosDirectory("..x");
  int round = 0;
  for (const bool existing : {true, false}) {
    for (const bool move : {false, true}) {
      for (const Fault& fault : faults) {
        SCOPED_TRACE(std::string(existing ? "over a file" : "new name") + (move ? ", move" : ", copy") +
                     ", after " + std::to_string(fault.after) + (fault.diskFull ? " full" : " I/O error"));
        // Sixteen rounds, 2 x 2 x 4, each with its own directory T1 to T16, so a leftover from one
        // round can't be mistaken for another's.
        const std::string target = "T" + std::to_string(++round);
        dir(target);
        if (existing) file(target + "/C.TXT", "old contents");
        harnessFailWritesAfter(fault.after, fault.diskFull);
        harnessText(target.c_str());
        harnessKey(keyEnter);
        // Has to be queued before the Space below, since the overwrite question comes before any
        // write can fail.
        if (existing) harnessKey('y');
        // An I/O error at the first byte opens the write error window; a short write later is seen
        // as a full disk.
        if (!fault.diskFull && fault.after == 0) harnessKey(keySpace);
        copyMarked(move);
        windowStackReset();
        harnessFailWritesAfter(-1);
        std::set<std::string> left;
        // Lists whatever is there instead of asking for known names, so a forgotten temporary file
        // shows up under any name.
        for (const auto& e : std::filesystem::directory_iterator(host(target))) left.insert(e.path().filename());
        if (existing) {
          EXPECT_EQ(content(target + "/C.TXT"), "old contents");
          EXPECT_EQ(left, std::set<std::string>{"C.TXT"});
        } else {
          // The streamed part is evaluated only when the check fails, and then the set has a first
          // element to name.
          EXPECT_TRUE(left.empty()) << *left.begin();
        }
        EXPECT_TRUE(content("DOS/C.TXT") == std::string(50000, 'c')) << "DOS/C.TXT";
        EXPECT_EQ(statuses(), "..x");
        EXPECT_EQ(harnessPendingInput(), 0u);
      }
    }
  }
}

TEST_F(MarkedFilesTest, ASourceThatIsGoneOffersTheNextFile) {
  dosDirectory("xxx");
  dir("TEMP");
  ::unlink(host("DOS/A.TXT").c_str());
  harnessText("TEMP");
  harnessKey(keyEnter);
  EXPECT_TRUE(stopsForInput([] { copyMarked(false); }));
  EXPECT_EQ(text(2, 3, 37), "Can't find file! [N]ext file   [Q]uit");
  windowStackReset();
  cursorOn(0);
  harnessText("TEMP");
  harnessKey(keyEnter);
  // The first run copied nothing, as it stopped at A.TXT. Here 'n' passes over A.TXT and goes on
  // with B.TXT.
  harnessKey('n');
  copyMarked(false);
  EXPECT_EQ(content("TEMP/B.TXT"), "bravo bravo\n");
  EXPECT_TRUE(content("TEMP/C.TXT") == std::string(50000, 'c')) << "TEMP/C.TXT";
}

TEST_F(MarkedFilesTest, AFileOverFourGibibytesIsCopiedWhole) {
  // The copy is written out whole: leave a small disk alone.
  struct statvfs fs;
  // Multiplies in 64 bits, since the byte count can pass 32. With blocks of 4096 bytes the test
  // needs 3145728 of them free.
  if (::statvfs(root.c_str(), &fs) != 0 || uint64_t(fs.f_bavail) * fs.f_frsize < (uint64_t{12} << 30))
    GTEST_SKIP() << "needs 12 GiB of free disk space";
  dosDirectory("...");
  dir("TEMP");
  // Sparse: a head, a hole past 4 GiB, a tail.
  const off_t size = (off_t{1} << 32) + 100000;
  {
    int fd = ::open(host("DOS/HUGE.DAT").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, "head", 4, 0), 4);
    ASSERT_EQ(::pwrite(fd, "tail", 4, size - 4), 4);
    ::close(fd);
  }
  entry(5, "HUGE.DAT", statusMarked);
  copyTo("TEMP");
  struct stat st;
  ASSERT_EQ(::stat(host("TEMP/HUGE.DAT").c_str(), &st), 0);
  // The size is 4295067296. A length cut to 32 bits would be 100000, and the copy would end there,
  // far short of the tail.
  EXPECT_EQ(st.st_size, size);
  char tail[4] = {};
  int fd = ::open(host("TEMP/HUGE.DAT").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(::pread(fd, tail, 4, size - 4), 4);
  EXPECT_EQ(std::string(tail, 4), "tail");
  EXPECT_EQ(::pread(fd, tail, 4, 0), 4);
  EXPECT_EQ(std::string(tail, 4), "head");
  ::close(fd);
  ::unlink(host("TEMP/HUGE.DAT").c_str());
  ::unlink(host("DOS/HUGE.DAT").c_str());
  EXPECT_EQ(status(5), statusPlain);
}

TEST_F(MarkedFilesTest, DeleteMarkedLeavesAReadOnlyFile) {
  dosDirectory("xxx");
  // On the host, deleting a file depends on the rights of its directory, not on the file's own
  // mode. So B.TXT stays only because the command itself respects the missing write permission.
  ASSERT_EQ(::chmod(host("DOS/B.TXT").c_str(), 0444), 0);
  // A single answer covers all the marked files; there is no question for each one.
  harnessKey('y');
  deleteMarked();
  EXPECT_FALSE(exists("DOS/A.TXT"));
  EXPECT_TRUE(exists("DOS/B.TXT"));
  EXPECT_FALSE(exists("DOS/C.TXT"));
  EXPECT_EQ(rescanRequested, 1);
  EXPECT_EQ(harnessBeeps(), 2);
}

TEST_F(MarkedFilesTest, DeleteMarkedAnsweredNoDeletesNothing) {
  dosDirectory("xxx");
  harnessKey('n');
  deleteMarked();
  EXPECT_TRUE(exists("DOS/A.TXT"));
  EXPECT_TRUE(exists("DOS/C.TXT"));
  EXPECT_EQ(statuses(), "xxx");
  EXPECT_EQ(rescanRequested, 0);
}

TEST_F(MarkedFilesTest, FileMenuChoices) {
  // The bar starts on Copy: Down and Enter give 'M', Up wraps round to the entry that returns 0,
  // and a second Up reaches 'D'. Esc returns 0 as well.
  const std::pair<std::vector<uint16_t>, uint8_t> cases[] = {
      {{'c'}, 'C'}, {{'M'}, 'M'}, {{'d'}, 'D'}, {{keyEsc}, 0},
      {{keyDown, keyEnter}, 'M'}, {{keyUp, keyEnter}, 0}, {{keyUp, keyUp, keyEnter}, 'D'}};
  for (const auto& [keys, want] : cases) {
    for (uint16_t k : keys) harnessKey(k);
    EXPECT_EQ(fileMenu(), want);
    EXPECT_EQ(topItem, 3);
  }
  harnessKey(keyRight);
  EXPECT_EQ(fileMenu(), 0);
  // Leaving by Right returns 0 just as Esc does; the caller can tell them apart only by topItem,
  // which went from 3 to 4.
  EXPECT_EQ(topItem, 4);
}

}  // namespace
