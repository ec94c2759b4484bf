#include "browser/listing.h"

#include <cstring>

#include "browser/drive_dir.h"
#include "browser/file_ops.h"
#include "browser/list_cursor.h"
#include "console/dialog_draw.h"
#include "console/input.h"
#include "console/main_frame.h"
#include "console/run_state.h"
#include "console/screen.h"
#include "console/windows.h"
#include "platform/clock.h"
#include "platform/dos_files.h"
#include "platform/video.h"
#include "settings/settings_record.h"

ListArea listArea;
char currentFileName[13];

namespace {

// The find transfer area of the reader.
FindData findArea;

// The directory group is always sorted on the first 8 bytes of the name, whatever the mode.
bool sortingDirectories;
// The sort box stands on rows 1-3 until the first page has been drawn.
bool sortBoxShown;

// Groups up to this size are bubble sorted, larger ones merge sorted. Both give the same order;
// the bubble sort also leaves the extension sort's working offsets in the settings as they have
// always been left for a directory of that size.
constexpr uint16_t kBubbleSortEntries = 1900;

// The first entry of the page on screen.
uint16_t pageFrom;
// The other half of a merge while a group is sorted.
FileEntry sortScratch[kMaxEntries];

// The directory the user was last told about (the list had no room for all of it).
bool toldAboutDirectory;
uint8_t toldDrive;
char toldDir[dosMaxDir + 1];

const char* const kSortTexts[] = {"Alpha sort on", "Extension sort on", "Sorting off "};

constexpr uint8_t kPastLastColumn = 75;

inline Cell* cellAt(uint8_t row, uint8_t col) { return &screenCell(row, col); }

uint8_t modeIndex() { return settings.sortMode > 2 ? 0 : settings.sortMode; }

void drawSortBox() {
  Console saved = console;
  console.transparentSpaces = 0;
  console.attr = settings.colorNormal;
  setWindow(1, 29, 3, 51);
  clearWindow();
  drawFrame();
  moveTo(2, 31);
  printText(kSortTexts[modeIndex()]);
  sortBoxShown = true;
  console = saved;
}

void clearSortBox() {
  if (!sortBoxShown) return;
  Console saved = console;
  console.attr = settings.colorNormal;
  setWindow(1, 29, 3, 51);
  clearWindow();
  sortBoxShown = false;
  console = saved;
}

// Where the 3 bytes after the dot start; bytes 9-11 (blanks) for a name without a dot.
uint16_t extensionOffset(const FileEntry& entry) {
  for (uint16_t i = 0; i < 9; ++i) {
    if (entry.name[i] == 0) break;
    if (entry.name[i] == '.') return static_cast<uint16_t>(i + 1);
  }
  return 9;
}

// A's key is greater than B's at the first differing byte. Bytes are compared raw and never
// outside the 12 bytes of an entry, whatever the stored key length and offsets hold.
bool keyGreater(const FileEntry& a, uint16_t offsetA, const FileEntry& b, uint16_t offsetB,
                uint16_t length) {
  if (length == 0) length = 1;
  for (uint16_t i = 0; i < length; ++i) {
    uint32_t pa = static_cast<uint32_t>(offsetA) + i;
    uint32_t pb = static_cast<uint32_t>(offsetB) + i;
    if (pa >= 12 || pb >= 12) return false;
    if (a.name[pa] != b.name[pb]) return a.name[pa] > b.name[pb];
  }
  return false;
}

bool pairOutOfOrder(const FileEntry& a, const FileEntry& b) {
  if (!sortingDirectories && settings.sortMode == 1) {
    uint16_t offsetA = extensionOffset(a);
    uint16_t offsetB = extensionOffset(b);
    settings.sortKeyOffset = offsetA;
    settings.sortKeyOffset2 = offsetB;
    return keyGreater(a, offsetA, b, offsetB, settings.sortKeyLength);
  }
  uint16_t offset = settings.sortKeyOffset;
  return keyGreater(a, offset, b, offset, settings.sortKeyLength);
}

// The reader: one walk over the directory with the directory mask, which finds the directories
// and the normal files alike. Directories (attribute exactly 0x10) go to the list as they come;
// files (no directory, hidden or system bit: what the mask of normal files finds) wait in the
// sort area and follow them. Directories get the room first, files what is left, as two walks
// would leave them, with the directory looked up once instead of twice. Returns the code that
// ended the walk; *full is set when an entry found no room.
uint16_t readEntries(const char* spec, bool* full) {
  constexpr uint8_t kNotAFile = dosAttrDirectory | dosAttrHidden | dosAttrSystem;
  uint16_t directories = 0;
  uint16_t files = 0;
  dosSetDta(&findArea);
  std::memset(findArea.name, ' ', sizeof findArea.name);
  // Names and kinds only: sizes and dates are read for the cells drawn.
  uint16_t rc = dosFindFirst(spec, dosAttrDirectory | dosFindNamesOnly);
  while (rc == dosOk) {
    if (findArea.attribute == dosAttrDirectory) {
      if (directories < kMaxEntries) std::memcpy(listArea.entries[directories++].name, findArea.name, 12);
      else *full = true;
    } else if ((findArea.attribute & kNotAFile) == 0) {
      if (files < kMaxEntries) std::memcpy(sortScratch[files++].name, findArea.name, 12);
      else *full = true;
    }
    std::memset(findArea.name, ' ', sizeof findArea.name);
    rc = dosFindNext();
  }
  // Nothing matching the file spec is an empty group, not a failure.
  if (rc == dosErrFileNotFound) rc = dosErrNoMoreFiles;
  if (files > kMaxEntries - directories) {
    files = static_cast<uint16_t>(kMaxEntries - directories);
    *full = true;
  }
  std::memcpy(&listArea.entries[directories], sortScratch, files * sizeof(FileEntry));
  listState.groupStart = directories;
  listState.groupCount = directories;
  listState.totalCount = static_cast<uint16_t>(directories + files);
  if (listState.totalCount) listState.listNotEmpty = 1;
  return rc;
}

constexpr char kEverything[] = "*.*";

// The file pattern of the listing: the stored one, or *.* when it names no pattern (it is
// empty, or nothing but blanks follows its last separator or drive colon). The stored bytes stay.
void listingSpec(char spec[69]) {
  std::memcpy(spec, settings.fileSpec, 68);
  spec[68] = 0;
  const char* pattern = spec;
  for (const char* p = spec; *p; ++p)
    if (*p == '\\' || *p == '/' || *p == ':') pattern = p + 1;
  while (*pattern == ' ') ++pattern;
  if (*pattern == 0) std::memcpy(spec, kEverything, sizeof kEverything);
}

// A read that failed under a pattern of the user's is made again with *.*: a
// pattern that cannot be read must not make every directory unreadable.
uint16_t readEntriesOrEverything(char spec[69], bool* full) {
  uint16_t rc = readEntries(spec, full);
  if (rc == dosErrNoMoreFiles || std::strcmp(spec, kEverything) == 0) return rc;
  listState.listNotEmpty = 0;
  *full = false;
  std::memcpy(spec, kEverything, sizeof kEverything);
  return readEntries(spec, full);
}

void readFailedAfter(uint16_t rc, uint16_t savedLength, uint16_t savedOffset) {
  settings.sortKeyLength = savedLength;
  settings.sortKeyOffset = savedOffset;
  listState.lastFindResult = rc;
  beep();
  dosSelectDrive(startDrive);
  listState.readFailed = 1;
}

void noteTooManyEntries(bool full) {
  if (!full) {
    toldAboutDirectory = false;
    return;
  }
  char dir[dosMaxDir + 1];
  if (dosGetCurrentDir(0, dir) != dosOk) dir[0] = 0;
  uint8_t drive = dosGetDrive();
  if (toldAboutDirectory && drive == toldDrive && std::strcmp(dir, toldDir) == 0) return;
  toldAboutDirectory = true;
  toldDrive = drive;
  std::memcpy(toldDir, dir, sizeof toldDir);
  listState.tooManyEntries = 1;
}

// Draws entries from next entry into the cells in column order, from the cursor on.
void drawPage() {
  listState.pageFull = 0;
  pageFrom = listState.nextEntry;
  while (listState.nextIndex <= listState.totalCount) {
    std::memset(currentFileName, 0, sizeof currentFileName);
    drawEntryCell();
    uint8_t row = static_cast<uint8_t>(console.cursorRow + 1);
    uint8_t col = console.cursorCol;
    if (row > kListBottomRow) {
      row = kListTopRow;
      col = static_cast<uint8_t>(col + kCellWidth);
      if (col >= kPastLastColumn) {
        moveTo(listState.lastCellRow, listState.lastCellCol);
        listState.pageFull = 1;
        break;
      }
    }
    moveTo(row, col);
  }
  flushKeys();
}

void showPageDnHint() {
  Console saved = console;
  console.transparentSpaces = 0;
  console.attr = settings.colorMark;
  moveTo(4, 1);
  printText("[~Page Dn~]");
  console = saved;
}

void startPage() {
  pageFrom = 0;
  listState.nextIndex = 1;
  listState.nextEntry = 0;
  listState.lastCellRow = kListTopRow;
  listState.lastCellCol = kListColumns[0];
}

}  // namespace

