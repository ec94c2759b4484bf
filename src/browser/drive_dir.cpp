// The single-entry commands of the browser: the X Drive and Dir pull-downs, the path change,
// rename (Alt-R), make directory (F5) and delete (Alt-D).
#include "browser/drive_dir.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "browser/list_model.h"
#include "browser/listing.h"
#include "console/bar_labels.h"
#include "console/dialog_draw.h"
#include "console/input.h"
#include "console/list_page.h"
#include "console/run_state.h"
#include "console/screen.h"
#include "console/windows.h"
#include "platform/dos_files.h"
#include "settings/settings_record.h"

namespace {

const char kDriveTitle[] = "Enter letter of Drive\r\r";
// The keys under the title, laid out once for the draw and the clicks.
enum DriveKey : uint8_t { driveKeyDown, driveKeyUp, driveKeyEnter };
const BarLabel kDriveKeys[] = {{33, "[~\x19~]", 0}, {39, "[~\x18~]", 0}, {45, "[~Enter~]", 0}};
const char kDriveError[] = "  Drive Error ";
const char kNewPath[] = "  Enter new path: ";
const char kRename[] = " RENAME \r";
const char kDirTag[] = "<DIR> ";
const char kRenameTo[] = " > to:";
const char kNewDirectory[] = "Enter name of the new directory to reside in \r";
const char kCannotMake[] = " Can not make the directory: ";
const char kDeleteFile[] = " DELETE  FILE?  (y/n) ";
const char kDeletingFile[] = " DELETING FILE ...";
const char kNotDeleted[] = "File NOT Deleted. ";

// dirMenu acts on choice 1, so the directory change has to stay the first item.
const char* const kDirItems[] = {"[D] change Dir", "[Esc] Abort"};
const PullDownMenu kDirMenu = {6, 45, 70, 10, 6, 48, 2, kDirItems, "D "};

constexpr uint8_t kDriveFirstRow = 7;
// The drives shown at a time: the box's bottom frame stands at most on the screen's last row
// (17 drives at 80x25).
uint8_t driveRowsShown() { return static_cast<uint8_t>(layout.lastRow - kDriveFirstRow); }
constexpr uint8_t kDriveBarLeft = 33;
constexpr uint8_t kDriveBarRight = 54;

// The list cell remembered when the Dir pull-down opened.
uint8_t rememberedRow = layout.listTop;
uint8_t rememberedCol = 1;
// While this is set, changePath goes back to the remembered cell before it reads the name there.
// dirMenu clears it on its way out, so that a later direct call uses the cursor's own cell.
bool remembered = false;

// An empty name or a failed attribute query gives false, which sends changePath to its prompt. The
// attribute is compared as a whole, not by one bit.
bool isDirectory(const char* name) {
  uint16_t attribute = 0;
  return name[0] != 0 && dosGetAttributes(name, &attribute) == dosOk &&
         attribute == dosAttrDirectory;
}

// The typed characters of an entry field as a NUL-terminated string.
void fieldText(const LineBuffer& field, char* out, size_t room) {
  size_t n = field.count == lineCancelled ? 0 : field.count;
  if (n >= room) n = room - 1;
  std::memcpy(out, field.text, n);
  out[n] = 0;
}

// Drive pull-down state.
struct DrivePullDown {
  uint8_t count;     // logical drives
  uint8_t topLetter; // letter on row 7
  uint8_t barRow;
  uint8_t lastRow;   // last list row
};
// Shared by the list helpers below and set up afresh by driveMenu each time it opens. The bar
// stays between row 7 and lastRow; longer lists scroll by changing topLetter.
DrivePullDown drives;

uint8_t driveLetterAtBar() {
  return static_cast<uint8_t>(drives.topLetter + (drives.barRow - kDriveFirstRow));
}

void drawDriveList() {
  mouseHide();
  for (uint8_t row = kDriveFirstRow; row <= drives.lastRow; ++row) {
    uint8_t attribute = row == drives.barRow ? settings.colorHighlight : menuColor;
    for (uint8_t col = kDriveBarLeft; col <= kDriveBarRight; ++col) pokeCell(row, col, ' ', attribute);
    uint8_t letter = static_cast<uint8_t>(drives.topLetter + (row - kDriveFirstRow));
    pokeCell(row, 43, letter, attribute);
    pokeCell(row, 44, ':', attribute);
  }
  mouseShow();
}

// With 20 drives the list shows A to Q. Down on Q (row 23) makes B the top letter and puts the bar
// on R; down on T, the last drive, wraps to A on row 7.
void driveDown() {
  uint8_t letter = driveLetterAtBar();
  uint8_t lastLetter = static_cast<uint8_t>('A' + drives.count - 1);
  if (letter >= lastLetter) {
    drives.topLetter = 'A';
    drives.barRow = kDriveFirstRow;
  } else if (drives.barRow < drives.lastRow) {
    ++drives.barRow;
  } else {
    ++drives.topLetter;
  }
  drawDriveList();
}

void driveUp() {
  if (drives.barRow > kDriveFirstRow) {
    --drives.barRow;
  } else if (drives.topLetter > 'A') {
    --drives.topLetter;
  } else {
    // From A to the last drive, which stands on the last list row.
    drives.barRow = drives.lastRow;
    // With 20 drives and 17 rows this gives 'A' + 3 = 'D', so row 23 shows T. When all drives fit,
    // it gives 'A' again.
    drives.topLetter = static_cast<uint8_t>('A' + drives.count - (drives.lastRow - kDriveFirstRow + 1));
  }
  drawDriveList();
}

// Makes the drive current; true when it is.
bool selectDrive(uint8_t letter, uint8_t driveBefore) {
  uint8_t wanted = static_cast<uint8_t>(letter - 'A');
  // Success is judged by asking for the current drive afterwards, not by this call's result, which
  // driveMenu uses as a drive count. On failure the error shows left of the list for a while, then
  // the former drive is selected again.
  dosSelectDrive(wanted);
  if (dosGetDrive() == wanted) return true;
  console.attr = menuColor;
  moveTo(drives.barRow, 15);
  printText(kDriveError);
  pause(100);
  dosSelectDrive(driveBefore);
  return false;
}

// A directory that could not be made current, or an entry that could not be renamed: its name on
// row 2 of the status rows and the system's reason on row 3 (and 4 when it takes two), until a
// key or a click.
void showNameFailure(const char* path, const char* reason) {
  const Console saved = console;
  openFailureBox({1, 1, 3, 78, settings.colorHighlight, settings.colorHighlight, false, 2, 3, "", 3, reason});
  textEndAt(2, 3, path, 75);
  waitRelease();
  waitKeyOrClick();
  waitRelease();
  closeWindow();
  console = saved;
  locate();
}

}  // namespace

