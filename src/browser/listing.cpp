#include "browser/listing.h"

#include <algorithm>
#include <cstring>

#include "browser/drive_dir.h"
#include "browser/file_ops.h"
#include "browser/list_cursor.h"
#include "browser/list_model.h"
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
ListModel listModel;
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

// The other half of a merge while a group is sorted.
FileEntry sortScratch[kMaxEntries];

// The directory the user was last told about (the list had no room for all of it).
bool toldAboutDirectory;
uint8_t toldDrive;
std::string toldDir;

const char* const kSortTexts[] = {"Alpha sort on", "Extension sort on", "Sorting off "};

inline Cell* cellAt(uint8_t row, uint8_t col) { return &screenCell(row, col); }

// The state of an entry as its cell is first drawn: directory, today's file or plain.
uint8_t stateOnDisk(const char* name) {
  uint8_t status = statusPlain;
  uint16_t attributes = 0;
  if (dosGetAttributes(name, &attributes) == dosOk) {
    if (attributes == dosAttrDirectory) {
      status = statusDirectory;
    } else if (!(attributes & dosAttrDirectory)) {
      uint16_t handle = 0;
      if (dosOpen(name, 0, &handle) == dosOk) {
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
  return status;
}

// Draws the next entry into a page cell with the state it has on disk.
void drawEntryCell(uint16_t cell) {
  uint8_t row = 0, col = 0;
  if (!cellPlace(cell, &row, &col)) return;
  const uint16_t entry = listState.nextEntry;
  listModel.state[entry] = statusPlain;
  if (cell >= listModel.pageCount) listModel.pageCount = static_cast<uint16_t>(cell + 1);
  drawCellIn(cell, settings.colorNormal);
  ++listState.nextIndex;
  ++listState.nextEntry;
  listState.listNotEmpty = 1;
  listState.lastCellRow = row;
  listState.lastCellCol = col;
  cellName(cell, currentFileName);
  listModel.state[entry] = stateOnDisk(currentFileName);
  drawCell(cell);
}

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
  std::string dir;
  if (dosGetCurrentDir(0, &dir) != dosOk) dir.clear();
  uint8_t drive = dosGetDrive();
  if (toldAboutDirectory && drive == toldDrive && dir == toldDir) return;
  toldAboutDirectory = true;
  toldDrive = drive;
  toldDir = dir;
  listState.tooManyEntries = 1;
}

// Draws entries from next entry into the page's cells in column order. The marks of the page
// before are dropped: every entry drawn takes the state it has on disk.
void drawPage() {
  listState.pageFull = 0;
  std::memset(listModel.state, 0, sizeof listModel.state);
  listModel.pageFirst = listState.nextEntry;
  listModel.pageCount = 0;
  listModel.cursor = 0;
  const uint16_t cells = layout.pageCells();
  uint16_t cell = 0;
  while (listState.nextIndex <= listState.totalCount) {
    std::memset(currentFileName, 0, sizeof currentFileName);
    drawEntryCell(cell);
    if (++cell == cells) {
      moveTo(listState.lastCellRow, listState.lastCellCol);
      listState.pageFull = 1;
      break;
    }
    uint8_t row = 0, col = 0;
    cellPlace(cell, &row, &col);
    moveTo(row, col);
  }
  flushKeys();
}

void startPage() {
  listModel.pageFirst = 0;
  listModel.pageCount = 0;
  listModel.cursor = 0;
  listState.nextIndex = 1;
  listState.nextEntry = 0;
  listState.lastCellRow = layout.listTop;
  listState.lastCellCol = layout.listLeft;
}

}  // namespace

bool cellPlace(uint16_t cell, uint8_t* row, uint8_t* col) {
  if (cell >= layout.pageCells()) return false;
  *row = static_cast<uint8_t>(layout.listTop + cell % layout.listRows());
  *col = layout.listColumn(static_cast<uint16_t>(cell / layout.listRows()));
  return true;
}

int cellAtPlace(uint8_t row, uint8_t col) {
  if (row < layout.listTop || row > layout.listBottom || col < layout.listLeft) return -1;
  const int offset = col - layout.listLeft;
  if (offset % kCellWidth != 0 || offset / kCellWidth >= layout.listColumnCount) return -1;
  return offset / kCellWidth * layout.listRows() + (row - layout.listTop);
}

int cursorCell() { return listModel.cursor < layout.pageCells() ? listModel.cursor : -1; }

uint16_t cursorEntry() { return static_cast<uint16_t>(listModel.pageFirst + listModel.cursor); }

bool cursorPlace(uint8_t* row, uint8_t* col) { return cellPlace(listModel.cursor, row, col); }

void placeCursorOnEntry(uint16_t entry) {
  const bool shown = entry >= listModel.pageFirst && entry - listModel.pageFirst < layout.pageCells();
  placeCursor(shown ? static_cast<uint16_t>(entry - listModel.pageFirst) : 0);
}

bool cellHoldsEntry(uint16_t cell) {
  if (cell >= listModel.pageCount) return false;
  const uint8_t first = listArea.entries[listModel.pageFirst + cell].name[0];
  return first != ' ' && first != 0;
}

uint8_t cellState(uint16_t cell) {
  if (cell >= listModel.pageCount) return 0;
  return listModel.state[listModel.pageFirst + cell];
}

void setCellState(uint16_t cell, uint8_t state) {
  if (cell >= listModel.pageCount) return;
  listModel.state[listModel.pageFirst + cell] = state;
  uint8_t row = 0, col = 0;
  if (!cellPlace(cell, &row, &col)) return;
  // The status character changes; the cell keeps its colour until it is painted.
  const uint16_t shown = peekCell(row, static_cast<uint8_t>(col + 12));
  pokeCell(row, static_cast<uint8_t>(col + 12), state, static_cast<uint8_t>(shown >> 8));
}

void cellName(uint16_t cell, char name[13]) {
  std::memset(name, 0, 13);
  if (cell >= listModel.pageCount) return;
  const FileEntry& entry = listArea.entries[listModel.pageFirst + cell];
  for (int i = 0; i < 12; ++i) name[i] = entry.name[i] == ' ' ? 0 : static_cast<char>(entry.name[i]);
}

void drawCellIn(uint16_t cell, uint8_t attribute) {
  uint8_t row = 0, col = 0;
  if (!cellPlace(cell, &row, &col) || col + kCellWidth > screenCols) return;
  Cell* at = cellAt(row, col);
  if (cell < listModel.pageCount) {
    const FileEntry& entry = listArea.entries[listModel.pageFirst + cell];
    for (int i = 0; i < 12; ++i) at[i] = cp437Cell(entry.name[i] == 0 ? ' ' : entry.name[i], attribute);
    const uint8_t state = listModel.state[listModel.pageFirst + cell];
    at[12] = cp437Cell(state ? state : ' ', attribute);
  } else {
    for (int i = 0; i < kCellWidth; ++i) at[i] = cp437Cell(' ', attribute);
  }
}

void drawCell(uint16_t cell) { drawCellIn(cell, statusColor(cellState(cell))); }

void drawPageFromModel() {
  mouseHide();
  for (uint16_t cell = 0; cell < listModel.pageCount; ++cell) {
    if (!cellHoldsEntry(cell)) continue;
    drawCellIn(cell, cell == listModel.cursor ? settings.colorCursor : statusColor(cellState(cell)));
  }
  mouseShow();
}

void placeCursor(uint16_t cell) {
  uint8_t row = 0, col = 0;
  if (!cellPlace(cell, &row, &col)) return;
  listModel.cursor = cell;
  moveTo(row, col);
}

void setPageEntry(uint16_t cell, const char* name, uint8_t state, uint8_t attribute) {
  if (cell >= layout.pageCells() || listModel.pageFirst + cell >= kMaxEntries) return;
  FileEntry& held = listArea.entries[listModel.pageFirst + cell];
  const size_t length = std::strlen(name);
  for (size_t i = 0; i < 12; ++i) held.name[i] = i < length ? static_cast<uint8_t>(name[i]) : 0;
  listModel.state[listModel.pageFirst + cell] = state;
  if (cell >= listModel.pageCount) listModel.pageCount = static_cast<uint16_t>(cell + 1);
  drawCellIn(cell, attribute);
}

void fitPageToGrid() {
  const uint16_t cells = layout.pageCells();
  if (listState.totalCount > 0) {
    const uint16_t entry = std::min<uint16_t>(cursorEntry(), static_cast<uint16_t>(listState.totalCount - 1));
    const uint16_t first = static_cast<uint16_t>(entry / cells * cells);
    // A page reached by a resize is not the first page again after a wrap.
    if (first != listModel.pageFirst) listState.firstPageAgain = 0;
    listModel.pageFirst = first;
    listModel.cursor = static_cast<uint16_t>(entry - first);
  }
  uint16_t count = 0;
  if (listState.totalCount > listModel.pageFirst)
    count = static_cast<uint16_t>(std::min<int>(listState.totalCount - listModel.pageFirst, cells));
  for (uint16_t cell = 0; cell < count; ++cell) {
    uint8_t& state = listModel.state[listModel.pageFirst + cell];
    if (state) continue;
    char name[13];
    listModel.pageCount = static_cast<uint16_t>(cell + 1);
    cellName(cell, name);
    state = stateOnDisk(name);
  }
  listModel.pageCount = count;
  listState.nextEntry = static_cast<uint16_t>(listModel.pageFirst + count);
  listState.nextIndex = static_cast<uint16_t>(listState.nextEntry + 1);
  listState.pageFull = count == cells ? 1 : 0;
  uint8_t row = layout.listTop, col = layout.listLeft;
  if (count) cellPlace(static_cast<uint16_t>(count - 1), &row, &col);
  listState.lastCellRow = row;
  listState.lastCellCol = col;
  if (count && listModel.cursor >= count) listModel.cursor = static_cast<uint16_t>(count - 1);
}

void takeCursorCell() {
  const int cell = cellAtPlace(console.cursorRow, console.cursorCol);
  if (cell >= 0) listModel.cursor = static_cast<uint16_t>(cell);
}

bool cellEmpty(uint8_t row, uint8_t col) {
  const int cell = cellAtPlace(row, col);
  return cell < 0 || !cellHoldsEntry(static_cast<uint16_t>(cell));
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
  if (cellAtPlace(row, col) < 0 || col + kCellWidth > screenCols) return;
  mouseHide();
  Cell* cell = cellAt(row, col);
  for (int i = 0; i < kCellWidth; ++i) cell[i].attr = attribute;
  mouseShow();
}

void paintStatusColor(uint8_t row, uint8_t col) {
  const int cell = cellAtPlace(row, col);
  if (cell < 0) return;
  paintCell(row, col, statusColor(cellState(static_cast<uint16_t>(cell))));
}

void paintCursorBar() {
  uint8_t row = 0, col = 0;
  if (cursorPlace(&row, &col)) paintCell(row, col, settings.colorCursor);
}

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
  moveTo(layout.listTop, layout.listLeft);
  drawPage();
  clearSortBox();
  if (listState.pageFull) drawPageDnHint();
  moveTo(layout.listTop, layout.listLeft);
}

