#include "console/layout.h"
#include "console/main_frame.h"

#include <cstring>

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

// Column of every junction of the menu bar with the item separators.
constexpr uint8_t kSeparators[] = {8, 16, 23, 38, 48, 54, 61, 68};

// A \x01 byte makes printText show the next character in the highlight colour and takes no column
// itself. The literals are split after it because a hex escape would otherwise swallow a following
// hex digit, such as the F of File.
const char kMenuItems[] =
    "\xBA  \x01" "View \xBA \x01" "Print \xBA \x01" "File \xBA \x01" "Redirect>file\xBA \x01"
    "X Drive \xBA \x01" "Dir \xBA \x01" "Set  \xBA \x01" "Help \xBA \x01" "Quit QM  \xBA";

const char kTitle[] = " QUILLMARK V5.85";
const char kPathLabel[] = "            PATH:";
const char kRootLabel[] = ".  ROOT    ";
// The Page Dn hint on the title box's bottom frame line, a click on it pages on.
const BarLabel kPageDnHint = {1, "[~Page Dn~]", 0};

// The status bar, laid out once: what each field draws and where, and what a click on it does.
// The print mode and header values stand 8 columns into their fields; the box graphics field is
// its name from its second column and the divider in its last.
enum StatusField : uint8_t {
  fieldPrintMode, fieldHeader, fieldAllMarks, fieldBoxGraphics,
  fieldBlink, fieldSound, fieldAdvance, fieldNumbers, fieldFilter, fieldCount
};
const BarLabel kStatusFields[fieldCount] = {
    {1, " Pmode:     ", 0},  {14, " Header:     ", 0}, {28, " All Mark Tog", 0}, {42, nullptr, 27},
    {70, nullptr, 1},        {72, nullptr, 1},         {74, nullptr, 1},         {76, nullptr, 1},
    {78, nullptr, 1},
};
constexpr uint8_t kFieldValueAt = 8;
// The dividers stand before each of the first four fields.
uint8_t dividerBefore(StatusField f) { return static_cast<uint8_t>(kStatusFields[f].col - 1); }

uint8_t fieldCol(StatusField f) { return kStatusFields[f].col; }

bool isSeparator(int col) {
  for (uint8_t s : kSeparators)
    if (s == col) return true;
  return false;
}

void printAt(uint8_t row, uint8_t col, const char* text) {
  moveTo(row, col);
  printText(text);
}

// The colour of an indicator: the cursor colour when its switch is on (with the blink bit only
// for the blink indicator), the highlight colour when off.
uint8_t indicatorColor(bool on, bool keepBlink) {
  if (!on) return settings.colorHighlight;
  return keepBlink ? settings.colorCursor : static_cast<uint8_t>(settings.colorCursor & 0x7F);
}

// Writes one indicator character and leaves attr at its colour.
void drawIndicator(uint8_t col, uint8_t ch, bool on, bool keepBlink) {
  console.attr = indicatorColor(on, keepBlink);
  moveTo(layout.statusRow, col);
  putCell(ch);
}

void drawBoxGraphicsText() {
  console.attr = settings.colorHighlight;
  const uint8_t col = fieldCol(fieldBoxGraphics);
  printAt(layout.statusRow, static_cast<uint8_t>(col + 1),
          settings.userBoxOn ? "User Defined Box Graphics" : "IBM Box Graphics         ");
  moveTo(layout.statusRow, static_cast<uint8_t>(col + barLabelWidth(kStatusFields[fieldBoxGraphics]) - 1));
  putCell(0xBA);
}

void drawPrintMode() {
  static const char* const kModes[] = {"0  ", "I  ", "II ", "III"};
  uint8_t mode = settings.printMode > 3 ? 3 : settings.printMode;
  console.attr = settings.colorHighlight;
  printAt(layout.statusRow, static_cast<uint8_t>(fieldCol(fieldPrintMode) + kFieldValueAt), kModes[mode]);
}