uint8_t driveMenu() {
  const Console saved = console;
  topItem = 5;
  const uint8_t driveBefore = dosGetDrive();
  drives.count = dosSelectDrive(driveBefore);
  if (drives.count == 0) drives.count = static_cast<uint8_t>(driveBefore + 1);
  if (drives.count > 26) drives.count = 26;
  drives.topLetter = 'A';
  drives.barRow = kDriveFirstRow;
  const uint8_t most = driveRowsShown();
  uint8_t shown = drives.count < most ? drives.count : most;
  drives.lastRow = static_cast<uint8_t>(kDriveFirstRow + shown - 1);
  uint8_t bottom = static_cast<uint8_t>(kDriveFirstRow + shown);

  console.attr = menuColor;
  setWindow(4, 32, bottom, 55);
  openWindow();
  console.attr = settings.colorNormal;
  drawFrame();
  mouseHide();
  pokeCell(4, 38, 0xBC, settings.colorNormal);
  for (uint8_t col = 39; col <= 47; ++col) pokeCell(4, col, ' ', settings.colorNormal);
  pokeCell(4, 48, 0xC8, settings.colorNormal);
  mouseShow();
  console.attr = menuColor;
  setWindow(4, 33, bottom, 55);
  moveTo(5, 33);
  printText(kDriveTitle);
  if (mouse.mousePresent) {
    console.attr = static_cast<uint8_t>(settings.colorCursor & 0x7F);
    console.transparentSpaces = 1;
    for (const BarLabel& label : kDriveKeys) {
      moveTo(6, label.col);
      printText(label.text);
    }
    console.transparentSpaces = 0;
  }
  drawDriveList();
  if (mouse.mousePresent) {
    mouseSetLimits(32 * 8, 55 * 8, 6 * 8, 6 * 8);
    mouse.mouseX = 35 * 8;
    mouse.mouseY = 6 * 8;
    mouseSetPos();
  }
  waitRelease();

  uint8_t result = 0;
  bool done = false;
  uint8_t chosen = 0;
  while (!done) {
    uint8_t action = 0;  // 'D' down, 'U' up, 'E' enter, 'L' left, 'R' right, 0x1B close, letter
    if (mouse.mousePresent) {
      mouseRead();
      if (mouse.rightDown) {
        waitRelease();
        action = 0x1B;
      } else if (mouse.leftDown) {
        scrollDelay();
        scrollDelay();
        uint16_t col = mouse.mouseX / 8;
        const int key = barLabelAt(kDriveKeys, col);
        if (col <= 32) action = 'L';
        else if (col >= 55) action = 'R';
        else if (key == driveKeyDown) action = 'D';
        else if (key == driveKeyUp) action = 'U';
        else if (key == driveKeyEnter) action = 'E';
        if (action == 'L' || action == 'R' || action == 'E') waitRelease();
        if (action == 0) {
          if (settings.scrollSpeed >= 100) idleWait();
          continue;
        }
        if (settings.scrollSpeed >= 100) idleWait();
      }
    }
    if (action == 0) {
      uint16_t key = pollKey();
      if (!keyAvailable) {
        idleWait();
        continue;
      }
      uint8_t ch = upcase(keyChar(key));
      if (ch == 0x1B) action = 0x1B;
      else if (ch == 0x0D) action = 'E';
      else if (ch >= 'A' && ch <= 'Z') {
        chosen = ch;
        done = true;
        break;
      } else if (ch == 0 || ch == 0xE0) {
        uint8_t scan = keyScan(key);
        if (scan == keyScan(keyDown)) action = 'D';
        else if (scan == keyScan(keyUp)) action = 'U';
        else if (scan == keyScan(keyLeft)) action = 'L';
        else if (scan == keyScan(keyRight)) action = 'R';
      }
    }
    switch (action) {
      case 'D': driveDown(); break;
      case 'U': driveUp(); break;
      case 'E': chosen = driveLetterAtBar(); done = true; break;
      case 'L': topItem = 4; done = true; break;
      case 'R': topItem = 6; done = true; break;
      case 0x1B: done = true; break;
      default: break;
    }
  }
  if (chosen) {
    selectDrive(chosen, driveBefore);
    result = 1;
  }
  console.attr = saved.attr;
  closeWindow();
  console = saved;
  locate();
  mouseMainLimits();
  return result;
}