uint8_t cellChar(uint8_t row, uint8_t col) { return cellByte(*cellAt(row, col)); }

bool cellEmpty(uint8_t row, uint8_t col) {
  uint8_t ch = cellChar(row, col);
  return ch == ' ' || ch == 0;
}

uint8_t statusColor(uint8_t status) {
  switch (status) {
    case statusDirectory: return settings.colorHighlight;
    case statusToday: return settings.colorToday;
    case statusMarked:
    case statusMarkedToday: return settings.colorMark;
    case statusDeleted: return 0x4E;
    default: return settings.colorNormal;
  }
}

void paintCell(uint8_t row, uint8_t col, uint8_t attribute) {
  if (row < kListTopRow || row > kListBottomRow || col + kCellWidth > kScreenCols) return;
  mouseHide();
  Cell* cell = cellAt(row, col);
  for (int i = 0; i < kCellWidth; ++i) cell[i].attr = attribute;
  mouseShow();
}

void paintStatusColor(uint8_t row, uint8_t col) {
  if (row < kListTopRow || row > kListBottomRow || col + kCellWidth > kScreenCols) return;
  paintCell(row, col, statusColor(cellChar(row, static_cast<uint8_t>(col + 12))));
}

void paintCursorBar() { paintCell(console.cursorRow, console.cursorCol, settings.colorCursor); }

