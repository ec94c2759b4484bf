// The marked-files pull-down: copy or move the marked files of the page to a typed directory,
// or delete them.
#include "browser/file_ops.h"

#include <cstdio>
#include <cstring>

#include "browser/list_model.h"
#include "browser/listing.h"
#include "console/dialog_draw.h"
#include "console/input.h"
#include "console/list_page.h"
#include "console/main_frame.h"
#include "console/messages.h"
#include "console/run_state.h"
#include "console/screen.h"
#include "console/windows.h"
#include "platform/clock.h"
#include "platform/dos_files.h"
#include "platform/video.h"
#include "settings/settings_record.h"

uint8_t diskFull;

namespace {

const char* const kFileItems[] = {"  [C]opy   mark files", "  [M]ove   mark files",
                                  "  [D]elete mark files", "  [Esc]    Abort"};
const PullDownMenu kFileMenu = {3, 15, 45, 15, 7, 16, 4, kFileItems, "CMD "};

const char kCopyPrompt[] = "Enter path to copy to:";
const char kMovePrompt[] = "Enter path to move files to:";
const char kCopyingTo[] = "Copying to: ";
const char kMovingTo[] = "Moving  to: ";
const char kToItself[] = "Cannot copy file to itself!";
const char kCantFind[] = "Can't find file!";
const char kPathNotFound[] = "Path not found";
const char kNextOrQuit[] = " [N]ext file   [Q]uit";
const char kFileExists[] = " File Exist!  Overwrite? (y/n)";
const char kNoRoomCopy[] = "No room to copy file!";
const char kNoRoomMove[] = "No room to move file!";
const char* const kWriteProtect = kMsgWriteProtect;
const char* const kWriteError = kMsgWriteError;
const char kDeleteAll[] = "DELETE ALL OF THE MARK FILES !! (y/n)";
const char kDeleting[] = " DELETING FILE ...";
const char kPressEsc[] = " Press [Esc] to abort";
const char kFilesDeleted[] = " File(s) Deleted.";

constexpr int kPathRoom = int(dosPathRoom);

// The destination of a copy or move: the normalised typed path, and the file name appended
// after its final backslash for each file.
struct Destination {
  char path[kPathRoom];
  uint16_t nameAt;     // where the file name goes
  uint8_t drive;       // 0 = A:
  uint8_t hasDrive;    // a drive letter was typed
  uint8_t noPath;      // Enter alone: nothing usable was typed
  uint8_t moving;
  uint16_t source;     // handles
  uint16_t target;
  uint8_t sourceOpen;
  uint8_t targetOpen;
  uint8_t movedAny;
};
Destination dest;

bool isSeparator(char c) { return c == '\\' || c == '/'; }

void recolorEntryCell(uint8_t row, uint8_t col, uint8_t attribute) {
  mouseHide();
  for (uint8_t c = 0; c < kCellWidth; ++c) recolorCell(row, static_cast<uint8_t>(col + c), attribute);
  mouseShow();
}

// A cell of the page in the colour its entry's state calls for; a cell without one is left.
void repaintCellAt(uint8_t row, uint8_t col) {
  const int cell = cellAtPlace(row, col);
  if (cell < 0 || !cellHoldsEntry(static_cast<uint16_t>(cell))) return;
  const uint8_t state = cellState(static_cast<uint16_t>(cell));
  if (state) recolorEntryCell(row, col, statusColor(state));
}

void repaintCursorCell() {
  uint8_t row = 0, col = 0;
  if (cursorPlace(&row, &col)) repaintCellAt(row, col);
}

void barOnCursorCell() {
  uint8_t row = 0, col = 0;
  if (cursorPlace(&row, &col)) recolorEntryCell(row, col, settings.colorCursor);
}

void repaintPage() {
  mouseHide();
  for (uint16_t cell = 0; cell < listModel.pageCount; ++cell) {
    uint8_t row = 0, col = 0;
    if (cellPlace(cell, &row, &col)) repaintCellAt(row, col);
  }
  mouseShow();
}

// Unmarks the file in the cursor's cell and repaints the cell.
void unmarkCursorCell() {
  const int cell = cursorCell();
  if (cell >= 0) {
    const uint8_t state = cellState(static_cast<uint16_t>(cell));
    if (state == statusMarked) setCellState(static_cast<uint16_t>(cell), statusPlain);
    if (state == statusMarkedToday) setCellState(static_cast<uint16_t>(cell), statusToday);
  }
  repaintCursorCell();
}

// Clears rows 1-3, columns 1-78 in the highlight colour and shows a text at row 2, column 3.
void showStatus(const char* text, const char* more) {
  console.attr = settings.colorHighlight;
  setWindow(1, 1, 3, 78);
  clearWindow();
  moveTo(2, 3);
  printText(text);
  if (more) printText(more);
}

// How far a long copy is, on the free row of the status window: shown once the copy has taken
// kProgressMs, then again every kProgressMs.
constexpr uint64_t kProgressMs = 150;

void showCopyProgress(uint64_t done, uint64_t total) {
  constexpr uint64_t kMiB = uint64_t{1} << 20;
  char text[64];
  const unsigned percent = total > 0 ? static_cast<unsigned>(done * 100 / total) : 100;
  std::snprintf(text, sizeof text, "%3u%% copied: %llu of %llu MB", percent,
                static_cast<unsigned long long>(done / kMiB), static_cast<unsigned long long>(total / kMiB));
  const uint8_t attr = console.attr;
  console.attr = settings.colorHighlight;
  moveTo(3, 3);
  printText(text);
  console.attr = attr;
  videoFlush();
}

// A framed message window on rows 5-7 with its text at row 6, column 9; left open.
void openMessage(const char* text) {
  openFramedWindow(5, 1, 7, 78, settings.colorHighlight, settings.colorHighlight);
  moveTo(6, 9);
  printText(text);
}

void noRoom() {
  openMessage(dest.moving ? kNoRoomMove : kNoRoomCopy);
  beep();
  pause(20);
  closeWindow();
}

void closeSource() {
  if (dest.sourceOpen) dosClose(dest.source);
  dest.sourceOpen = 0;
}

// Drops a destination that was not written whole: the copy is written beside the file it
// replaces, so the old file stays as it was and a new name stays absent.
void dropTarget() {
  if (!dest.targetOpen) return;
  dosClose(dest.target);
  dest.targetOpen = 0;
}

// The write's failure: the fixed text, and the system's reason (`reason`, or the one the failing
// service gave) on the free row.
void writeError(uint16_t code, const char* reason = nullptr) {
  openFailureBox({1, 1, 3, 78, settings.colorHighlight, settings.colorHighlight, false, 2, 3,
                  code == dosErrAccessDenied ? kWriteProtect : kWriteError, 3,
                  reason ? reason : dosReasonFor(code)});
  waitRelease();
  waitKeyOrClick();
  waitRelease();
  closeWindow();
}

void refuseItself() {
  showStatus(kToItself, nullptr);
  beep();
  pause(20);
}

void appendText(char* out, int* at, const char* text) {
  while (*text && *at < kPathRoom - 1) out[(*at)++] = *text++;
  out[*at] = 0;
}

// A path on the current drive written from the root, with "." and ".." worked out and every
// separator a backslash, upper-cased and ending in a backslash.
void canonicalPath(const char* path, char out[kPathRoom]) {
  int at = 0;
  out[at++] = '\\';
  out[at] = 0;
  const char* p = path;
  while (*p) {
    while (isSeparator(*p)) ++p;
    if (!*p) break;
    const char* start = p;
    while (*p && !isSeparator(*p)) ++p;
    int length = static_cast<int>(p - start);
    if (length == 1 && start[0] == '.') continue;
    if (length == 2 && start[0] == '.' && start[1] == '.') {
      if (at > 1) {
        at -= 2;
        while (at > 0 && out[at] != '\\') --at;
        ++at;
        out[at] = 0;
      }
      continue;
    }
    for (int i = 0; i < length && at < kPathRoom - 2; ++i)
      out[at++] = static_cast<char>(upcase(static_cast<uint8_t>(start[i])));
    out[at++] = '\\';
    out[at] = 0;
  }
}

// The destination directory is the current directory: by the way it is written when it is on
// the current drive, and by identity on the host whatever drive it names.
bool destinationIsCurrentDirectory() {
  // A host path ('/') names its own drive: only its identity tells.
  if (dest.path[0] != '/' && (!dest.hasDrive || dest.drive == dosGetDrive())) {
    const char* path = dest.path;
    const char* colon = std::strchr(path, ':');
    if (colon) path = colon + 1;
    char typed[kPathRoom];
    canonicalPath(path, typed);
    char current[dosMaxDir + 1] = {};
    dosGetCurrentDir(0, current);
    char here[kPathRoom];
    canonicalPath(current, here);
    if (std::strcmp(typed, here) == 0) return true;
  }
  char directory[kPathRoom];
  std::memcpy(directory, dest.path, sizeof directory);
  int length = dest.nameAt;
  // Keep the backslash of a root ("\" or "C:\").
  if (length > 1 && !(length == 3 && directory[1] == ':')) --length;
  directory[length] = 0;
  return dosSameFile(directory, ".");
}

// Normalises the typed answer into dest.path.
void takeDestination(const LineBuffer& answer) {
  std::memset(&dest, 0, sizeof dest);
  int at = 0;
  char typed[kPathRoom] = {};
  for (int i = 0; i < answer.count && at < kPathRoom - 16; ++i)
    typed[at++] = static_cast<char>(answer.text[i]);
  dest.noPath = answer.count == 0;
  if (at == 0 || !isSeparator(typed[at - 1])) typed[at++] = '\\';
  typed[at] = 0;
  dest.drive = dosGetDrive();
  const char* colon = typed[0] == '/' ? nullptr : std::strchr(typed, ':');
  if (colon && colon > typed) {
    dest.hasDrive = 1;
    dest.drive = static_cast<uint8_t>(upcase(static_cast<uint8_t>(colon[-1])) - 'A');
  }
  int out = 0;
  if (!dest.hasDrive && !isSeparator(typed[0])) dest.path[out++] = '\\';
  dest.path[out] = 0;
  appendText(dest.path, &out, typed);
  dest.nameAt = static_cast<uint16_t>(out);
}

void setName(const char* name) {
  int at = dest.nameAt;
  dest.path[at] = 0;
  appendText(dest.path, &at, name);
}

uint64_t sizeOf(uint16_t handle) {
  uint64_t size = 0;
  dosSeek(handle, 0, 2, &size);
  return size;
}

enum class FileResult { next, stop };

// Asks what to do when the source cannot be opened.
FileResult cannotOpen(uint16_t code) {
  showStatus(code == dosErrFileNotFound ? kCantFind : kPathNotFound, kNextOrQuit);
  reasonAt(3, 3, 75, dosReasonFor(code));
  for (;;) {
    uint8_t ch = upcase(keyChar(readKey()));
    if (ch == 'N') return FileResult::next;
    if (ch == 'Q' || ch == 0x1B) return FileResult::stop;
  }
}

// Copies (or moves) the file named by currentFileName, whose cell is at row and col, to dest.path.
FileResult copyOneFile(uint8_t row, uint8_t col) {
  showStatus(dest.moving ? kMovingTo : kCopyingTo, nullptr);
  // The destination file name up to the frame; a long one keeps its end.
  nameMiddleAt(2, console.cursorCol, dest.path, static_cast<uint8_t>(78 - console.cursorCol));
  videoFlush();  // on the screen before the first byte is copied
  if (dest.noPath) {
    writeError(dosErrPathNotFound, "No path given");
    return FileResult::stop;
  }
  uint16_t code = dosOpen(currentFileName, 0, &dest.source);
  if (code != dosOk) return cannotOpen(code);
  dest.sourceOpen = 1;

  uint16_t attribute = 0;
  const bool existed = dosGetAttributes(dest.path, &attribute) == dosOk;
  FileIdentity asked;
  if (existed) {
    if (dosSameFile(currentFileName, dest.path)) {
      refuseItself();
      return FileResult::stop;
    }
    // The question has one row more, for the name of the file it would replace; that file is
    // the only one the answer may replace.
    openFramedWindow(5, 1, 8, 78, settings.colorHighlight, settings.colorHighlight);
    moveTo(6, 9);
    printText(kFileExists);
    {
      static std::string found;
      if (dosIdentifyFile(dest.path, &asked, &found) != dosOk) found = dest.path;
      hostNameMiddleAt(7, 2, found.c_str(), 76);
    }
    uint8_t answer = askYesNo();
    closeWindow();
    if (answer == 0x1B) return FileResult::stop;
    if (answer == 'N') {
      closeSource();
      return FileResult::next;
    }
    uint64_t freeBytes = 0;
    if (dosFreeSpaceAt(dest.path, &freeBytes) != dosOk &&
        dosFreeSpace(static_cast<uint8_t>(dest.drive + 1), &freeBytes) != dosOk)
      freeBytes = 0;
    uint64_t sourceSize = sizeOf(dest.source);
    uint64_t existingSize = 0;
    uint16_t existing = 0;
    if (dosOpen(dest.path, 0, &existing) == dosOk) {
      existingSize = sizeOf(existing);
      dosClose(existing);
    } else {
      beep();
      beep();
    }
    if (sourceSize > existingSize && sourceSize > freeBytes) {
      noRoom();
      closeSource();
      return FileResult::next;
    }
    uint64_t position = 0;
    dosSeek(dest.source, 0, 0, &position);
  }

  uint16_t time = 0, date = 0;
  dosGetFileTime(dest.source, &time, &date);
  // A file put under the name since the question is refused (the list is then read again).
  code = dosCreateBeside(dest.path, &dest.target, existed ? &asked : nullptr);
  if (code != dosOk) {
    writeError(code);
    return FileResult::stop;
  }
  dest.targetOpen = 1;
  diskFull = 0;

  // The contents go across in large steps, in the kernel where the host can; a step that copies
  // less than asked without reaching the source's end has found the disk full. Between steps a
  // long copy shows how far it is.
  constexpr uint64_t kCopyStep = uint64_t{16} << 20;
  uint64_t total = 0;
  {
    uint64_t here = 0;
    dosSeek(dest.source, 0, 1, &here);
    total = sizeOf(dest.source);
    dosSeek(dest.source, static_cast<int64_t>(here), 0, &here);
  }
  uint64_t done = 0;
  const uint64_t started = monotonicMs();
  uint64_t shown = started;
  for (;;) {
    uint64_t copied = 0;
    bool ended = false;
    code = dosCopyBytes(dest.source, dest.target, kCopyStep, &copied, &ended);
    done += copied;
    if (!ended && total > kCopyStep) {
      const uint64_t now = monotonicMs();
      if (now - shown >= kProgressMs) {
        shown = now;
        showCopyProgress(done, total);
      }
    }
    if (code != dosOk) {
      dropTarget();
      writeError(code);
      return FileResult::stop;
    }
    if (ended) break;
    if (copied < kCopyStep) {
      diskFull = 1;
      dropTarget();
      noRoom();
      closeSource();
      return FileResult::next;
    }
  }

  if (settings.newCopyDate != 1) dosSetFileTime(dest.target, time, date);
  code = dosCommitFile(dest.target, false);  // not waited for on the disk, as a copy in place
  if (code != dosOk) {
    // The copy may not be whole: it is dropped, the old file and the source stay.
    dest.targetOpen = 0;
    writeError(code);
    return FileResult::stop;
  }
  dest.targetOpen = 0;
  // A new copy keeps the source's own name on the host, not only its 8.3 name.
  if (!existed) dosTakeHostName(dest.path, currentFileName);
  closeSource();
  moveTo(row, col);
  unmarkCursorCell();
  if (dest.moving) {
    if (dosDelete(currentFileName) != dosOk) beep();
    dest.movedAny = 1;
    rescanRequested = 1;
  }
  return FileResult::next;
}

void copyEngine() {
  console.attr = settings.colorHighlight;
  setWindow(1, 1, 3, 78);
  openWindow();
  if (!dest.noPath && destinationIsCurrentDirectory()) {
    refuseItself();
  } else {
    repaintCursorCell();
    placeCursor(0);
    for (;;) {
      if (!nextMarkedEntry()) break;
      setName(currentFileName);
      uint16_t key = pollKey();
      if (keyAvailable && keyChar(key) == 0x1B) break;
      const uint16_t entry = cursorEntry();
      const uint8_t row = console.cursorRow, col = console.cursorCol;
      FileResult result = copyOneFile(row, col);
      placeCursorOnEntry(entry);
      if (result == FileResult::stop) break;
      if (!stepToNextCell()) break;
    }
    repaintCursorCell();
  }
  dropTarget();
  closeSource();
  repaintPage();
  closeWindow();
}

}  // namespace