void drawHeaderState() {
  console.attr = settings.colorHighlight;
  printAt(layout.statusRow, static_cast<uint8_t>(fieldCol(fieldHeader) + kFieldValueAt),
          settings.headerOff ? " OFF " : " ON  ");
}

bool atRoot() {
  std::string dir;
  if (dosGetCurrentDir(0, &dir) != dosOk) return false;
  return dir.empty();
}

}  // namespace

uint8_t pointerRow() { return mouse.mouseY <= 8 ? 0 : static_cast<uint8_t>((mouse.mouseY + 7) / 8); }
uint8_t pointerCol() { return mouse.mouseX <= 8 ? 1 : static_cast<uint8_t>((mouse.mouseX + 7) / 8); }

// Above the plain range the tenths are cut off, not rounded. For 93,450,000,000 the unit is 10^9,
// the whole part 93 ends at index 4, the remainder 450,000,000 / 100,000,000 gives the 4 at index
// 6, and G goes to index 8.
void formatByteCount(uint64_t value, char out[10]) {
  // Digits written from the right end of the nine-character field.
  auto putDigits = [&](uint64_t v, int end) {
    int at = end;
    // The loop body runs once even for zero, so zero prints as a single 0.
    do {
      out[at--] = static_cast<char>('0' + v % 10);
      v /= 10;
    } while (v && at >= 0);
    return at;
  };
  for (int i = 0; i < 9; ++i) out[i] = ' ';
  out[9] = 0;
  // A smaller value has at most nine digits and so fits the field.
  if (value < 1000000000ULL) {
    putDigits(value, 8);
    return;
  }
  static const char kUnits[] = {'G', 'T', 'P', 'E'};
  uint64_t unit = 1000000000ULL;
  int u = 0;
  // Leaves a whole part of at most 999 for the first three units. Stopping at the fourth keeps
  // unit at 10^18 or less, and the largest 64-bit value then has a whole part of only 18.
  while (u < 3 && value / unit >= 1000) {
    unit *= 1000;
    ++u;
  }
  out[8] = kUnits[u];
  out[6] = static_cast<char>('0' + (value % unit) / (unit / 10));
  out[5] = '.';
  putDigits(value / unit, 4);
}

void drawTitleBox() {
  Console saved = console;
  mouseHide();
  console.attr = settings.colorNormal;
  setWindow(layout.titleRow, 0, layout.menuFrameRow(), layout.lastCol);
  drawFrame();
  mouseShow();
  console = saved;
}

void drawMenuBar() {
  Console saved = console;
  mouseHide();
  console.transparentSpaces = 0;
  console.attr = settings.colorNormal;
  setWindow(layout.menuRow, 0, layout.menuRow, layout.lastCol);
  clearWindow();
  setWindow(layout.menuFrameRow(), 0, layout.hintRow, layout.lastCol);
  moveTo(layout.menuFrameRow(), 0);
  for (int col = 0; col < layout.cols; ++col) {
    uint8_t ch = 0xCD;
    if (col == 0) ch = 0xCC;
    else if (col == layout.lastCol) ch = 0xB9;
    else if (col == layout.infoDividerCol) ch = 0xCE;
    else if (isSeparator(col)) ch = 0xCB;
    putCell(ch);
  }
  printAt(layout.menuRow, 0, kMenuItems);
  if (layout.lastCol > 79) {
    moveTo(layout.menuRow, layout.lastCol);
    putCell(0xBA);
  }
  moveTo(layout.hintRow, 0);
  for (int col = 0; col < layout.cols; ++col) {
    uint8_t ch = 0xCD;
    if (col == 0) ch = 0xC8;
    else if (col == layout.lastCol) ch = 0xBC;
    else if (isSeparator(col)) ch = 0xCA;
    putCell(ch);
  }
  moveTo(layout.titleRow, layout.infoDividerCol);
  putCell(0xCB);
  drawFreeSpace();
  if (listState.firstPageAgain && !atRoot()) {
    console.attr = settings.colorHighlight;
    printAt(layout.listTop, layout.listLeft, kRootLabel);
  }
  drawStatusBar();
  if (listState.nextIndex + 1 > layout.pageCells()) drawPageDnHint();
  mouseShow();
  console = saved;
}