namespace {

// A page turn: the rows above the status bar below the path line cleared in the normal colour, the frame and title line drawn again.
void clearPageForTurn() {
  Console saved = console;
  console.transparentSpaces = 0;
  console.attr = settings.colorNormal;
  setWindow(1, 0, layout.listBottom, layout.lastCol);
  clearWindow();
  console = saved;
  drawTitleBox();
  drawTitleLine();
}

}  // namespace

void showPreviousPage() {
  const uint16_t kPageCells = layout.pageCells();
  if (listState.nextIndex + 1 < kPageCells) return;
  const uint16_t pageFrom = listModel.pageFirst;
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
  moveTo(layout.listTop, layout.listLeft);
  drawPage();
  drawPageDnHint();
  moveTo(layout.listTop, layout.listLeft);
}

void showNextPage() {
  if (listState.nextIndex + 1 < layout.pageCells()) return;
  clearPageForTurn();
  if (listState.nextIndex <= listState.totalCount) {
    listState.firstPageAgain = 0;
  } else {
    startPage();
    listState.listNotEmpty = 0;
    listState.firstPageAgain = 1;
  }
  moveTo(layout.listTop, layout.listLeft);
  drawPage();
  drawPageDnHint();
  moveTo(layout.listTop, layout.listLeft);
}