uint8_t fileMenu() {
  openPullDown(kFileMenu);
  uint8_t choice = pullDownChoice(kFileMenu);
  closePullDown();
  switch (choice) {
    case 1: return 'C';
    case 2: return 'M';
    case 3: return 'D';
    default: return 0;
  }
}

void copyMarked(bool move) {
  const Console saved = console;
  const uint16_t cursor = cursorEntry();
  diskFull = 0;
  openFramedWindow(14, 10, 18, 77, settings.colorHighlight, settings.colorHighlight);
  moveTo(15, 11);
  if (move) {
    printText(kMovePrompt);
    moveTo(15, static_cast<uint8_t>(11 + sizeof kMovePrompt - 1));
  } else {
    printText(kCopyPrompt);
    moveTo(16, 11);
  }
  static LineBuffer answer;
  answer = {};
  setPathField(answer, static_cast<uint8_t>(77 - console.cursorCol));  // to the frame
  setCursor();
  showCursor();
  editLine(answer);
  hideCursor();
  closeWindow();
  if (answer.count != lineCancelled) {
    takeDestination(answer);
    dest.moving = move ? 1 : 0;
    copyEngine();
  }
  console = saved;
  placeCursorOnEntry(cursor);
  barOnCursorCell();
  drawMenuBar();
  console = saved;
  locate();
}