void drawPageDnHint() {
  Console saved = console;
  console.transparentSpaces = 0;
  console.attr = settings.colorMark;
  printAt(layout.hintRow, kPageDnHint.col, kPageDnHint.text);
  console = saved;
}

bool onPageDnHint(uint8_t row, uint8_t col) {
  return row == layout.hintRow && barLabelAt(&kPageDnHint, 1, col) == 0;
}

void drawTitleLine() {
  Console saved = console;
  console.attr = settings.colorMark;
  setWindow(layout.titleRow, 0, layout.titleRow, layout.lastCol);
  console.transparentSpaces = 1;
  printAt(layout.titleRow, 12, kPathLabel);
  // Drive letter, colon, backslash and the directory; a path too long for the rest of the row
  // shows its last part after "...", so the frame corner in the last column stays.
  std::string dir;
  if (dosGetCurrentDir(0, &dir) != dosOk) dir.clear();
  const std::string path = std::string(1, static_cast<char>('A' + dosGetDrive())) + ":\\" + dir;
  const size_t kRoom = static_cast<size_t>(layout.lastCol - 29);  // from column 29 to the corner
  const size_t length = path.size();
  console.transparentSpaces = 0;
  moveTo(layout.titleRow, 29);
  if (length <= kRoom) {
    printText(path.c_str());
  } else {
    printText("...");
    printText(path.c_str() + (length - (kRoom - 3)));
  }
  printAt(layout.titleRow, 1, kTitle);
  console = saved;
}

void drawStatusBar() {
  Console saved = console;
  mouseHide();
  console.transparentSpaces = 0;
  console.attr = settings.colorHighlight;
  setWindow(layout.statusRow, 0, layout.statusRow, layout.lastCol);
  clearWindow();
  for (StatusField f : {fieldPrintMode, fieldHeader, fieldAllMarks}) {
    moveTo(layout.statusRow, dividerBefore(f));
    putCell(0xBA);
    printText(kStatusFields[f].text);
  }
  moveTo(layout.statusRow, dividerBefore(fieldBoxGraphics));
  putCell(0xBA);
  drawHeaderState();
  drawPrintMode();
  drawBoxGraphicsText();
  drawIndicator(fieldCol(fieldBlink), 0x0F, settings.colorCursor & 0x80, true);
  drawIndicator(fieldCol(fieldSound), 0x0E, !settings.soundOff, false);
  drawIndicator(fieldCol(fieldAdvance), 0x11, settings.markAdvance, false);
  drawIndicator(fieldCol(fieldNumbers), '#', settings.lineNumbers, false);
  drawIndicator(fieldCol(fieldFilter), 0x15, settings.filterControls, false);
  mouseShow();
  console = saved;
}

void drawFreeSpace() {
  uint64_t freeBytes = 0;
  if (dosFreeSpace(0, &freeBytes) == dosErrInvalidDrive) {
    beep();
    beep();
    return;
  }
  Console saved = console;
  char text[10];
  formatByteCount(freeBytes, text);
  console.transparentSpaces = 0;
  console.attr = settings.colorHighlight;
  printAt(layout.infoRow, 69, text);
  console = saved;
}

void toggleBlink() {
  Console saved = console;
  settings.colorCursor = static_cast<uint8_t>(settings.colorCursor ^ 0x80);
  drawIndicator(fieldCol(fieldBlink), 0x0F, settings.colorCursor & 0x80, true);
  console = saved;
}

void toggleSound() {
  Console saved = console;
  settings.soundOff = settings.soundOff ? 0 : 1;
  drawIndicator(fieldCol(fieldSound), 0x0E, !settings.soundOff, false);
  console = saved;
}

