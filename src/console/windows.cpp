#include "console/windows.h"

#include <vector>

#include "console/input.h"
#include "console/layout.h"
#include "console/screen.h"
#include "platform/clock.h"
#include "platform/video.h"
#include "settings/settings_record.h"

WindowStack windowStack;

namespace {

constexpr int kHeaderBytes = 6;
// The deepest possible nesting: every node holds at least its header and one cell.
constexpr int kMaxDepth = kWindowStackMostBytes / (kHeaderBytes + 2) + 1;

// Opens that saved nothing (no room, or a rectangle outside the page), counted by the number of
// saved windows beneath them. Windows nest strictly, so the closes that belong to failed opens
// made at one depth come before the close of the window beneath them: a close first uses up the
// failed opens of the current depth and only then restores a saved window.
uint16_t failedOpens[kMaxDepth + 1];

// The saved cells themselves: the cell whose two bytes stand at offset o of the area is
// savedCells[o / 2] (the area holds each cell's byte view, cellByte and attribute).
Cell savedCells[kWindowStackMostBytes / 2];

// Frame characters: top-right, bottom-left, top-left, bottom-right, vertical, horizontal.
constexpr uint8_t kFrame[6] = {0xBB, 0xC8, 0xC9, 0xBC, 0xBA, 0xCD};

uint16_t linkAt(int node) {
  return static_cast<uint16_t>(windowStack.area[node + 4] | (windowStack.area[node + 5] << 8));
}

// Offset of the free node and the number of saved windows before it.
int freeNode(int* depth) {
  int node = 0;
  int count = 0;
  for (;;) {
    const uint16_t link = linkAt(node);
    if (link == 0 || link <= node || link + kHeaderBytes > windowStackRoom()) break;
    node = link;
    ++count;
  }
  if (depth) *depth = count;
  return node;
}

bool rectangleOnPage() {
  return console.winLeft <= console.winRight && console.winTop <= console.winBottom &&
         console.winRight < screenCols && console.winBottom < screenRows;
}

}  // namespace

int windowStackRoom() {
  const int extra = screenRows * screenCols - 2000;
  return kWindowStackBytes + (extra > 0 ? 2 * extra : 0);
}

namespace {

// How each open window is drawn again after a resize, by its place in the stack (0: the bottom
// window).
struct WindowRedraw {
  void (*place)();  // sets the window fields to its rectangle in the new size; none: kept
  void (*draw)();   // draws it in the new size; none: its cells are shown again
  bool wholeScreen; // it covered the whole screen when it opened
};
WindowRedraw redraws[kMaxDepth + 1];

// An open window as it stood before a resize: its rectangle and what it showed.
struct HeldWindow {
  uint8_t left, top, right, bottom;
  std::vector<Cell> shown;
};
std::vector<HeldWindow> heldWindows;

}  // namespace

void setWindowRedraw(void (*place)(), void (*draw)()) {
  int depth = 0;
  freeNode(&depth);
  // The last open saved nothing: it has no window to draw again.
  if (depth == 0 || failedOpens[depth] > 0) return;
  redraws[depth - 1].place = place;
  redraws[depth - 1].draw = draw;
}

void windowsBeforeResize() {
  int depth = 0;
  freeNode(&depth);
  std::vector<int> nodes;
  for (int i = 0, node = 0; i < depth; ++i, node = linkAt(node)) nodes.push_back(node);
  const int rows = screenRows, cols = screenCols;
  std::vector<Cell> image(screenCells, screenCells + rows * cols);
  heldWindows.assign(nodes.size(), {});
  // From the top window down: a window's own cells are what shows once the windows above it
  // are closed.
  for (size_t k = nodes.size(); k-- > 0;) {
    const int node = nodes[k];
    HeldWindow& held = heldWindows[k];
    held.left = windowStack.area[node];
    held.top = windowStack.area[node + 1];
    held.right = windowStack.area[node + 2];
    held.bottom = windowStack.area[node + 3];
    int at = node + kHeaderBytes;
    for (int r = held.top; r <= held.bottom; ++r) {
      for (int c = held.left; c <= held.right; ++c, at += 2) {
        const bool on = r < rows && c < cols;
        held.shown.push_back(on ? image[static_cast<size_t>(r * cols + c)] : cp437Cell(' ', 0x07));
        if (on) image[static_cast<size_t>(r * cols + c)] = savedCells[at / 2];
      }
    }
  }
}