void nameUnderCursor() {
  const int cell = cursorCell();
  if (cell < 0) std::memset(currentFileName, 0, sizeof currentFileName);
  else cellName(static_cast<uint16_t>(cell), currentFileName);
}

bool nextMarkedEntry() {
  int found = cursorCell();
  if (found < 0) return false;
  const uint16_t start = static_cast<uint16_t>(found);
  for (uint16_t cell = start; cell < listModel.pageCount; ++cell) {
    if (cell != start && !cellHoldsEntry(cell)) break;
    if (isMarkedState(cellState(cell))) {
      placeCursor(cell);
      // A walk that moved on leaves the bar on the marked cell it stops at.
      if (cell != start) paintCursorBar();
      cellName(cell, currentFileName);
      return true;
    }
    placeCursor(cell);
    paintStatusColor(console.cursorRow, console.cursorCol);
  }
  return false;
}

uint16_t markedEntries(char first[13]) {
  uint16_t count = 0;
  first[0] = 0;
  for (uint16_t cell = 0; cell < listModel.pageCount; ++cell) {
    if (!isMarkedState(cellState(cell))) continue;
    if (count++ == 0) cellName(cell, first);
  }
  return count;
}

bool stepToNextCell() {
  const int cell = cursorCell();
  if (cell < 0 || cell + 1 >= layout.pageCells()) return false;
  placeCursor(static_cast<uint16_t>(cell + 1));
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
  std::memset(&listModel, 0, sizeof listModel);
  std::memset(listArea.entries, 0, sizeof listArea.entries);
  toldAboutDirectory = false;
  forgetDirMenuCell();
}