void toggleMarkAdvance() {
  Console saved = console;
  settings.markAdvance = settings.markAdvance ? 0 : 1;
  drawIndicator(fieldCol(fieldAdvance), 0x11, settings.markAdvance, false);
  console = saved;
}

void toggleBoxGraphics() {
  Console saved = console;
  settings.userBoxOn = settings.userBoxOn ? 0 : 1;
  drawBoxGraphicsText();
  console = saved;
}

void toggleFilter() {
  Console saved = console;
  settings.filterControls = settings.filterControls ? 0 : 1;
  drawIndicator(fieldCol(fieldFilter), 0x15, settings.filterControls, false);
  uint8_t indicator = console.attr;
  console = saved;
  console.attr = indicator;  // left at the indicator's colour
}

void toggleLineNumbers() {
  Console saved = console;
  settings.lineNumbers = settings.lineNumbers ? 0 : 1;
  drawIndicator(fieldCol(fieldNumbers), '#', settings.lineNumbers, false);
  beep();
  setWindow(20, 40, 22, 64);
  openWindow();
  drawFrame();
  printAt(21, 43, settings.lineNumbers ? "Line numbering on:" : "Line numbering off:");
  pause(15);
  closeWindow();
  console = saved;
}

void toggleInfoDisplay() {
  listState.infoDisplay = listState.infoDisplay ? 0 : 1;
  if (listState.infoDisplay) return;
  Console saved = console;
  console.attr = settings.colorNormal;
  setWindow(layout.infoRow, 1, layout.infoRow, 78);
  clearWindow();
  console = saved;
}

uint8_t topBarClick() {
  if (!mouse.leftDown || pointerRow() > layout.menuRow) return 0;
  // The item drawn in the pointer's column of the menu bar: an item runs from the divider before
  // it up to the next one, and answers with its highlighted letter.
  const int col = mouse.mouseX / 8;
  int at = 0;
  uint8_t letter = 0;
  bool highlight = false;
  for (const char* p = kMenuItems; *p; ++p) {
    const uint8_t ch = static_cast<uint8_t>(*p);
    if (ch == 0x01) {
      highlight = true;
      continue;
    }
    if (ch == 0xBA && at > 0) {
      if (col < at) return letter;
      letter = 0;
    }
    if (highlight) {
      letter = ch;
      highlight = false;
    }
    ++at;
  }
  return 0;
}

uint8_t statusBarClick() {
  if (!mouse.leftDown || pointerRow() != layout.statusRow) return 0;
  uint8_t result = 0;
  switch (barLabelAt(kStatusFields, pointerCol())) {
    case fieldBlink: toggleBlink(); break;
    case fieldSound: toggleSound(); break;
    case fieldAdvance: toggleMarkAdvance(); break;
    case fieldFilter: {
      Console saved = console;
      toggleFilter();
      console = saved;
      break;
    }
    case fieldNumbers: toggleLineNumbers(); break;
    case fieldPrintMode:
      settings.printMode = settings.printMode >= 3 ? 0 : static_cast<uint8_t>(settings.printMode + 1);
      break;
    case fieldHeader: settings.headerOff = settings.headerOff ? 0 : 1; break;
    case fieldAllMarks: result = 1; break;
    case fieldBoxGraphics: toggleBoxGraphics(); break;
    default: break;
  }
  waitRelease();
  drawStatusBar();
  return result;
}