void readDirectory() {
  listState.listNotEmpty = 0;
  uint16_t savedLength = settings.sortKeyLength;
  uint16_t savedOffset = settings.sortKeyOffset;
  settings.sortKeyLength = 8;
  settings.sortKeyOffset = 0;
  listState.totalCount = 0;
  listState.groupCount = 0;
  listState.groupStart = 0;
  listState.readFailed = 0;
  listState.firstPageAgain = 0;
  listState.pageFull = 0;
  listState.tooManyEntries = 0;
  startPage();
  drawFreeSpace();

  char spec[69];
  listingSpec(spec);
  bool full = false;

  uint16_t rc = readEntriesOrEverything(spec, &full);
  if (rc != dosErrNoMoreFiles) {
    readFailedAfter(rc, savedLength, savedOffset);
    listState.skipSortBox = 0;
    return;
  }
  const uint16_t fileCount = static_cast<uint16_t>(listState.totalCount - listState.groupStart);
  bool showBox = !listState.skipSortBox;
  listState.skipSortBox = 0;
  if (showBox) drawSortBox();
  sortingDirectories = true;
  sortGroup(0, listState.groupCount);
  sortingDirectories = false;
  settings.sortKeyLength = savedLength;
  settings.sortKeyOffset = savedOffset;

  listState.groupCount = fileCount;
  sortGroup(listState.groupStart, listState.groupCount);
  listState.lastFindResult = rc;
  noteTooManyEntries(full);
}

void sortGroup(uint16_t first, uint16_t count) {
  if (settings.sortMode == 2 || count < 2) return;
  if (first >= kMaxEntries) return;
  if (count > kMaxEntries - first) count = static_cast<uint16_t>(kMaxEntries - first);
  FileEntry* group = &listArea.entries[first];
  if (count <= kBubbleSortEntries) {
    // Bubble sort; the entries after a pass's last swap are in place, so the next pass stops there.
    uint16_t end = count;
    while (end > 1) {
      uint16_t lastSwap = 0;
      for (uint16_t i = 1; i < end; ++i) {
        if (pairOutOfOrder(group[i - 1], group[i])) {
          FileEntry t = group[i - 1];
          group[i - 1] = group[i];
          group[i] = t;
          lastSwap = i;
        }
      }
      end = lastSwap;
    }
    return;
  }
  // A stable merge sort, runs of 1, 2, 4 ... merged side by side: equal keys keep the order the
  // directory gave, as the bubble sort leaves them, at a cost that grows as n log n. Two runs
  // already in order (the usual case: the listing comes in name order) cost one comparison.
  for (uint32_t width = 1; width < count; width *= 2) {
    for (uint32_t left = 0; left + width < count; left += 2 * width) {
      const uint32_t mid = left + width;
      const uint32_t right = mid + width < count ? mid + width : count;
      if (!pairOutOfOrder(group[mid - 1], group[mid])) continue;
      std::memcpy(sortScratch, group + left, (mid - left) * sizeof(FileEntry));
      uint32_t a = 0, b = mid, out = left;
      const uint32_t aEnd = mid - left;
      while (a < aEnd && b < right) {
        // The right run's entry goes first only when the left one's key is greater.
        if (pairOutOfOrder(sortScratch[a], group[b])) group[out++] = group[b++];
        else group[out++] = sortScratch[a++];
      }
      while (a < aEnd) group[out++] = sortScratch[a++];
    }
  }
}

