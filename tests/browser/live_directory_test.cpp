// A directory that another program changes between the drawing of the list and a command on it:
// the command acts on the file the cell showed, or not at all.
#include <sys/stat.h>

#include <cstdio>

#include "browser/drive_dir.h"
#include "browser/file_ops.h"
#include "browser/list_cursor.h"
#include "listing_fixture.h"

namespace {

class LiveDirectoryTest : public ListingTest {
 protected:
  bool exists(const std::string& rel) const {
    struct stat st;
    return ::lstat(host(rel).c_str(), &st) == 0;
  }
  void cursorOn(int n) { moveTo(cellRow(n), cellCol(n)); takeCursorCell(); }
  // Another program puts a new file in the place of `rel`.
  void replace(const std::string& rel) const {
    file(rel + ".new", "new");
    ASSERT_EQ(std::rename(host(rel + ".new").c_str(), host(rel).c_str()), 0);
  }
  void threeLongNames() {
    for (const char* h : {"verylongfilename_1.txt", "verylongfilename_2.txt", "verylongfilename_3.txt"})
      file(h);
    rebuild();
    ASSERT_EQ(entryName(0), "VERYLO~1.TXT");
  }
};

TEST_F(LiveDirectoryTest, AltDDeletesTheFileItsCellShowedWhenANameThatSortsFirstAppeared) {
  threeLongNames();
  file("verylongfilename0.txt");
  cursorOn(0);
  harnessKey('Y');
  deleteEntry();
  EXPECT_FALSE(exists("verylongfilename_1.txt"));
  EXPECT_TRUE(exists("verylongfilename0.txt"));
  EXPECT_EQ(status(cellRow(0), cellCol(0)), statusDeleted);
}

TEST_F(LiveDirectoryTest, AltDOnAFileReplacedSinceTheDrawingIsRefused) {
  threeLongNames();
  replace("verylongfilename_1.txt");
  cursorOn(0);
  harnessKey('Y');
  harnessKey(keySpace);  // after the reason
  deleteEntry();
  EXPECT_TRUE(exists("verylongfilename_1.txt"));
  EXPECT_NE(status(cellRow(0), cellCol(0)), statusDeleted);
  EXPECT_TRUE(dosListedFileChanged()) << "the list is to be read again";
}

TEST_F(LiveDirectoryTest, AltDOnAFileRemovedAndMadeAgainUnderTheSameNameIsRefused) {
  file("notes.txt", std::string(30, 'o'));
  rebuild();
  ASSERT_EQ(entryName(0), "NOTES.TXT");
  struct stat before, after;
  ASSERT_EQ(::stat(host("notes.txt").c_str(), &before), 0);
  // rm and a new file under the name between the drawing and the command: the host usually
  // gives it the inode just freed.
  ASSERT_EQ(::unlink(host("notes.txt").c_str()), 0);
  file("notes.txt", std::string(22, 'n'));
  ASSERT_EQ(::stat(host("notes.txt").c_str(), &after), 0);
  cursorOn(0);
  harnessKey('Y');
  harnessKey(keySpace);  // after the reason
  deleteEntry();
  EXPECT_TRUE(exists("notes.txt")) << (before.st_ino == after.st_ino ? "same inode" : "new inode");
  EXPECT_NE(status(cellRow(0), cellCol(0)), statusDeleted);
  EXPECT_TRUE(dosListedFileChanged()) << "the list is to be read again";
}

TEST_F(LiveDirectoryTest, DeleteAndRenameOfMarkedAndCursorFilesNeverReachAnotherFile) {
  threeLongNames();
  replace("verylongfilename_2.txt");
  file("verylongfilename0.txt");
  // Delete marked: ~1 and ~2 marked; ~2 was replaced and stays, ~1 goes.
  cursorOn(0);
  toggleMark();
  cursorOn(1);
  toggleMark();
  harnessKey('Y');
  deleteMarked();
  EXPECT_FALSE(exists("verylongfilename_1.txt"));
  EXPECT_TRUE(exists("verylongfilename_2.txt"));
  EXPECT_TRUE(exists("verylongfilename0.txt"));
  EXPECT_TRUE(dosListedFileChanged());
  // Rename of ~3 after a name that sorts first appeared: ~3 is renamed.
  cursorOn(2);
  harnessText("third.txt");
  harnessKey(0x0D);
  renameEntry();
  EXPECT_TRUE(exists("third.txt"));
  EXPECT_FALSE(exists("verylongfilename_3.txt"));
  EXPECT_TRUE(exists("verylongfilename0.txt"));
}

}  // namespace