void deleteMarked() {
  const Console saved = console;
  const uint16_t cursor = cursorEntry();
  openFramedWindow(1, 1, 4, 78, settings.colorCursor, settings.colorCursor);
  console.attr = settings.colorHighlight;
  moveTo(3, 3);
  printText(kDeleteAll);
  beep();
  beep();
  uint8_t answer = askYesNo();
  if (answer == 'Y') {
    uint16_t deleted = 0;
    placeCursor(0);
    for (;;) {
      if (!nextMarkedEntry()) break;
      console.attr = settings.colorHighlight;
      uint8_t row = console.cursorRow, col = console.cursorCol;
      setWindow(1, 1, 4, 78);
      clearWindow();
      drawFrame();
      moveTo(2, 6);
      printText(kDeleting);
      printText(currentFileName);
      printText(kPressEsc);
      moveTo(row, col);
      uint16_t key = pollKey();
      if (keyAvailable && keyChar(key) == 0x1B) break;
      unmarkCursorCell();
      if (dosDelete(currentFileName) == dosOk) ++deleted;
      rescanRequested = 1;
      if (!stepToNextCell()) break;
    }
    console.attr = settings.colorHighlight;
    setWindow(1, 1, 4, 78);
    clearWindow();
    drawFrame();
    moveTo(3, 6);
    writeNumber(deleted, 3, 0);
    printText(kFilesDeleted);
    pause(15);
  }
  closeWindow();
  console = saved;
  placeCursorOnEntry(cursor);
  barOnCursorCell();
  console = saved;
  locate();
}
