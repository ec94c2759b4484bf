// The View pull-down and the file viewer: 24 rows of text over a key bar, read through the
// 22,800-byte file buffer that slides over the file in 11,400-byte halves.
//
// A line longer than the buffer shows as rows of 22,800 bytes each: a row also ends at every file
// offset that is a multiple of 22,800 and lies at least 22,800 bytes after the start of its line.
// So no key ever reads more than a few buffers' worth to find where a row starts, whatever the
// file holds (a file of zeros without a single line feed included).
#include "browser/viewer.h"

#include <cstring>

#include "browser/listing.h"
#include "console/bar_labels.h"
#include "console/dialog_draw.h"
#include "console/input.h"
#include "console/layout.h"
#include "console/list_page.h"
#include "console/run_state.h"
#include "console/screen.h"
#include "console/windows.h"
#include "platform/dos_files.h"
#include "platform/text_charset.h"
#include "platform/unicode_text.h"
#include "platform/video.h"
#include "settings/settings_record.h"

namespace {

constexpr uint16_t kHalf = 11400;
constexpr uint16_t kWindow = 22800;
constexpr uint16_t kDataFull = 0xFFFF;
constexpr uint64_t kNothingLoaded = ~uint64_t{0};
constexpr uint64_t kLongLine = kWindow;  // the bytes of a row of a longer line

static_assert(kWindow == kFileBufferBytes);

// The key bar on the status row, laid out once for the draw and the clicks.
enum KeyBarLabel : uint8_t { labelEsc, labelPageUp, labelUp, labelDown, labelPageDown, labelHome, labelEnd };
const BarLabel kKeyBar[] = {
    {0, "[~Esc~~]", 0},  {20, "[~Page\xF9" "Up~]", 0}, {32, "[\x18]", 0},  {36, "[\x19]", 0},
    {40, "[~Page\xF9" "Dn~]", 0}, {55, "[~Home~]", 0}, {64, "[~End~]", 0},
};
const char kReadingBox[] = "Reading \x01" "file ... ";
const char kEmptyFile[] = "EMPTY FILE!";

// The viewer's state; it lives only while the viewer is open.
struct ViewerState {
  uint16_t handle;
  uint64_t windowOffset;  // file offset of the window's first byte, or nothing loaded
  uint16_t dataEnd;       // just past the last valid byte, or full
  uint16_t pos;           // reading position in the window
  uint64_t top;           // file offset of the first byte of the top row
  uint8_t endReached;     // 0 no, 1 met while drawing or moving, 2 set by End
  uint8_t startReached;
  uint8_t rowsDrawn;
  uint16_t linesCounted;
  uint8_t singleScreen;
  uint8_t noScroll;
  uint8_t scrolled;
  uint8_t reloaded;
  uint8_t charset;  // the file's text: code page 437 or UTF-8, undecided while only ASCII was read
};
ViewerState view;

uint8_t* windowBytes() { return listArea.fileBuffer; }

uint16_t validBytes() { return view.dataEnd == kDataFull ? kWindow : view.dataEnd; }

// Reads count bytes from the file offset into the window at `at`; a failed read counts as 0.
uint16_t readInto(uint64_t offset, uint16_t at, uint16_t count) {
  uint64_t position = 0;
  if (dosSeek(view.handle, static_cast<int64_t>(offset), 0, &position) != dosOk) return 0;
  uint16_t got = 0;
  if (dosRead(view.handle, windowBytes() + at, count, &got) != dosOk) return 0;
  if (view.charset == charsetUndecided)
    view.charset = charsetAfterBlock(view.charset, view.handle, windowBytes() + at, got);
  return got;
}

void loadWindow(uint64_t offset) {
  view.windowOffset = offset;
  uint16_t got = readInto(offset, 0, kWindow);
  view.dataEnd = got == kWindow ? kDataFull : got;
  view.reloaded = 1;
}

// Makes the byte at the file offset the next one read, loading the window around it when it is
// not inside. Windows always start on a half boundary, with the wanted byte in the upper half
// when the file has text before it.
void placeAt(uint64_t offset) {
  if (view.windowOffset != kNothingLoaded && offset >= view.windowOffset &&
      offset - view.windowOffset <= validBytes()) {
    view.pos = static_cast<uint16_t>(offset - view.windowOffset);
    return;
  }
  uint64_t start = offset / kHalf * kHalf;
  if (start >= kHalf) start -= kHalf;
  loadWindow(start);
  uint64_t into = offset - start;
  view.pos = into > validBytes() ? validBytes() : static_cast<uint16_t>(into);
}

uint64_t positionOffset() { return view.windowOffset + view.pos; }

bool nextByte(uint8_t* byte) {
  for (;;) {
    if (view.dataEnd != kDataFull && view.pos >= view.dataEnd) {
      view.endReached = 1;
      return false;
    }
    if (view.pos < kWindow) {
      *byte = windowBytes()[view.pos++];
      return true;
    }
    // At the window's end: the upper half becomes the lower half and the next half is read.
    std::memmove(windowBytes(), windowBytes() + kHalf, kHalf);
    view.pos = kHalf;
    uint16_t got = readInto(view.windowOffset + kWindow, kHalf, kHalf);
    view.windowOffset += kHalf;
    view.dataEnd = got == kHalf ? kDataFull : static_cast<uint16_t>(kHalf + got);
    view.reloaded = 1;
  }
}

// The byte that nextByte would give, without taking it (and without marking the end).
bool peekByte(uint8_t* byte) {
  if (view.dataEnd != kDataFull && view.pos >= view.dataEnd) return false;
  if (!nextByte(byte)) return false;
  --view.pos;
  return true;
}

bool previousByte(uint8_t* byte) {
  for (;;) {
    if (view.pos > 0) {
      *byte = windowBytes()[--view.pos];
      return true;
    }
    if (view.windowOffset == 0) return false;
    // At the window's start: the lower half becomes the upper half and the half before is read.
    uint16_t oldEnd = view.dataEnd;
    std::memmove(windowBytes() + kHalf, windowBytes(), kHalf);
    view.windowOffset -= kHalf;
    uint16_t got = readInto(view.windowOffset, 0, kHalf);
    view.reloaded = 1;
    if (got < kHalf) {
      // A read error ends the data where the read stopped.
      view.dataEnd = got;
      view.pos = got;
      continue;
    }
    // The upper half now holds what was the lower half: it is whole unless the data ended in it.
    view.dataEnd = (oldEnd == kDataFull || oldEnd >= kHalf) ? kDataFull
                                                            : static_cast<uint16_t>(oldEnd + kHalf);
    view.pos = kHalf;
  }
}

// The cells of the UTF-8 character that starts with `lead`, its other bytes read on; a sequence
// that breaks off shows as one replacement mark and leaves the byte that broke it to be read
// again. Returns how many cells (0-3).
uint8_t utf8Cells(uint8_t lead, uint8_t cells[3]) {
  Utf8Decoder d{};
  char32_t cp = 0;
  uint8_t step = utf8Step(d, lead, &cp);
  uint8_t byte = 0;
  while (step == utf8More) {
    if (!nextByte(&byte)) break;  // the file ends inside the character
    step = utf8Step(d, byte, &cp);
    if (step == utf8InvalidThen) --view.pos;
  }
  if (step == utf8Character) return cp437ForCharacter(cp, cells, true);
  cells[0] = kCp437Replacement;
  return 1;
}

// The bytes of one grapheme cluster read at most; a longer cluster goes on as another.
constexpr size_t kClusterBytes = 64;

// Reads the rest of the grapheme cluster that starts with `lead` (the bytes from 0x80 up that
// follow it, up to `cut`, the offset where the row's text is cut) and leaves every byte after
// the cluster to be read again. Returns the cluster.
Grapheme readCluster(uint8_t lead, uint64_t cut) {
  uint8_t bytes[kClusterBytes];
  size_t n = 0;
  bytes[n++] = lead;
  uint8_t byte = 0;
  while (n < kClusterBytes && positionOffset() != cut && peekByte(&byte) && byte >= 0x80) {
    nextByte(&byte);
    bytes[n++] = byte;
  }
  Grapheme g;
  const size_t taken = nextGrapheme(bytes, n, &g);
  view.pos = static_cast<uint16_t>(view.pos - (n - taken));
  return g;
}

void putText(uint8_t row, uint8_t col, uint8_t ch, uint8_t attribute) {
  screenCell(row, col) = cp437Cell(ch, attribute);
}

void clearRowsFrom(uint8_t row, uint8_t col) {
  for (; row < layout.viewRows(); ++row, col = 0) {
    for (uint8_t c = col; c < layout.viewCols; ++c) putText(row, c, ' ', settings.colorNormal);
  }
}

void clearTextArea() {
  mouseHide();
  clearRowsFrom(0, 0);
  mouseShow();
}

void scrollTextUp() {
  if (view.noScroll || view.scrolled) return;
  mouseHide();
  biosScrollUp(1, settings.colorNormal, 0, 0, layout.viewRows() - 1, layout.lastCol);
  mouseShow();
  view.scrolled = 1;
}

void scrollTextDown() {
  if (view.noScroll || view.scrolled) return;
  mouseHide();
  biosScrollDown(1, settings.colorNormal, 0, 0, layout.viewRows() - 1, layout.lastCol);
  mouseShow();
  view.scrolled = 1;
}

void home() {
  view.endReached = 0;
  view.startReached = 0;
  view.linesCounted = 1;
  if (view.windowOffset != 0) loadWindow(0);
  view.top = 0;
  view.pos = 0;
  clearTextArea();
}

// The first offset past `lineStart` where a row of that line is cut: the first multiple of the
// long-line length at least that far from the line's start.
uint64_t firstCut(uint64_t lineStart) {
  uint64_t at = lineStart + kLongLine;
  return (at + kLongLine - 1) / kLongLine * kLongLine;
}

// The start of the line that the row starting at `rowStart` belongs to, as far as the cuts need
// it: the row itself after a line feed (or at the start of the file), else a long line's row,
// whose line began at least a long line's length before.
uint64_t lineStartOf(uint64_t rowStart) {
  if (rowStart == 0) return 0;
  placeAt(rowStart);
  uint8_t byte = 0;
  if (previousByte(&byte) && byte == 0x0A) return rowStart;
  return rowStart >= kLongLine ? rowStart - kLongLine : 0;
}

// Where the row after the one starting at `rowStart` starts; false at the end of the file.
bool nextRowStart(uint64_t rowStart, uint64_t* next) {
  uint64_t cut = firstCut(lineStartOf(rowStart));
  while (cut <= rowStart) cut += kLongLine;
  placeAt(rowStart);
  uint8_t byte = 0;
  for (;;) {
    if (!nextByte(&byte)) return false;
    const uint64_t at = positionOffset();
    if (byte == 0x0A || at == cut) {
      *next = at;
      return true;
    }
  }
}

// Where the row before the one starting at `rowStart` starts; false when that is the start of the
// file. Reads back to the first line feed, or to one long line's length below the last cut before
// `rowStart`, whichever comes first.
bool previousRowStart(uint64_t rowStart, uint64_t* previous) {
  if (rowStart < 2) return false;
  placeAt(rowStart - 1);  // the byte just before the row (its line feed) is passed over
  uint64_t cut = 0;       // a cut below rowStart, taken when no line feed lies close below it
  uint8_t byte = 0;
  while (previousByte(&byte)) {
    const uint64_t after = positionOffset() + 1;  // a row would start after this byte
    if (cut != 0 && after + kLongLine <= cut) break;
    if (byte == 0x0A) {
      *previous = after;
      return true;
    }
    if (cut == 0 && after % kLongLine == 0) cut = after;
  }
  if (cut == 0) return false;
  *previous = cut;
  return true;
}

// One line down; false when nothing moved.
bool lineDown() {
  if (view.endReached) return false;
  uint64_t next = 0;
  if (!nextRowStart(view.top, &next)) {
    // The last line: top stays at its start.
    view.endReached = 1;
    return false;
  }
  view.top = next;
  scrollTextUp();
  return true;
}

void lineUp() {
  view.endReached = 0;
  uint64_t previous = 0;
  if (previousRowStart(view.top, &previous)) {
    view.top = previous;
    scrollTextDown();
    return;
  }
  home();
  view.startReached = 1;
}

void pageDown() {
  view.noScroll = 1;
  for (int i = 0; i < layout.viewRows() && !view.endReached; ++i) lineDown();
  view.noScroll = 0;
  clearTextArea();
}

void pageUp() {
  view.noScroll = 1;
  view.startReached = 0;
  for (int i = 0; i < layout.viewRows() && !view.startReached; ++i) lineUp();
  view.noScroll = 0;
  clearTextArea();
}

void showReadingBox() {
  mouseHide();
  uint8_t attribute = console.attr;
  console.attr = settings.colorNormal;
  setWindow(7, 30, 9, 50);
  clearWindow();
  drawFrame();
  moveTo(8, 32);
  printText(kReadingBox);
  console.attr = attribute;
  mouseShow();
  videoFlush();
}

// End: the last line on the bottom row and the 23 lines before it. The row that starts the last
// screen is found by stepping back row by row from the end of the file, so the time taken does
// not grow with the file.
void end() {
  if (view.endReached == 2) return;
  showReadingBox();
  uint64_t size = 0;
  dosSeek(view.handle, 0, 2, &size);
  // The rows that start at or before the end: the one after a final line feed counts too.
  uint64_t target = 0;
  int rows = 0;
  uint64_t from = size + 1;
  uint64_t start = 0;
  while (rows < layout.viewRows() && previousRowStart(from, &start)) {
    target = start;
    from = start;
    ++rows;
  }
  // Fewer rows than a screen: the screen starts at the second line, as paging up to the start and
  // one line down gives.
  placeAt(target);
  view.top = target;
  view.startReached = 0;
  view.endReached = rows == 0 ? 1 : 2;
  clearTextArea();
}

// Draws rows 0-23 from top; true when the end of the file was met.
bool drawScreen() {
  mouseHide();
  uint64_t cut = firstCut(lineStartOf(view.top));
  while (cut <= view.top) cut += kLongLine;
  placeAt(view.top);
  if (view.reloaded) {
    clearRowsFrom(0, 0);
    view.reloaded = 0;
  }
  view.scrolled = 0;
  view.rowsDrawn = 0;
  uint8_t row = 0;
  uint8_t col = 0;     // column counter of the row (may pass 79)
  uint8_t shown = 0;   // one past the rightmost column written on the row
  bool passOver = false;
  bool endMet = false;
  uint8_t byte = 0;
  const uint8_t normal = settings.colorNormal;
  auto show = [&](uint8_t ch) {
    if (col >= layout.viewCols) {
      passOver = true;
      return;
    }
    putText(row, col, ch, normal);
    ++col;
    if (col > shown) shown = col;
  };
  // A UTF-8 file on a UTF-8 terminal: each grapheme cluster in its cells, as the terminal shows
  // it; a wide one that the row's end would cut is not shown, as the characters after it.
  const bool clusters = view.charset == charsetUtf8 && screenShowsUtf8();
  auto showCluster = [&](const Grapheme& g) {
    if (g.columns == 0) return;
    if (col + g.columns > layout.viewCols) {
      passOver = true;
      return;
    }
    const bool wide = g.columns == 2;
    screenCell(row, col) = Cell{clusterCharacter(g), normal, static_cast<uint8_t>(wide ? kCellWide : 0)};
    if (wide) screenCell(row, col + 1) = Cell{0, normal, kCellTail};
    col = static_cast<uint8_t>(col + g.columns);
    if (col > shown) shown = col;
  };
  // One byte of a row's text.
  auto text = [&]() {
    if (byte == 0x0D || byte == 0x1A || passOver) return;
    if (byte == 0x09) {
      for (int n = 8 - (col & 7); n > 0 && !passOver; --n) show(' ');
      return;
    }
    if (byte == 0x08) {
      if (col > 0) --col;
      return;
    }
    if (byte < 0x20 && settings.filterControls == 1) return;
    if (clusters && byte >= 0x20 && byte != 0x7F) {
      uint8_t after = 0;
      if (byte >= 0x80 || (positionOffset() != cut && peekByte(&after) && after >= 0x80)) {
        showCluster(readCluster(byte, cut));
        return;
      }
    }
    if (byte >= 0x80 && view.charset == charsetUtf8) {
      // A character that a long line's cut would split shows as one replacement mark.
      const uint64_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
      if (positionOffset() + length - 1 > cut) {
        show(kCp437Replacement);
        return;
      }
      uint8_t cells[3];
      const uint8_t n = utf8Cells(byte, cells);
      for (uint8_t k = 0; k < n; ++k) show(cells[k]);
      return;
    }
    show(byte);
  };
  for (;;) {
    if (!nextByte(&byte)) {
      endMet = true;
      break;
    }
    if (byte != 0x0A) {
      text();
      if (positionOffset() != cut) continue;
      cut += kLongLine;  // a long line goes on in the next row
    } else {
      cut = firstCut(positionOffset());
    }
    for (uint8_t c = shown; c < layout.viewCols; ++c) putText(row, c, ' ', normal);
    ++view.rowsDrawn;
    ++view.linesCounted;
    ++row;
    col = 0;
    shown = 0;
    passOver = false;
    if (row >= layout.viewRows()) break;
  }
  if (endMet) clearRowsFrom(row, shown);
  mouseShow();
  return endMet;
}

// Draws the screen; a page that met the end with 12 or fewer line ends becomes the last full
// screen instead.
void redraw() {
  bool endMet = drawScreen();
  if (!view.singleScreen && endMet && view.rowsDrawn <= 12) {
    end();
    drawScreen();
  }
}

void drawKeyBar() {
  mouseHide();
  uint8_t attribute = console.attr;
  console.attr = menuColor;
  setWindow(layout.statusRow, 0, layout.statusRow, layout.lastCol);
  clearWindow();
  console.attr = settings.colorHighlight;
  console.transparentSpaces = 1;
  for (const BarLabel& label : kKeyBar) {
    moveTo(layout.statusRow, label.col);
    printText(label.text);
  }
  console.transparentSpaces = 0;
  console.attr = attribute;
  mouseShow();
}

bool isExtended(uint16_t key, uint16_t wanted) {
  return (keyChar(key) == 0 || keyChar(key) == 0xE0) && keyScan(key) == keyScan(wanted);
}

// Acts on a key; false when the viewer is to close.
bool viewerKey(uint16_t key) {
  if (keyChar(key) == 0x1B) return false;
  if (view.singleScreen) return true;
  if (isExtended(key, keyPgDn)) {
    if (view.endReached != 1) pageDown();
  } else if (isExtended(key, keyPgUp)) {
    pageUp();
  } else if (isExtended(key, keyHome)) {
    home();
  } else if (isExtended(key, keyEnd)) {
    end();
  } else if (isExtended(key, keyDown)) {
    lineDown();
  } else if (isExtended(key, keyUp)) {
    lineUp();
  }
  redraw();
  return true;
}

// A pause after a repeated click action, so that a held button repeats at the scroll speed and
// the loop always waits a little between repeats.
void repeatPause(int delays) {
  for (int i = 0; i < delays; ++i) scrollDelay();
  if (settings.scrollSpeed >= 100) idleWait();
}

// Acts on a left click on the key bar; false when the viewer is to close.
bool viewerClick() {
  const int label = barLabelAt(kKeyBar, mouse.mouseX / 8);
  if (label == labelEsc) {
    waitRelease();
    return false;
  }
  if (view.singleScreen) {
    waitRelease();
    return true;
  }
  if (label == labelPageUp) {
    repeatPause(2);
    pageUp();
    redraw();
  } else if (label == labelUp) {
    lineUp();
    redraw();
    repeatPause(1);
  } else if (label == labelDown && view.endReached != 1) {
    lineDown();
    redraw();
    repeatPause(1);
  } else if (label == labelPageDown && view.endReached != 1) {
    pageDown();
    redraw();
    repeatPause(2);
  } else if (label == labelHome) {
    home();
    redraw();
    waitRelease();
  } else if (label == labelEnd) {
    end();
    redraw();
    waitRelease();
  } else {
    waitRelease();
  }
  return true;
}

// The wheel: three lines a notch, each as a click on a scroll arrow (paced by the scroll speed).
void viewerWheel(int16_t notches) {
  if (view.singleScreen) return;
  for (; notches != 0; notches = static_cast<int16_t>(notches > 0 ? notches - 1 : notches + 1)) {
    for (int i = 0; i < 3; ++i) {
      if (notches > 0 && view.endReached == 1) return;
      if (notches > 0) lineDown();
      else lineUp();
      redraw();
      scrollDelay();
    }
  }
}

const char* const kViewItems[] = {"[V]iew file", "[Esc]  Abort"};
// A left click on any row but the view item's closes the menu.
const PullDownMenu kViewMenu = {1, 0, 17, 10, 6, 2, 2, kViewItems, "V ", nullptr, 0, pullDownPassClicks};

}  // namespace