void windowsAfterResize(void (*between)(), int betweenDepth) {
  // The stack is laid out again from the bottom window up, since a window may take another
  // rectangle in the new size: each saves the screen beneath it as now drawn, then shows itself.
  int node = 0;
  for (size_t k = 0; k < heldWindows.size(); ++k) {
    if (between && static_cast<int>(k) == betweenDepth) {
      between();
      between = nullptr;
    }
    const HeldWindow& held = heldWindows[k];
    const WindowRedraw& redraw = redraws[k];
    uint8_t left = held.left, top = held.top, right = held.right, bottom = held.bottom;
    const Console before = console;
    if (redraw.place) {
      redraw.place();
      left = console.winLeft;
      top = console.winTop;
      right = console.winRight;
      bottom = console.winBottom;
    } else if (redraw.wholeScreen) {
      left = 0;
      top = 0;
      right = static_cast<uint8_t>(screenCols - 1);
      bottom = static_cast<uint8_t>(screenRows - 1);
    }
    console = before;
    const int cellBytes = (right - left + 1) * (bottom - top + 1) * 2;
    if (node + 2 * kHeaderBytes + cellBytes >= windowStackRoom()) {
      // No room for it in its new rectangle: it keeps the one it had.
      left = held.left;
      top = held.top;
      right = held.right;
      bottom = held.bottom;
    }
    int at = node + kHeaderBytes;
    for (int r = top; r <= bottom; ++r) {
      for (int c = left; c <= right; ++c, at += 2) {
        const Cell cell = r < screenRows && c < screenCols ? screenCell(r, c) : cp437Cell(' ', 0x07);
        savedCells[at / 2] = cell;
        windowStack.area[at] = cellByte(cell);
        windowStack.area[at + 1] = cell.attr;
      }
    }
    windowStack.area[node + 0] = left;
    windowStack.area[node + 1] = top;
    windowStack.area[node + 2] = right;
    windowStack.area[node + 3] = bottom;
    windowStack.area[node + 4] = static_cast<uint8_t>(at & 0xFF);
    windowStack.area[node + 5] = static_cast<uint8_t>(at >> 8);
    node = at;
    if (redraw.draw) {
      setWindow(top, left, bottom, right);
      redraw.draw();
      console = before;
    } else {
      size_t i = 0;
      for (int r = held.top; r <= held.bottom; ++r)
        for (int c = held.left; c <= held.right; ++c, ++i)
          if (r < screenRows && c < screenCols) screenCell(r, c) = held.shown[i];
    }
  }
  if (between) between();
  // The free node after the last window.
  for (int i = node; i < node + kHeaderBytes && i < kWindowStackMostBytes; ++i) windowStack.area[i] = 0;
  heldWindows.clear();
}

void windowStackReset() {
  for (uint8_t& b : windowStack.area) b = 0;
  for (WindowRedraw& r : redraws) r = {};
  for (uint16_t& n : failedOpens) n = 0;
}

int windowDepth() {
  int depth = 0;
  freeNode(&depth);
  return depth;
}

void openWindow() {
  mouseHide();
  int depth = 0;
  const int node = freeNode(&depth);
  const int width = console.winRight - console.winLeft + 1;
  const int height = console.winBottom - console.winTop + 1;
  const int cellBytes = width * height * 2;
  if (!rectangleOnPage() || node + 12 + cellBytes >= windowStackRoom()) {
    if (failedOpens[depth] < 0xFFFF) ++failedOpens[depth];
    mouseShow();
    return;
  }
  int at = node + kHeaderBytes;
  for (int r = console.winTop; r <= console.winBottom; ++r) {
    for (int c = console.winLeft; c <= console.winRight; ++c, at += 2) {
      const Cell& cell = screenCell(r, c);
      savedCells[at / 2] = cell;
      windowStack.area[at] = cellByte(cell);
      windowStack.area[at + 1] = cell.attr;
    }
  }
  const int link = node + kHeaderBytes + cellBytes;
  windowStack.area[node + 0] = console.winLeft;
  windowStack.area[node + 1] = console.winTop;
  windowStack.area[node + 2] = console.winRight;
  windowStack.area[node + 3] = console.winBottom;
  windowStack.area[node + 4] = static_cast<uint8_t>(link & 0xFF);
  windowStack.area[node + 5] = static_cast<uint8_t>(link >> 8);
  if (depth + 1 <= kMaxDepth) failedOpens[depth + 1] = 0;
  redraws[depth] = {nullptr, nullptr,
                    console.winLeft == 0 && console.winTop == 0 && console.winRight == screenCols - 1 &&
                        console.winBottom == screenRows - 1};
  biosScrollUp(0, console.attr, console.winTop, console.winLeft, console.winBottom, console.winRight);
  mouseShow();
}