namespace {

// The Quit menu's window under its menu-bar item, its question and its two answers: what a click
// finds is laid out here once. The frame columns lead to the neighbouring menus.
constexpr uint8_t kQuitTop = 4, kQuitLeft = 56, kQuitBottom = 11, kQuitRight = 79;
constexpr uint8_t kQuitTextCol = kQuitLeft + 1;
constexpr uint8_t kQuitQuestionRow = 5, kQuitYesRow = 7, kQuitNoRow = 9;

// The Quit menu in its window: the frame, the open item box, the question, the answers and the
// bar on the row of the chosen answer.
void drawQuitMenu() {
  console.transparentSpaces = 0;
  console.attr = settings.colorNormal;
  drawFrame();
  moveTo(kQuitTop, 68);
  putCell(0xBC);
  for (int col = 69; col <= 78; ++col) putCell(' ');
  putCell(0xBA);
  // A screen wider than 80 columns runs the menu bar's frame on past the window's right edge:
  // the edge joins it there, under the menu bar's divider.
  if (layout.cols > 80) pokeCell(kQuitTop, kQuitRight, 0xCC, settings.colorNormal);
  console.attr = menuColor;
  console.winLeft = kQuitTextCol;
  printAt(kQuitQuestionRow, kQuitTextCol, "  Quit Quillmark?");
  printAt(kQuitYesRow, kQuitTextCol, "       [Y]es");
  printAt(kQuitNoRow, kQuitTextCol, "       [N]o");
  moveTo(barRow, kQuitTextCol);
  paintBar(settings.colorHighlight);
}

// After a resize: the window cleared and the menu drawn in it again.
void redrawQuitMenu() {
  const Console before = console;
  console.attr = menuColor;
  clearWindow();
  drawQuitMenu();
  console = before;
}

}  // namespace

uint8_t quitMenu() {
  Console saved = console;
  topItem = 9;
  console.transparentSpaces = 0;
  console.attr = menuColor;
  setWindow(kQuitTop, kQuitLeft, kQuitBottom, kQuitRight);
  openWindow();
  setWindowRedraw(nullptr, redrawQuitMenu);
  mouseSetLimits(kQuitLeft * 8, kQuitRight * 8, kQuitYesRow * 8, kQuitNoRow * 8);
  menuItem = 1;
  barRow = kQuitYesRow;
  drawQuitMenu();
  waitRelease();

  uint8_t answer = 0;
  for (;;) {
    if (mouse.mousePresent) {
      mouseRead();
      if (mouse.rightDown) {
        answer = 'N';
        break;
      }
      if (mouse.leftDown) {
        uint8_t row = pointerRow();
        uint8_t col = pointerCol();
        if (col == kQuitLeft) {
          topItem = 8;
          break;
        }
        if (col == kQuitRight) {
          topItem = 1;
          break;
        }
        if (row == kQuitYesRow) {
          answer = 'Y';
          break;
        }
        if (row == kQuitYesRow + 1 || row == kQuitNoRow) {
          answer = 0x1B;
          break;
        }
      }
    }
    uint16_t key = pollKey();
    if (!keyAvailable) {
      idleWait();
      continue;
    }
    uint8_t ch = upcase(keyChar(key));
    if (ch == 0x1B) {
      answer = 0x1B;
      break;
    }
    if (ch == 0x0D) {
      answer = barRow == kQuitYesRow ? 'Y' : 0x1B;
      break;
    }
    if (ch == 'N' || ch == 'Y') {
      answer = ch;
      break;
    }
    if (ch != 0 && ch != 0xE0) continue;
    uint8_t scan = keyScan(key);
    if (scan == keyScan(keyDown) || scan == keyScan(keyUp)) {
      moveTo(barRow, kQuitTextCol);
      paintBar(menuColor);
      barRow = barRow == kQuitYesRow ? kQuitNoRow : kQuitYesRow;
      menuItem = barRow == kQuitYesRow ? 1 : 2;
      moveTo(barRow, kQuitTextCol);
      paintBar(settings.colorHighlight);
    } else if (scan == keyScan(keyRight)) {
      topItem = 1;
      break;
    } else if (scan == keyScan(keyLeft)) {
      topItem = 8;
      break;
    }
  }
  console.attr = saved.attr;
  closeWindow();
  console = saved;
  mouseMainLimits();
  waitRelease();
  return answer;
}