uint8_t viewMenu() {
  openPullDown(kViewMenu);
  uint8_t choice = pullDownChoice(kViewMenu);
  closePullDown();
  if (choice == 1) {
    topItem = 10;
    return 1;
  }
  return 0;
}

// The viewer in a new size: the text from the same top line in as many rows and columns as fit,
// and the key bar on the last row.
void redrawViewerInNewSize() {
  const uint16_t counted = view.linesCounted;
  console.attr = settings.colorNormal;
  clearTextArea();
  drawScreen();
  view.linesCounted = counted;
  drawKeyBar();
  mouseSetLimits(8, 77 * 8, layout.statusRow * 8, layout.statusRow * 8);
}

void viewFile() {
  nameUnderCursor();
  Console saved = console;
  std::memset(&view, 0, sizeof view);
  view.windowOffset = kNothingLoaded;
  view.charset = charsetSetting();

  console.attr = settings.colorNormal;
  setWindow(0, 0, layout.lastRow, layout.lastCol);
  openWindow();
  mouseSetLimits(8, 77 * 8, layout.statusRow * 8, layout.statusRow * 8);
  mouse.mouseX = 35 * 8;
  mouse.mouseY = layout.statusRow * 8;
  mouseSetPos();
  drawKeyBar();

  uint16_t attribute = 0;
  bool opened = false;
  if (currentFileName[0] != 0 && dosGetAttributes(currentFileName, &attribute) == dosOk &&
      !(attribute & dosAttrDirectory)) {
    const uint16_t openError = dosOpen(currentFileName, 0, &view.handle);
    opened = openError == dosOk;
    // A file that cannot be read says why instead of showing nothing.
    if (!opened) notTextFileWindow(dosReasonFor(openError));
  }
  if (opened) {
    uint64_t size = 0;
    if (dosSeek(view.handle, 0, 2, &size) != dosOk || size == 0) {
      console.attr = settings.colorHighlight;
      moveTo(12, 35);
      printText(kEmptyFile);
      beep();
      pause(20);
    } else {
      home();
      redrawCoveringScreen = redrawViewerInNewSize;
      drawScreen();
      if (view.linesCounted <= layout.viewRows()) view.singleScreen = 1;
      drawKeyBar();
      mouseWheel();  // notches turned before the file was shown do not count
      for (;;) {
        if (mouse.mousePresent) {
          mouseRead();
          if (mouse.rightDown) {
            waitRelease();
            break;
          }
          if (mouse.leftDown) {
            if (!viewerClick()) break;
            drawKeyBar();
            continue;
          }
        }
        uint16_t key = pollKey();
        if (!keyAvailable) {
          if (const int16_t notches = mouseWheel()) {
            viewerWheel(notches);
            drawKeyBar();
            continue;
          }
          idleWait();
          continue;
        }
        flushKeys();
        if (!viewerKey(key)) break;
        drawKeyBar();
      }
    }
  }
  redrawCoveringScreen = nullptr;
  if (opened) dosClose(view.handle);
  closeWindow();
  listState.skipSortBox = 1;
  console = saved;
  locate();
  mouseMainLimits();
  mouse.mouseX = static_cast<uint16_t>(console.cursorCol * 8);
  mouse.mouseY = static_cast<uint16_t>(console.cursorRow * 8);
  mouseSetPos();
}
