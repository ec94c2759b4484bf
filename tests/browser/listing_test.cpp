// Reading, sorting and drawing the directory on real temporary directories.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "listing_fixture.h"

namespace {

// Checks the listing by what ends up on the emulated screen. A test puts files on the temporary
// drive, chooses sort or pattern, calls rebuild to read, sort and draw the first page, sends keys,
// and reads names, status characters and colours back from video memory. Files and settings must
// be in place before rebuild, as the keys page through the entries it read. Some sort tests skip
// the disk: storeEntries fills the shared listArea, sortGroup orders it and entryAt reads it back.
// A full page is 114 entries, six columns of 19 rows.
bool hintShown() { return ListingTest::text(4, 1, 11) == "[~Page Dn~]"; }

// Entries stored straight into the list, for the sort alone.
void storeEntries(std::initializer_list<const char*> names) {
  int i = 0;
  for (const char* n : names) {
    std::memset(listArea.entries[i].name, ' ', 12);
    size_t length = std::strlen(n);
    std::memcpy(listArea.entries[i].name, n, length);
    // A name of 12 characters, such as ABCDEFGH.TXT, fills the field and has no terminator; a
    // shorter one ends at this zero byte.
    if (length < 12) listArea.entries[i].name[length] = 0;
    ++i;
  }
}
std::string entryAt(int i) {
  const uint8_t* n = listArea.entries[i].name;
  std::string s;
  for (int k = 0; k < 12 && n[k] != 0; ++k) s += static_cast<char>(n[k]);
  return s;
}

// count empty files named as files(count) names them: empty, so that making and removing tens of
// thousands stays quick (no data blocks).
void emptyFiles(const std::string& root, int count) {
  for (int i = 0; i < count; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "F%04d.TXT", i);
    const int fd = ::open((root + "/" + name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // A failed assertion returns from this helper only; the calling test goes on.
    ASSERT_GE(fd, 0) << name;
    ::close(fd);
  }
}

// The names files(count) makes, in the listing's order (their byte order).
std::vector<std::string> sortedFileNames(int count) {
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "F%04d.TXT", i);
    names.push_back(name);
  }
  // Number order is not byte order once a fifth digit appears: F10000.TXT sorts after F1000.TXT,
  // because '.' is below '0', and before F1001.TXT.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

// An entry count and what the screen must show for it, on the first page and after PgDn or PgUp
// from there.
struct PagingCase {
  int files;
  bool hint;        // "[~Page Dn~]" on the first page
  bool pageFull;
  const char* afterPgDn;  // "same" (nothing happens), "first" (the first page again), "second"
  const char* afterPgUp;  // the first entry shown after PgUp on the first page; "" for no change
};

class PagingTest : public ListingTest, public ::testing::WithParamInterface<PagingCase> {};

TEST_P(PagingTest, FirstPageHintAndPgDn) {
  const PagingCase& c = GetParam();
  files(c.files);
  rebuild();
  EXPECT_EQ(listState.totalCount, c.files);
  EXPECT_EQ(hintShown(), c.hint);
  EXPECT_EQ(listState.pageFull, c.pageFull ? 1 : 0);
  EXPECT_EQ(entryName(0), "F0000.TXT");
  int shown = c.files < 114 ? c.files : 114;
  EXPECT_EQ(entryName(shown - 1), name(listState.lastCellRow, listState.lastCellCol));

  moveTo(cellRow(5), cellCol(5));  // the cursor away from the first cell
  takeCursorCell();
  paintCursorBar();
  const std::string before(reinterpret_cast<const char*>(&screenCell(5, 0)), sizeof(Cell) * 80 * 19);
  EXPECT_EQ(press(keyPgDn), 0);  // PgDn returns no command
  const std::string after(reinterpret_cast<const char*>(&screenCell(5, 0)), sizeof(Cell) * 80 * 19);
  std::string expect = c.afterPgDn;
  if (expect == "same") {
    EXPECT_EQ(before, after);
    EXPECT_EQ(listState.firstPageAgain, 0);
    cursorAt(cellRow(5), cellCol(5));
  } else if (expect == "first") {
    EXPECT_EQ(listState.firstPageAgain, 1);
    EXPECT_EQ(entryName(0), "F0000.TXT");
    EXPECT_EQ(entryName(shown - 1), name(listState.lastCellRow, listState.lastCellCol));
    EXPECT_EQ(hintShown(), c.hint);
    cursorAt(5, 1);
  } else {
    EXPECT_EQ(listState.firstPageAgain, 0);
    EXPECT_EQ(entryName(0), "F0114.TXT");
    EXPECT_EQ(harnessChar(6, 1), ' ');
    EXPECT_TRUE(hintShown());
    cursorAt(5, 1);
    EXPECT_EQ(press(keyPgDn), 0);
    EXPECT_EQ(entryName(0), "F0000.TXT");
    EXPECT_EQ(entryName(113), "F0113.TXT");
    EXPECT_EQ(listState.firstPageAgain, 1);
  }

  // PgUp on the first page: the last page, under the same rule as PgDn.
  rebuild();
  moveTo(cellRow(5), cellCol(5));
  takeCursorCell();
  paintCursorBar();
  const std::string first(reinterpret_cast<const char*>(&screenCell(5, 0)), sizeof(Cell) * 80 * 19);
  EXPECT_EQ(press(keyPgUp), 0);
  const std::string upped(reinterpret_cast<const char*>(&screenCell(5, 0)), sizeof(Cell) * 80 * 19);
  if (std::string(c.afterPgUp).empty()) {
    EXPECT_EQ(first, upped);
  } else {
    EXPECT_EQ(entryName(0), c.afterPgUp);
    EXPECT_EQ(listState.firstPageAgain, std::string(c.afterPgUp) == "F0000.TXT" ? 1 : 0);
    EXPECT_EQ(hintShown(), c.hint);
    cursorAt(5, 1);
  }
}

// The counts step over each change of behaviour: PgDn redraws from 112 entries on, the hint
// appears from 113, the page counts as full from 114, and 115 needs a second page.
INSTANTIATE_TEST_SUITE_P(Counts, PagingTest,
                         ::testing::Values(PagingCase{111, false, false, "same", ""},
                                           PagingCase{112, false, false, "first", "F0000.TXT"},
                                           PagingCase{113, true, false, "first", "F0000.TXT"},
                                           PagingCase{114, true, true, "first", "F0000.TXT"},
                                           PagingCase{115, true, true, "second", "F0114.TXT"}),
                         [](const ::testing::TestParamInfo<PagingCase>& i) {
                           // GoogleTest takes only letters, digits and underscores in these names;
                           // 111 files give "111Entries".
                           return std::to_string(i.param.files) + "Entries";
                         });

TEST_F(ListingTest, EveryPgDnShowsTheNextPage) {
  files(300);  // three pages: 114, 114, 72
  rebuild();
  // The third press wraps to the first page, and the fourth shows that paging goes on normally
  // after the wrap.
  const char* firsts[] = {"F0114.TXT", "F0228.TXT", "F0000.TXT", "F0114.TXT"};
  for (const char* first : firsts) {
    EXPECT_EQ(press(keyPgDn), 0);
    EXPECT_EQ(entryName(0), first);
  }
}

TEST_F(ListingTest, EveryPgUpShowsThePreviousPageAndDropsTheMarks) {
  files(300);  // three pages: 114, 114, 72
  rebuild();
  keys({keySpace});  // a mark on the first page
  const char* firsts[] = {"F0228.TXT", "F0114.TXT", "F0000.TXT", "F0228.TXT"};
  for (const char* first : firsts) {
    EXPECT_EQ(press(keyPgUp), 0);
    EXPECT_EQ(entryName(0), first);
    // The third round is the telling one: it shows F0000.TXT again, the entry that was marked, and
    // its mark must be gone.
    EXPECT_EQ(status(5, 1), statusPlain) << first;
  }
  // The fourth PgUp wrapped to the last page, which starts at entry 228 and holds 72 entries, so
  // it ends with F0299.TXT.
  EXPECT_EQ(name(listState.lastCellRow, listState.lastCellCol), "F0299.TXT");
  EXPECT_EQ(press(keyPgDn), 0);  // PgDn from the last page wraps as ever
  EXPECT_EQ(entryName(0), "F0000.TXT");
}

TEST_F(ListingTest, TwentyThousandEntriesArePagedBothWays) {
  emptyFiles(root, 20000);
  rebuild();
  EXPECT_EQ(listState.totalCount, 20000);
  EXPECT_EQ(listState.tooManyEntries, 0);
  const std::vector<std::string> sorted = sortedFileNames(20000);
  // 176 pages: 175 of 114 entries and one of 50. Down page by page, then up again.
  const int pages = (20000 + 113) / 114;
  for (int page = 1; page < pages; ++page) {
    press(keyPgDn);
    ASSERT_EQ(entryName(0), sorted[page * 114]) << "page " << page;
  }
  EXPECT_EQ(name(listState.lastCellRow, listState.lastCellCol), sorted.back());
  // The screen is on page 175, counted from 0, so the first PgUp must show page 174.
  for (int page = pages - 2; page >= 0; --page) {
    press(keyPgUp);
    ASSERT_EQ(entryName(0), sorted[page * 114]) << "page " << page;
  }
  // One more PgUp from page 0 wraps to the last page, whose first entry is number 175 * 114 =
  // 19950.
  press(keyPgUp);
  EXPECT_EQ(entryName(0), sorted[(pages - 1) * 114]);
}

TEST_F(ListingTest, RootLabelOnlyAfterPgDnWrappedInASubdirectory) {
  dir("SUB");
  files(120, "SUB");
  harnessSelectStart('C', "\\SUB");
  rebuild();
  EXPECT_EQ(entryName(0), ".");
  EXPECT_EQ(entryName(1), "..");
  EXPECT_EQ(text(5, 1, 11), ".          ");
  EXPECT_EQ(press(keyPgDn), 0);  // second page
  // "." and ".." take two of the 114 cells on the first page, so 112 files fit there and the
  // second page starts with F0112.TXT.
  EXPECT_EQ(entryName(0), "F0112.TXT");
  EXPECT_EQ(press(keyPgDn), 0);  // back to the first page: the label
  EXPECT_EQ(text(5, 1, 11), ".  ROOT    ");
  EXPECT_EQ(harnessAttr(5, 1), settings.colorHighlight);
  // The label is drawn in the cell of the "." entry, yet the name taken from that cell must still
  // be "." alone.
  nameUnderCursor();
  EXPECT_STREQ(currentFileName, ".");
  EXPECT_EQ(press(keyPgDn), 0);  // a later page clears it again
  EXPECT_EQ(listState.firstPageAgain, 0);
}

// The root has no "." entry to carry the label, so after the wrap the first cell must hold the
// plain file name.
TEST_F(ListingTest, NoRootLabelAtTheRoot) {
  files(120);
  rebuild();
  press(keyPgDn);
  press(keyPgDn);
  EXPECT_EQ(listState.firstPageAgain, 1);
  EXPECT_EQ(entryName(0), "F0000.TXT");
}

TEST_F(ListingTest, DirectoriesFirstDotEntriesLeadingAndShortNamesFirst) {
  dir("SUB");
  dir("SUB/ZED");
  dir("SUB/ALPHA");
  file("SUB/README.DOC");
  file("SUB/README");
  file("SUB/AB.C");
  file("SUB/ABC");
  harnessSelectStart('C', "\\SUB");
  for (uint8_t mode : {0, 1, 2}) {
    settings.sortMode = mode;
    rebuild();
    EXPECT_EQ(entryName(0), ".") << int(mode);
    EXPECT_EQ(entryName(1), "..") << int(mode);
    // Cells 2 and 3 are the two directories and cell 4 is the first file. Only the kind of entry
    // is checked here, because with sorting off their order is the order as read.
    EXPECT_EQ(status(cellRow(2), cellCol(2)), statusDirectory);
    EXPECT_TRUE(cellAll(cellRow(2), cellCol(2), settings.colorHighlight));
    EXPECT_EQ(status(cellRow(4), cellCol(4)), statusPlain);
  }
  settings.sortMode = 0;
  rebuild();
  // AB.C comes before ABC because '.' is below 'C', and README before README.DOC because the
  // shorter name ends first.
  const char* expect[] = {".", "..", "ALPHA", "ZED", "AB.C", "ABC", "README", "README.DOC"};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(entryName(i), expect[i]) << i;
}

TEST_F(ListingTest, ExtensionSortPutsNamesWithoutExtensionFirstAndKeepsTiesInOrder) {
  file("C.BAT");
  file("B.TXT");
  file("A.BAT");
  file("README");
  file("Z.A");
  settings.sortMode = 1;
  // Length 3 and offset 10 are the values that cycleSortMode stores when it turns extension sort
  // on.
  settings.sortKeyLength = 3;
  settings.sortKeyOffset = 10;
  rebuild();
  const char* expect[] = {"README", "Z.A", "A.BAT", "C.BAT", "B.TXT"};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(entryName(i), expect[i]) << i;
}

TEST_F(ListingTest, SortKeyLengthEightKeepsTheDirectoryOrderTwelveSorts) {
  storeEntries({"ABCDEFGH.TXT", "ABCDEFGH.DOC", "AAA"});
  settings.sortMode = 0;
  // Eight bytes cover ABCDEFGH but not the extension, so the two names tie and TXT stays before
  // DOC as stored. With 12 bytes the extension counts and DOC moves ahead.
  settings.sortKeyLength = 8;
  settings.sortKeyOffset = 0;
  sortGroup(0, 3);
  EXPECT_EQ(entryAt(0), "AAA");
  EXPECT_EQ(entryAt(1), "ABCDEFGH.TXT");
  EXPECT_EQ(entryAt(2), "ABCDEFGH.DOC");
  settings.sortKeyLength = 12;
  sortGroup(0, 3);
  EXPECT_EQ(entryAt(1), "ABCDEFGH.DOC");
  EXPECT_EQ(entryAt(2), "ABCDEFGH.TXT");
}

TEST_F(ListingTest, SortingOffKeepsTheOrderAsRead) {
  storeEntries({"ZZ", "AA", "MM"});
  settings.sortMode = 2;
  sortGroup(0, 3);
  EXPECT_EQ(entryAt(0), "ZZ");
  EXPECT_EQ(entryAt(1), "AA");
  EXPECT_EQ(entryAt(2), "MM");
}

TEST_F(ListingTest, StoredSortValuesNeverReadOutsideTheEntries) {
  // Unchecked values from a settings file: whatever they hold, the sort stays inside the
  // 12-byte entries (the sanitizers watch) and keeps the values as stored.
  const uint16_t lengths[] = {0, 5, 12, 13, 4000, 65535};
  const uint16_t offsets[] = {0, 11, 12, 200, 65535};
  for (uint8_t mode : {0, 1, 7, 255})
    for (uint16_t length : lengths)
      for (uint16_t offset : offsets) {
        // Stored afresh for each combination, so that every sort starts from the same unsorted
        // names.
        storeEntries({"ZULU.TXT", "ALPHA.TXT", "MIKE", "ABCDEFGH.XYZ"});
        settings.sortMode = mode;
        settings.sortKeyLength = length;
        settings.sortKeyOffset = offset;
        sortGroup(0, 4);
        EXPECT_EQ(settings.sortKeyLength, length);
        // After an extension sort nothing is asserted about the offset; the length must be
        // unchanged in every mode.
        if (mode != 1) {
          EXPECT_EQ(settings.sortKeyOffset, offset);
        }
      }
  // An oversized length must still give a useful sort: at offset 0 the names come out in
  // alphabetical order.
  storeEntries({"ZULU.TXT", "ALPHA.TXT"});
  settings.sortMode = 0;
  settings.sortKeyLength = 65535;
  settings.sortKeyOffset = 0;
  sortGroup(0, 2);
  EXPECT_EQ(entryAt(0), "ALPHA.TXT");
}

// The cycle runs from alphabetical (0) to extension (1) to off (2) and back to 0. The key length
// and offset are checked for the two sorting modes only.
TEST_F(ListingTest, SortModeCycleSetsKeysAndShowsItsBox) {
  settings.sortMode = 0;
  const char* texts[] = {"Extension sort on", "Sorting off ", "Alpha sort on"};
  const uint8_t modes[] = {1, 2, 0};
  for (int i = 0; i < 3; ++i) {
    cycleSortMode();
    EXPECT_EQ(settings.sortMode, modes[i]);
    EXPECT_EQ(text(2, 31, static_cast<int>(std::strlen(texts[i]))), texts[i]);
    // 0xC9 and 0xBC are the upper left and lower right corners of a double frame in code page 437,
    // so the box spans rows 1 to 3 and columns 29 to 51.
    EXPECT_EQ(harnessChar(1, 29), 0xC9);
    EXPECT_EQ(harnessChar(3, 51), 0xBC);
    if (modes[i] == 1) {
      EXPECT_EQ(settings.sortKeyLength, 3);
      EXPECT_EQ(settings.sortKeyOffset, 10);
    }
    if (modes[i] == 0) {
      EXPECT_EQ(settings.sortKeyLength, 12);
      EXPECT_EQ(settings.sortKeyOffset, 0);
    }
  }
  settings.sortMode = 9;  // an unchecked stored value
  cycleSortMode();
  EXPECT_EQ(settings.sortMode, 0);
  settings.sortMode = 9;
  setupSortLabel();
  EXPECT_EQ(settings.sortMode, 0);
}

TEST_F(ListingTest, CtrlXSortsAgainOnTheRescan) {
  file("B.AAA");
  file("A.ZZZ");
  rebuild();
  EXPECT_EQ(entryName(0), "A.ZZZ");
  // The key changes the mode and asks for a rescan; the test does the rebuild itself, and the new
  // order is checked after that.
  EXPECT_EQ(press(0x1818), 0);  // Ctrl-X: extension sort
  EXPECT_EQ(rescanRequested, 1);
  rebuild();
  EXPECT_EQ(entryName(0), "B.AAA");
  EXPECT_EQ(harnessChar(2, 31), 0xCD);  // the box is gone once the page is drawn
}

TEST_F(ListingTest, HiddenAndSystemEntriesAreNeverListed) {
  file("PLAIN.TXT");
  file(".hidden");
  dir(".hdir");
  dir("SHOWN");
  // A pipe is neither a regular file nor a directory, and the link below points to nothing; both
  // must be left out just like the dot names, leaving two of the six entries.
  ASSERT_EQ(::mkfifo(host("pipe").c_str(), 0644), 0);
  ASSERT_EQ(::symlink("nowhere", host("dangling").c_str()), 0);
  rebuild();
  EXPECT_EQ(listState.totalCount, 2);
  EXPECT_EQ(entryName(0), "SHOWN");
  EXPECT_EQ(entryName(1), "PLAIN.TXT");
  EXPECT_EQ(harnessChar(cellRow(2), cellCol(2)), ' ');
}

TEST_F(ListingTest, FileSpecFiltersDirectoriesTooAndIsReadOnlyToItsLastByte) {
  dir("DOCS");
  dir("DOCS.TXT");
  file("A.TXT");
  file("B.DOC");
  std::memset(settings.fileSpec, 0, sizeof settings.fileSpec);
  // The five characters are followed by the zero fill, which ends the pattern. The directory DOCS
  // does not match and drops out, while DOCS.TXT stays and leads the files.
  std::memcpy(settings.fileSpec, "*.TXT", 5);
  rebuild();
  EXPECT_EQ(listState.totalCount, 2);
  EXPECT_EQ(entryName(0), "DOCS.TXT");
  EXPECT_EQ(entryName(1), "A.TXT");
  // A file spec with no terminator in its 68 bytes.
  std::memset(settings.fileSpec, '*', sizeof settings.fileSpec);
  rebuild();
  // Either outcome is accepted, a failed read or a listing with entries; what matters is that the
  // read copes with 68 bytes that contain no zero.
  EXPECT_EQ(listState.readFailed + listState.totalCount > 0, true);
}

TEST_F(ListingTest, TodayMarkFromAFileWrittenToday) {
  // The host stamps NEW.TXT with its real time, so the emulated clock is set to the host's own
  // date, at noon.
  time_t now = std::time(nullptr);
  struct tm local;
  localtime_r(&now, &local);
  harnessSetClock(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, 12, 0, 0);
  takeDateTimeSnapshot();
  file("OLD.TXT");
  {
    // Written directly, because file() would give it the 2020 date that keeps OLD.TXT from being a
    // today file.
    std::ofstream out(host("NEW.TXT"));
    out << "written today";
  }
  dir("TODAYDIR");
  rebuild();
  EXPECT_EQ(entryName(0), "TODAYDIR");
  // The directory was made today as well, but the directory status takes precedence over the today
  // mark.
  EXPECT_EQ(status(cellRow(0), cellCol(0)), statusDirectory);
  EXPECT_EQ(entryName(1), "NEW.TXT");
  EXPECT_EQ(status(cellRow(1), cellCol(1)), statusToday);
  EXPECT_TRUE(cellAll(cellRow(1), cellCol(1), settings.colorToday));
  EXPECT_EQ(status(cellRow(2), cellCol(2)), statusPlain);
  EXPECT_TRUE(cellAll(cellRow(2), cellCol(2), settings.colorNormal));
}

TEST_F(ListingTest, TodayMarkFollowsTheClockPastMidnight) {
  // The program was started yesterday; the clock has since passed midnight.
  harnessSetClock(2026, 3, 14, 23, 50, 0);
  takeDateTimeSnapshot();
  // No new snapshot is taken after this, so the snapshot still says the 14th. If the mark followed
  // it, OLD.TXT would be marked instead of NEW.TXT.
  harnessSetClock(2026, 3, 15, 0, 10, 0);
  file("NEW.TXT");
  file("OLD.TXT");
  harnessSetFileTime(host("NEW.TXT"), 2026, 3, 15, 0, 5, 0);
  harnessSetFileTime(host("OLD.TXT"), 2026, 3, 14, 22, 0, 0);
  rebuild();
  ASSERT_EQ(entryName(0), "NEW.TXT");
  EXPECT_EQ(status(cellRow(0), cellCol(0)), statusToday);
  EXPECT_EQ(entryName(1), "OLD.TXT");
  EXPECT_EQ(status(cellRow(1), cellCol(1)), statusPlain);
}

TEST_F(ListingTest, AReadThatFailsBeepsSelectsTheStartDriveAndSaysSo) {
  // A drive whose root went: nothing on it can be read.
  const std::string other = harnessMapTempDrive('D');
  harnessSelectStart('D', "\\");
  // The drive is empty, so a plain rmdir can remove its root; the DOS layer still has D: selected.
  ASSERT_EQ(::rmdir(other.c_str()), 0);
  int beeps = harnessBeeps();
  readDirectory();
  EXPECT_EQ(listState.readFailed, 1);
  EXPECT_EQ(harnessBeeps(), beeps + 1);
  EXPECT_EQ(dosGetDrive(), startDrive);
}

TEST_F(ListingTest, MoreEntriesThanTheRoomShowTheFirst65000AndTellOnce) {
  emptyFiles(root, kMaxEntries + 1);
  const std::vector<std::string> sorted = sortedFileNames(kMaxEntries + 1);  // the last finds no room
  rebuild();
  EXPECT_EQ(listState.totalCount, kMaxEntries);
  EXPECT_EQ(listState.tooManyEntries, 1);
  // The list loop tells the user in a framed window, waiting for a key.
  try {
    // With no key scripted, the wait for one throws HarnessInputExhausted, which shows that the
    // message is open; a normal return would mean that it never appeared.
    listLoop();
    FAIL() << "the list loop returned";
  } catch (const HarnessInputExhausted&) {
  }
  EXPECT_EQ(harnessChar(10, 10), 0xC9);
  EXPECT_NE(harnessRowText(11).find("This directory holds more than 65,000 entries."), std::string::npos);
  EXPECT_NE(harnessRowText(13).find("Only the first 65,000 entries are shown."), std::string::npos);
  // The exception left the message window open, so the window stack is emptied before the screen
  // is built again.
  windowStackReset();
  rebuild();
  // Set by hand, because the rebuild reads the same directory again and does not raise the flag a
  // second time.
  listState.tooManyEntries = 1;
  harnessKey(keySpace);  // closes the message (not a mark)
  harnessKey(keyEsc);
  EXPECT_EQ(listLoop(), 0x1B);
  EXPECT_EQ(status(5, 1), statusPlain);
  EXPECT_EQ(windowDepth(), 0);
  // A rescan of the same directory does not tell again.
  rebuild();
  EXPECT_EQ(listState.tooManyEntries, 0);
  // PgUp reaches the last page at once: 570 full pages, then 20 entries.
  press(keyPgUp);
  // 570 * 114 = 64980, which leaves 20 of the 65,000 entries for the last page. By byte order the
  // name without room is F9999.TXT, so the page ends with F9998.TXT.
  EXPECT_EQ(entryName(0), sorted[570 * 114]);
  EXPECT_EQ(name(listState.lastCellRow, listState.lastCellCol), sorted[kMaxEntries - 1]);
  press(keyPgUp);
  EXPECT_EQ(entryName(0), sorted[569 * 114]);
  // From page 569 the first PgDn shows the last page, 570, and the second wraps to the start.
  press(keyPgDn);
  press(keyPgDn);
  EXPECT_EQ(entryName(0), sorted[0]);
}

TEST_F(ListingTest, MarkedEntryWalkFindsTheMarkedFilesInColumnOrder) {
  files(25);
  rebuild();
  keys({keySpace, keyDown, keyDown, keySpace});
  paintStatusColor(console.cursorRow, console.cursorCol);
  moveTo(cellRow(20), cellCol(20));
  takeCursorCell();
  keys({keySpace});  // F0020 at row 6, column 14
  moveTo(layout.listTop, layout.listLeft);
  takeCursorCell();
  std::string found;
  while (nextMarkedEntry()) {
    found += std::string(currentFileName) + " ";
    if (!stepToNextCell()) break;
  }
  EXPECT_EQ(found, "F0000.TXT F0002.TXT F0020.TXT ");
}

// The marks live in the list's model, not in the cells: a window over the list does not hide
// them from the walk, and the page drawn again from the model shows them as they were.
TEST_F(ListingTest, MarksAreKeptInTheListNotInTheCellsOnScreen) {
  files(25);
  rebuild();
  keys({keySpace, keyDown, keyDown, keySpace});
  moveTo(cellRow(20), cellCol(20));
  takeCursorCell();
  keys({keySpace});
  const std::string before = harnessRowText(cellRow(20)) + harnessRowText(cellRow(0));
  console.attr = 0x07;
  setWindow(layout.listTop, 0, layout.listBottom, 79);
  clearWindow();  // nothing of the page is left on the screen
  moveTo(layout.listTop, layout.listLeft);
  takeCursorCell();
  std::string found;
  while (nextMarkedEntry()) {
    found += std::string(currentFileName) + " ";
    if (!stepToNextCell()) break;
  }
  EXPECT_EQ(found, "F0000.TXT F0002.TXT F0020.TXT ");
  placeCursor(20);
  drawPageFromModel();
  EXPECT_EQ(status(cellRow(0), cellCol(0)), statusMarked);
  EXPECT_EQ(status(cellRow(1), cellCol(1)), statusPlain);
  EXPECT_EQ(status(cellRow(20), cellCol(20)), statusMarked);
  EXPECT_TRUE(cellAll(cellRow(20), cellCol(20), settings.colorCursor));
  EXPECT_EQ(harnessRowText(cellRow(20)) + harnessRowText(cellRow(0)), before);
}