void showFirstPage() {
  startPage();
  moveTo(kListTopRow, kListColumns[0]);
  drawPage();
  clearSortBox();
  if (listState.pageFull) showPageDnHint();
  moveTo(kListTopRow, kListColumns[0]);
}

namespace {

// A page turn: rows 1-23 cleared in the normal colour, the frame and title line drawn again.
void clearPageForTurn() {
  Console saved = console;
  console.transparentSpaces = 0;
  console.attr = settings.colorNormal;
  setWindow(1, 0, 23, 79);
  clearWindow();
  console = saved;
  drawTitleBox();
  drawTitleLine();
}

}  // namespace

void showPreviousPage() {
  if (listState.nextIndex < 113) return;
  constexpr uint16_t kPageCells = 114;
  uint16_t from = static_cast<uint16_t>(pageFrom - kPageCells);
  if (pageFrom < kPageCells) {
    from = listState.totalCount == 0
               ? 0
               : static_cast<uint16_t>((listState.totalCount - 1) / kPageCells * kPageCells);
  }
  clearPageForTurn();
  listState.nextEntry = from;
  listState.nextIndex = static_cast<uint16_t>(from + 1);
  listState.firstPageAgain = from == 0 ? 1 : 0;
  if (from == 0) listState.listNotEmpty = 0;
  moveTo(kListTopRow, kListColumns[0]);
  drawPage();
  showPageDnHint();
  moveTo(kListTopRow, kListColumns[0]);
}

void showNextPage() {
  if (listState.nextIndex < 113) return;
  clearPageForTurn();
  if (listState.nextIndex <= listState.totalCount) {
    listState.firstPageAgain = 0;
  } else {
    startPage();
    listState.listNotEmpty = 0;
    listState.firstPageAgain = 1;
  }
  moveTo(kListTopRow, kListColumns[0]);
  drawPage();
  showPageDnHint();
  moveTo(kListTopRow, kListColumns[0]);
}

void drawEntryCell() {
  uint8_t row = console.cursorRow;
  uint8_t col = console.cursorCol;
  if (row < kListTopRow || row > kListBottomRow || col + kCellWidth > kScreenCols) return;
  const FileEntry& entry = listArea.entries[listState.nextEntry];
  Cell* cell = cellAt(row, col);
  for (int i = 0; i < 12; ++i) {
    uint8_t ch = entry.name[i];
    cell[i] = cp437Cell(ch == 0 ? ' ' : ch, settings.colorNormal);
  }
  cell[12] = cp437Cell(statusPlain, settings.colorNormal);
  ++listState.nextIndex;
  ++listState.nextEntry;
  listState.listNotEmpty = 1;
  listState.lastCellRow = row;
  listState.lastCellCol = col;

  nameUnderCursor();
  uint8_t status = statusPlain;
  uint16_t attributes = 0;
  if (dosGetAttributes(currentFileName, &attributes) == dosOk) {
    if (attributes == dosAttrDirectory) {
      status = statusDirectory;
    } else if (!(attributes & dosAttrDirectory)) {
      uint16_t handle = 0;
      if (dosOpen(currentFileName, 0, &handle) == dosOk) {
        uint16_t time = 0, date = 0;
        uint16_t rc = dosGetFileTime(handle, &time, &date);
        dosClose(handle);
        // Today from the clock itself, not the start-up snapshot: a run that passes midnight
        // marks the new day's files.
        uint16_t year = 0;
        uint8_t month = 0, day = 0, weekday = 0;
        dosGetDate(&year, &month, &day, &weekday);
        uint16_t packedToday = static_cast<uint16_t>((((year - 1980) & 0x7F) << 9) |
                                                     ((month & 0x0F) << 5) | (day & 0x1F));
        if (rc == dosOk && date == packedToday) status = statusToday;
      }
    }
  }
  uint8_t color = statusColor(status);
  cell[12] = cp437Cell(status, color);
  for (int i = 0; i < kCellWidth; ++i) cell[i].attr = color;
}