void closeWindow() {
  mouseHide();
  int depth = 0;
  freeNode(&depth);
  if (failedOpens[depth] > 0) {
    --failedOpens[depth];
    mouseShow();
    return;
  }
  if (depth == 0) {
    mouseShow();
    return;
  }
  // The top of the stack: the last node whose link is not 0.
  int node = 0;
  for (int i = 1; i < depth; ++i) node = linkAt(node);
  const int link = linkAt(node);
  console.winLeft = windowStack.area[node + 0];
  console.winTop = windowStack.area[node + 1];
  console.winRight = windowStack.area[node + 2];
  console.winBottom = windowStack.area[node + 3];
  int at = node + kHeaderBytes;
  for (int r = console.winTop; r <= console.winBottom; ++r) {
    for (int c = console.winLeft; c <= console.winRight; ++c, at += 2)
      if (r < screenRows && c < screenCols) screenCell(r, c) = savedCells[at / 2];
  }
  for (int i = node; i <= link && i < windowStackRoom(); ++i) windowStack.area[i] = 0;
  redraws[depth - 1] = {};
  mouseShow();
}

void drawFrame() {
  mouseHide();
  const uint8_t a = console.attr;
  const uint8_t top = console.winTop, bottom = console.winBottom;
  const uint8_t left = console.winLeft, right = console.winRight;
  for (int r = top + 1; r < bottom; ++r) {
    pokeCell(static_cast<uint8_t>(r), left, kFrame[4], a);
    pokeCell(static_cast<uint8_t>(r), right, kFrame[4], a);
  }
  for (int c = left + 1; c < right; ++c) {
    pokeCell(top, static_cast<uint8_t>(c), kFrame[5], a);
    pokeCell(bottom, static_cast<uint8_t>(c), kFrame[5], a);
  }
  pokeCell(top, left, kFrame[2], a);
  pokeCell(bottom, right, kFrame[3], a);
  pokeCell(top, right, kFrame[0], a);
  pokeCell(bottom, left, kFrame[1], a);
  mouseShow();
}

// The column at winRight does not scroll. With winRight at 0, winRight - 1 would become column
// 255, hence the early return.
void scrollWindowUp() {
  if (console.winRight == 0) return;
  mouseHide();
  biosScrollUp(1, console.attr, console.winTop, console.winLeft, console.winBottom,
               static_cast<uint8_t>(console.winRight - 1));
  mouseShow();
}

void scrollWindowDown() {
  if (console.winRight == 0) return;
  mouseHide();
  biosScrollDown(1, console.attr, console.winTop, console.winLeft, console.winBottom,
                 static_cast<uint8_t>(console.winRight - 1));
  mouseShow();
}

// Colours the cursor row from winLeft up to, but not including, winRight and leaves the cursor at
// winRight. On rows 0 to 3 neither cells nor cursor change.
void paintBar(uint8_t attribute) {
  if (console.cursorRow < 4) return;
  mouseHide();
  for (int c = console.winLeft; c < console.winRight; ++c)
    recolorCell(console.cursorRow, static_cast<uint8_t>(c), attribute);
  console.cursorCol = console.winRight;
  locate();
  mouseShow();
}

void setPathField(LineBuffer& buffer, uint8_t width) {
  buffer.maxLength = kPathFieldMost;
  buffer.width = width;
  buffer.wholeOrNothing = true;
}