void forgetDirMenuCell() { remembered = false; }

uint8_t dirMenu(bool enter) {
  const Console saved = console;
  nameUnderCursor();
  // The pull-down may move the cursor, so the cell is kept for changePath, which has to read the
  // name there again.
  rememberedRow = console.cursorRow;
  rememberedCol = console.cursorCol;
  remembered = true;
  uint8_t changed = 0;
  if (enter) {
    topItem = 6;
    // The result is not used: the caller is told to read the directory again even when the change
    // failed.
    changePath();
    changed = 1;
  } else {
    openPullDown(kDirMenu);
    uint8_t choice = pullDownChoice(kDirMenu);
    closePullDown();
    if (choice == 1) {
      changePath();
      changed = 1;
    }
  }
  remembered = false;
  console = saved;
  locate();
  return changed;
}

uint8_t changePath() {
  const Console saved = console;
  if (remembered) moveTo(rememberedRow, rememberedCol);
  nameUnderCursor();
  std::string target = "\\";
  std::string current;
  dosGetCurrentDir(0, &current);
  bool prompted = false;
  bool typed = false;
  if (isDirectory(currentFileName)) {
    if (std::strcmp(currentFileName, "..") == 0) {
      target += current;
      target.resize(std::max<size_t>(target.rfind('\\'), 1));
    } else if (std::strcmp(currentFileName, ".") == 0) {
      target += ".";
    } else {
      if (!current.empty()) target += current + "\\";
      target += currentFileName;
    }
  } else {
    prompted = true;
    // The prompt's four rows stand right above the status bar (rows 20-23 at 80x25).
    const uint8_t top = static_cast<uint8_t>(layout.statusRow - 4);
    openFramedWindow(top, 0, static_cast<uint8_t>(top + 3), 79, settings.colorHighlight, settings.colorHighlight);
    moveTo(static_cast<uint8_t>(top + 1), 1);
    printText(kNewPath);
    const uint8_t answerRow = static_cast<uint8_t>(top + 2);
    mouseHide();
    for (uint8_t col = 1; col <= 70; ++col) pokeCell(answerRow, col, ' ', 0x07);
    mouseShow();
    static LineBuffer answer;
    answer = {};
    setPathField(answer, 70);  // the cleared answer line, columns 1 to 70
    editFieldAt(answerRow, 1, answer);
    if (answer.count != lineCancelled && answer.count != 0) {
      typed = true;
      char text[kPathFieldMost + 1];
      fieldText(answer, text, sizeof text);
      target.clear();
      if (text[0] == '/') {
        // A host path: the directory on the drive that holds it, which becomes current.
        if (const uint16_t code = dosFromHostPath(text, &target)) {
          // No drive holds it, or no DOS path can name it: the typed path and why.
          beep();
          showNameFailure(text, dosReasonFor(code));
          target.clear();
          typed = false;
        }
      } else {
        if (text[0] != '\\') target += "\\";
        target += text;
        if (target.size() > 1 && target.back() == '\\') target.pop_back();
      }
    }
  }
  uint8_t changed = 0;
  if (!prompted || typed) {
    const uint16_t code = !target.empty() ? dosChangeDir(target.c_str()) : uint16_t{dosErrPathNotFound};
    if (code == dosOk) {
      changed = 1;
      if (target.size() > 1 && target[1] == ':') dosSelectDrive(static_cast<uint8_t>(target[0] - 'A'));
    } else {
      beep();
      // A directory that cannot be entered (one without the right to read it, say) says why:
      // its path, and the system's reason below it, until a key.
      if (!target.empty()) showNameFailure(target.c_str(), dosReasonFor(code));
    }
  }
  if (prompted) closeWindow();
  console = saved;
  locate();
  return changed;
}