void nameUnderCursor() {
  uint8_t row = console.cursorRow;
  uint8_t col = console.cursorCol;
  if (row >= kScreenRows || col + 12 > kScreenCols) {
    std::memset(currentFileName, 0, sizeof currentFileName);
    return;
  }
  const Cell* cell = cellAt(row, col);
  for (int i = 0; i < 12; ++i) {
    uint8_t ch = cellByte(cell[i]);
    currentFileName[i] = ch == ' ' ? 0 : static_cast<char>(ch);
  }
  currentFileName[12] = 0;
}

bool nextMarkedEntry() {
  for (int guard = 0; guard < 2 * 114; ++guard) {
    uint8_t row = console.cursorRow;
    uint8_t col = console.cursorCol;
    uint8_t status = cellChar(row, static_cast<uint8_t>(col + 12));
    if (status == statusMarked || status == statusMarkedToday) {
      nameUnderCursor();
      return true;
    }
    paintStatusColor(row, col);
    if (row == listState.lastCellRow && col == listState.lastCellCol) return false;
    moveDown();
    // The step painted the bar on the cell it reached: a walk that ends there takes it off again.
    if ((console.cursorRow == row && console.cursorCol == col) ||
        cellEmpty(console.cursorRow, console.cursorCol)) {
      paintStatusColor(console.cursorRow, console.cursorCol);
      return false;
    }
  }
  return false;
}

uint16_t markedEntries(char first[13]) {
  uint16_t count = 0;
  first[0] = 0;
  const uint8_t row0 = console.cursorRow, col0 = console.cursorCol;
  char saved[sizeof currentFileName];
  std::memcpy(saved, currentFileName, sizeof saved);
  for (const uint8_t col : kListColumns) {
    for (uint8_t row = kListTopRow; row <= kListBottomRow; ++row) {
      const uint8_t status = cellChar(row, static_cast<uint8_t>(col + 12));
      if (status != statusMarked && status != statusMarkedToday) continue;
      if (count++ == 0) {
        moveTo(row, col);
        nameUnderCursor();
        std::memcpy(first, currentFileName, sizeof currentFileName);
      }
    }
  }
  std::memcpy(currentFileName, saved, sizeof saved);
  moveTo(row0, col0);
  return count;
}

bool stepToNextCell() {
  uint8_t row = static_cast<uint8_t>(console.cursorRow + 1);
  uint8_t col = console.cursorCol;
  if (row > kListBottomRow) {
    row = kListTopRow;
    col = static_cast<uint8_t>(col + kCellWidth);
    if (col >= kPastLastColumn) return false;
  }
  moveTo(row, col);
  return true;
}

void cycleSortMode() {
  switch (settings.sortMode) {
    case 0:
      settings.sortMode = 1;
      settings.sortKeyLength = 3;
      settings.sortKeyOffset = 10;
      break;
    case 1:
      settings.sortMode = 2;
      break;
    default:
      settings.sortMode = 0;
      settings.sortKeyLength = 12;
      settings.sortKeyOffset = 0;
      break;
  }
  setupSortLabel();
  drawSortBox();
}

void setupSortLabel() {
  if (settings.sortMode > 2) settings.sortMode = 0;
  settings.sortLabel = settings.sortMode;
}

void tellTooManyEntries() {
  if (!listState.tooManyEntries) return;
  listState.tooManyEntries = 0;
  Console saved = console;
  console.transparentSpaces = 0;
  openFramedWindow(10, 10, 14, 69, settings.colorHighlight, settings.colorHighlight);
  moveTo(11, 13);
  printText("This directory holds more than 65,000 entries.");
  moveTo(13, 13);
  printText("Only the first 65,000 entries are shown.");
  beep();
  holdUntilKeyOrClick();
  closeWindow();
  console = saved;
}

void resetBrowser() {
  currentFileName[0] = 0;
  diskFull = 0;
  sortBoxShown = false;
  pageFrom = 0;
  toldAboutDirectory = false;
  forgetDirMenuCell();
}