namespace {

// The field from (row, col), `width` columns, scrolled: the end of the text, the cursor on the
// column after it.
void drawScrolledField(const LineBuffer& buffer, uint16_t count, uint8_t row, uint8_t col) {
  const uint8_t width = buffer.width;
  mouseHide();
  if (count < width) {
    for (uint8_t i = 0; i < width; ++i)
      pokeCell(row, static_cast<uint8_t>(col + i), i < count ? buffer.text[i] : ' ', console.attr);
    console.cursorCol = static_cast<uint8_t>(col + count);
  } else {
    const uint16_t shown = static_cast<uint16_t>(width - 2);
    pokeCell(row, col, 0x11, console.attr);
    for (uint16_t i = 0; i < shown; ++i)
      pokeCell(row, static_cast<uint8_t>(col + 1 + i), buffer.text[count - shown + i], console.attr);
    pokeCell(row, static_cast<uint8_t>(col + width - 1), ' ', console.attr);
    console.cursorCol = static_cast<uint8_t>(col + width - 1);
  }
  mouseShow();
  console.cursorRow = row;
  locate();
  setCursor();
}

// A name that did not fit the field whole: said over the field, until a key or a click.
void refuseTooLong(uint8_t row, uint8_t col, uint8_t width) {
  constexpr uint8_t kAlarm = 0x4E;  // yellow on red
  const Console saved = console;
  const uint8_t left = col > 0 ? static_cast<uint8_t>(col - 1) : 0;
  uint16_t right = static_cast<uint16_t>(col + (width < 40 ? 40 : width));
  if (right > 79) right = 79;
  const uint8_t top = row > 0 ? static_cast<uint8_t>(row - 1) : 0;
  const uint8_t bottom = row < layout.lastRow ? static_cast<uint8_t>(row + 1) : layout.lastRow;
  setWindow(top, left, bottom, static_cast<uint8_t>(right));
  console.attr = kAlarm;
  openWindow();
  drawFrame();
  hideCursor();
  moveTo(row, static_cast<uint8_t>(left + 1));
  printText(" Too long: at most 4095 characters");
  beep();
  holdUntilKeyOrClick();
  closeWindow();
  console = saved;
  locate();
}

}  // namespace

void editLine(LineBuffer& buffer) {
  // Room for the characters, the 0x0D and the 0x00 in the text.
  constexpr uint16_t kMostCharacters = sizeof(buffer.text) - 2;
  const uint16_t most = buffer.maxLength < kMostCharacters ? buffer.maxLength : kMostCharacters;
  const uint8_t startRow = console.cursorRow, startCol = console.cursorCol;
  // A width of fewer than three columns cannot show a scrolled text.
  const bool scrolls = buffer.width >= 3;
  uint16_t count = 0;
  bool cancelled = false;
  bool tooLong = false;
  for (;;) {
    const uint16_t key = readKey();
    uint8_t ch = keyChar(key);
    if (ch == 0) {
      if (keyScan(key) != keyScan(keyLeft)) continue;
      ch = 0x08;
    }
    if (ch == 0x0D) break;
    if (ch == 0x1B) {
      cancelled = true;
      break;
    }
    if (ch == 0x08) {
      if (count > 0) {
        --count;
        if (scrolls && count + 1 >= buffer.width) {
          drawScrolledField(buffer, count, startRow, startCol);
        } else {
          stepLeft();
          locate();
          putCell(' ');
          locate();
          setCursor();
        }
      }
      continue;
    }
    if (ch < 0x1A) continue;
    if (count >= most) {
      // The field is full: a name or path is then refused at Enter rather than cut.
      if (buffer.wholeOrNothing) tooLong = true;
      continue;
    }
    buffer.text[count++] = ch;
    if (scrolls && count >= buffer.width) {
      drawScrolledField(buffer, count, startRow, startCol);
    } else {
      locate();
      putCell(ch);
      stepRight();
    }
  }
  if (tooLong && !cancelled) {
    refuseTooLong(startRow, startCol, buffer.width);
    cancelled = true;
  }
  buffer.text[count] = 0x0D;
  buffer.text[count + 1] = 0x00;
  buffer.count = cancelled ? lineCancelled : count;
}

bool parseNumber(const LineBuffer& buffer, uint16_t* value) {
  const uint16_t count = buffer.count;
  bool ok = count <= 5;
  uint32_t v = 0;
  if (ok) {
    const int examined = count == 0 ? 1 : count;
    for (int i = 0; i < examined; ++i) {
      const uint8_t ch = buffer.text[i];
      if (ch < '0' || ch > '9') {
        ok = false;
        break;
      }
      v = v * 10 + static_cast<uint32_t>(ch - '0');
      if (v > 65535) {
        ok = false;
        break;
      }
    }
  }
  if (!ok) {
    beep();
    return false;
  }
  if (value) *value = static_cast<uint16_t>(v);
  return true;
}

void beep() {
  if (settings.soundOff) return;
  speakerBeep();
}

void pause(uint16_t units) { delayMs(30u * units); }