void renameEntry() {
  const Console saved = console;
  nameUnderCursor();
  uint16_t attribute = 0;
  if (currentFileName[0] == 0 || dosGetAttributes(currentFileName, &attribute) != dosOk) return;
  char oldName[13];
  std::memcpy(oldName, currentFileName, sizeof oldName);
  bool directory = attribute == dosAttrDirectory;

  openFramedWindow(9, 0, 12, 77, settings.colorHighlight, settings.colorHighlight);
  moveTo(9, 2);
  printText(kRename);
  moveTo(10, 2);
  if (directory) printText(kDirTag);
  printText(oldName);
  printText(kRenameTo);
  moveTo(11, 2);
  if (directory) printText(kDirTag);
  static LineBuffer answer;
  answer = {};
  setPathField(answer, static_cast<uint8_t>(77 - console.cursorCol));  // to the frame
  setCursor();
  showCursor();
  editLine(answer);
  hideCursor();

  bool renamed = false;
  uint16_t code = dosOk;
  if (answer.count != lineCancelled && answer.count != 0) {
    char newName[kPathFieldMost + 1];
    fieldText(answer, newName, sizeof newName);
    // The rename service refuses a name that exists, so both entries stay.
    code = dosRename(oldName, newName);
    renamed = code == dosOk;
  }
  if (renamed) rescanRequested = 1;
  else beep();
  if (code != dosOk) showNameFailure(oldName, dosReasonFor(code));
  closeWindow();
  console = saved;
  locate();
}

void makeDirectory() {
  const Console saved = console;
  flushKeys();
  openFramedWindow(7, 7, 14, 73, settings.colorHighlight, settings.colorHighlight);
  setWindow(7, 9, 14, 73);
  moveTo(8, 9);
  printText(kNewDirectory);
  std::string current;
  dosGetCurrentDir(0, &current);
  const std::string where = std::string(1, static_cast<char>('A' + dosGetDrive())) + ":\\" + current;
  textEndAt(9, 9, where.c_str(), 73 - 9 + 1);
  static LineBuffer answer;
  answer = {};
  setPathField(answer, 72 - 9 + 1);  // to the frame
  editFieldAt(11, 9, answer);
  if (answer.count != lineCancelled) {
    char name[kPathFieldMost + 1];
    fieldText(answer, name, sizeof name);
    const uint16_t code = name[0] != 0 ? dosMakeDir(name) : uint16_t{dosErrPathNotFound};
    if (code == dosOk) {
      rescanRequested = 1;
    } else {
      beep();
      moveTo(12, 9);
      printText(kCannotMake);
      nameMiddleAt(12, console.cursorCol, name, static_cast<uint8_t>(72 - console.cursorCol));
      // The system's reason on the free row below; a second row of it takes the frame's bottom
      // row, and the frame goes one row lower.
      const char* reason = name[0] != 0 ? dosReasonFor(code) : "";
      constexpr uint8_t kReasonWidth = 72 - 9 + 1;
      const bool grown = reasonRowCount(reason, kReasonWidth) > 1;
      if (grown) {
        setWindow(14, 7, 15, 73);
        openWindow();
        drawFrame();
        mouseHide();
        for (uint8_t c = 8; c <= 72; ++c) pokeCell(14, c, ' ', console.attr);
        pokeCell(14, 7, 0xBA, console.attr);
        pokeCell(14, 73, 0xBA, console.attr);
        mouseShow();
      }
      reasonAt(13, 9, kReasonWidth, reason);
      waitRelease();
      waitKeyOrClick();
      waitRelease();
      if (grown) closeWindow();
    }
  }
  setWindow(7, 7, 14, 73);
  closeWindow();
  console = saved;
  locate();
  hideCursor();
}

namespace {

void clearRow1(uint8_t from, uint8_t attribute) {
  mouseHide();
  for (uint8_t c = from; c <= 78; ++c) pokeCell(layout.infoRow, c, ' ', attribute);
  mouseShow();
}

// The question on the information line (again after a resize, over the main screen drawn anew).
void drawDeleteQuestion() {
  clearRow1(1, 0x4E);
  console.attr = 0x4E;
  moveTo(layout.infoRow, 8);
  printText(kDeleteFile);
  moveTo(layout.infoRow, 51);
  printText(currentFileName);
}

}  // namespace

void deleteEntry() {
  const Console saved = console;
  nameUnderCursor();
  drawDeleteQuestion();
  uint8_t answer = 0;
  redrawCoveringScreen = drawDeleteQuestion;
  for (;;) {
    answer = upcase(keyChar(readKey()));
    if (answer == 'Y' || answer == 'N' || answer == 0x1B) break;
  }
  redrawCoveringScreen = nullptr;
  if (answer == 'Y') {
    clearRow1(10, 0x4E);
    moveTo(layout.infoRow, 8);
    printText(kDeletingFile);
    uint16_t attribute = 0;
    bool known = currentFileName[0] != 0 && dosGetAttributes(currentFileName, &attribute) == dosOk;
    uint16_t code = dosErrFileNotFound;
    if (known) code = attribute == dosAttrDirectory ? dosRemoveDir(currentFileName) : dosDelete(currentFileName);
    const bool deleted = code == dosOk;
    // The cursor's cell now: a resize while the question was up may have turned the page.
    const int cell = cursorCell();
    if (deleted && cell >= 0) {
      setCellState(static_cast<uint16_t>(cell), statusDeleted);
    } else if (!deleted) {
      moveTo(layout.infoRow, 9);
      printText(kNotDeleted);
      // The system's reason beside the text, on the rest of the row.
      reasonAt(layout.infoRow, static_cast<uint8_t>(9 + sizeof kNotDeleted - 1), 78 - (9 + sizeof kNotDeleted - 1) + 1,
               dosReasonFor(code));
      for (int i = 0; i < 5; ++i) beep();
      pause(15);
      waitKeyOrClick();  // the reason stays until it is read
    }
  }
  clearRow1(1, settings.colorNormal);
  console = saved;
  locate();
}
