#include "console/dialog_draw.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "console/input.h"
#include "console/layout.h"
#include "console/main_frame.h"
#include "console/screen.h"
#include "console/windows.h"
#include "platform/dos_files.h"
#include "platform/text_charset.h"
#include "platform/video.h"
#include "settings/settings_record.h"

ConsoleView saveView() {
  // The order must match the declaration in ConsoleView: the fields share one type, so a swapped
  // pair would still compile.
  return ConsoleView{console.cursorRow, console.cursorCol, console.attr,
                     console.winLeft,   console.winTop,    console.winRight,
                     console.winBottom, console.transparentSpaces};
}

void restoreView(const ConsoleView& view) {
  console.cursorRow = view.cursorRow;
  console.cursorCol = view.cursorCol;
  console.attr = view.attr;
  console.winLeft = view.winLeft;
  console.winTop = view.winTop;
  console.winRight = view.winRight;
  console.winBottom = view.winBottom;
  console.transparentSpaces = view.transparentSpaces;
  // Comes after the assignments, so that the cursor follows the restored position.
  locate();
  setCursor();
}

void openFramedWindow(uint8_t top, uint8_t left, uint8_t bottom, uint8_t right, uint8_t fill,
                      uint8_t frame) {
  setWindow(top, left, bottom, right);
  console.attr = fill;
  openWindow();
  console.attr = frame;
  drawFrame();
  console.attr = fill;
}

void textAt(uint8_t row, uint8_t col, const char* text) {
  console.winLeft = col;
  moveTo(row, col);
  printText(text);
}

void textEndAt(uint8_t row, uint8_t col, const char* text, uint8_t room) {
  size_t length = 0;
  while (text[length] != 0) ++length;
  // With room 10 and 25 characters, the dots are followed by the text from offset 18, its last 7.
  // Below 3, room - 3 would be negative and the start would lie past the text's end.
  if (length <= room || room < 3) {
    textAt(row, col, text);
    return;
  }
  textAt(row, col, "...");
  printText(text + (length - (room - 3)));
}

void nameMiddleAt(uint8_t row, uint8_t col, const char* name, uint8_t room) {
  size_t length = 0;
  while (name[length] != 0) ++length;
  size_t head = length, tail = 0;
  if (length > room && room > 3) {
    head = (room - 3u) / 3u;
    tail = room - 3u - head;
  }
  uint8_t at = col;
  const auto put = [&](uint8_t ch) { cellAt(row, at++, ch); };
  for (size_t i = 0; i < head && i < length; ++i) put(static_cast<uint8_t>(name[i]));
  if (tail != 0) {
    for (int i = 0; i < 3; ++i) put('.');
    for (size_t i = length - tail; i < length; ++i) put(static_cast<uint8_t>(name[i]));
  }
}

void hostNameMiddleAt(uint8_t row, uint8_t col, const char* hostName, uint8_t room) {
  static char shown[4 * dosPathRoom];
  if (!screenShowsUtf8()) {
    dosShowHostName(hostName, shown, sizeof shown);
    nameMiddleAt(row, col, shown, room);
    return;
  }
  dosTextHostName(hostName, shown, sizeof shown);
  moveTo(row, col);
  size_t length = 0;
  while (shown[length] != 0) ++length;
  printUtf8Shortened(reinterpret_cast<const uint8_t*>(shown), length, room, room > 3 ? (room - 3) / 3 : room);
}

namespace {

// The reason as cells: its characters (a whole UTF-8 character as one cell on a terminal that shows
// UTF-8, else '?' for each byte that is not plain ASCII; control codes as '?'), and the rows it
// takes: each row the characters [first, end).
struct ReasonLayout {
  std::string text;
  std::vector<size_t> starts;  // where each character starts in text
  std::vector<std::pair<size_t, size_t>> rows;
  std::string unit(size_t i) const {
    const size_t to = i + 1 < starts.size() ? starts[i + 1] : text.size();
    return text.substr(starts[i], to - starts[i]);
  }
};

void addCharacters(ReasonLayout& layout, const char* reason, size_t from, size_t to, bool utf8) {
  const auto* p = reinterpret_cast<const uint8_t*>(reason);
  for (size_t i = from; i < to;) {
    layout.starts.push_back(layout.text.size());
    const uint8_t c = p[i];
    if (c >= 0x20 && c < 0x7F) {
      layout.text += static_cast<char>(c);
      ++i;
      continue;
    }
    const uint8_t length = utf8SequenceLength(c);
    bool whole = utf8 && length != 0 && i + length <= to;
    for (uint8_t k = 1; whole && k < length; ++k) whole = utf8Continuation(p[i + k]);
    if (whole) {
      layout.text.append(reason + i, length);
      i += length;
    } else {
      layout.text += '?';
      ++i;
    }
  }
}

// Greedy rows: a row ends at the last blank that fits, or where the row ends when none does.
// False when more than kReasonRows rows are needed.
bool breakRows(ReasonLayout& layout, size_t width) {
  layout.rows.clear();
  const size_t n = layout.starts.size();
  auto blank = [&](size_t i) { return layout.unit(i) == " "; };
  size_t at = 0;
  while (at < n) {
    while (at < n && blank(at)) ++at;
    if (at >= n) break;
    if (layout.rows.size() == kReasonRows) return false;
    size_t end = at + width;
    if (end >= n) {
      end = n;
    } else if (!blank(end)) {
      size_t b = end;
      while (b > at && !blank(b)) --b;
      if (b > at) end = b;
    }
    layout.rows.emplace_back(at, end);
    at = end;
  }
  return true;
}

ReasonLayout layoutReason(const char* reason, uint8_t width, size_t keepFrom = kKeepNone) {
  ReasonLayout layout;
  if (reason == nullptr || width == 0 || reason[0] == 0) return layout;
  const bool utf8 = screenShowsUtf8();
  size_t length = 0;
  while (reason[length] != 0) ++length;
  addCharacters(layout, reason, 0, length, utf8);
  if (breakRows(layout, width)) return layout;
  // Too long for the rows: the start and the end (which names what happened) with "..." between,
  // filling the rows exactly. The part from keepFrom on (the cause, after a long route or path)
  // stays whole when it leaves the start half a row.
  const size_t room = size_t{kReasonRows} * width;
  size_t tail = (room - 3) / 2 + (room - 3) % 2;
  if (keepFrom < length) {
    ReasonLayout before;
    addCharacters(before, reason, 0, keepFrom, utf8);
    const size_t kept = layout.starts.size() - before.starts.size();
    const size_t most = room - 3 - std::max<size_t>(1, width / 2);
    tail = std::max(tail, std::min(kept, most));
  }
  size_t head = room - 3 - tail;
  // The "..." stays whole on one row: a cut that would split it over the row's end ends the start
  // earlier, the end taking the cells it leaves.
  if (head < width && head + 3 > width && width >= 3) {
    head = width - 3;
    tail = room - 3 - head;
  }
  ReasonLayout whole = layout;
  layout = ReasonLayout();
  const size_t n = whole.starts.size();
  for (size_t i = 0; i < head; ++i) {
    layout.starts.push_back(layout.text.size());
    layout.text += whole.unit(i);
  }
  for (int i = 0; i < 3; ++i) {
    layout.starts.push_back(layout.text.size());
    layout.text += '.';
  }
  for (size_t i = n - tail; i < n; ++i) {
    layout.starts.push_back(layout.text.size());
    layout.text += whole.unit(i);
  }
  for (size_t at = 0; at < layout.starts.size(); at += width)
    layout.rows.emplace_back(at, std::min(at + width, layout.starts.size()));
  return layout;
}

}  // namespace

uint8_t reasonRowCount(const char* reason, uint8_t width, size_t keepFrom) {
  return static_cast<uint8_t>(layoutReason(reason, width, keepFrom).rows.size());
}

void reasonAt(uint8_t row, uint8_t col, uint8_t width, const char* reason, size_t keepFrom) {
  const ReasonLayout layout = layoutReason(reason, width, keepFrom);
  for (size_t r = 0; r < layout.rows.size(); ++r) {
    const auto [first, end] = layout.rows[r];
    const size_t from = layout.starts[first];
    const size_t to = end < layout.starts.size() ? layout.starts[end] : layout.text.size();
    moveTo(static_cast<uint8_t>(row + r), col);
    printUtf8(reinterpret_cast<const uint8_t*>(layout.text.data() + from), to - from, width);
  }
}

namespace {

// The information line's own field ends at column 65; the free space stands at 69-77.
constexpr uint8_t kInfoFieldEnd = 65;
// What the reason on the information line covers: its columns on row 1 (none: first > last), and
// whether it went on onto row 2.
struct InfoReasonCover {
  uint8_t first = 1, last = 0;
  uint8_t clearedTo = 0;  // the cells cleared for it end here
  bool frameRow = false;
};
InfoReasonCover infoCover;

uint8_t infoRowEnd() { return static_cast<uint8_t>(layout.lastCol - 1); }

void clearCells(uint8_t row, uint8_t from, uint8_t to, uint8_t attr) {
  for (int c = from; c <= to; ++c) pokeCell(row, static_cast<uint8_t>(c), ' ', attr);
}

}  // namespace

void infoReasonAt(uint8_t col, uint8_t attr, const char* reason) {
  const ReasonLayout inField = layoutReason(reason, static_cast<uint8_t>(kInfoFieldEnd - col + 1));
  if (inField.rows.empty()) return;
  const Console saved = console;
  console.transparentSpaces = 0;
  console.attr = attr;
  mouseHide();
  uint8_t width = static_cast<uint8_t>(kInfoFieldEnd - col + 1);
  if (inField.rows.size() > 1) width = static_cast<uint8_t>(infoRowEnd() - col + 1);
  const ReasonLayout shown = layoutReason(reason, width);
  const bool frameRow = shown.rows.size() > 1;
  const uint8_t row = layout.infoRow, below = layout.menuFrameRow();
  clearCells(row, col, static_cast<uint8_t>(col + width - 1), attr);
  if (frameRow) clearCells(below, col, static_cast<uint8_t>(col + width - 1), attr);
  setWindow(row, 0, frameRow ? below : row, layout.lastCol);
  reasonAt(row, col, width, reason);
  uint8_t used = 0;
  for (const auto& [first, end] : shown.rows) used = std::max(used, static_cast<uint8_t>(end - first));
  const uint8_t lastCleared = static_cast<uint8_t>(col + width - 1);
  infoCover = {col, static_cast<uint8_t>(col + (frameRow ? width : used) - 1), lastCleared, frameRow};
  mouseShow();
  console = saved;
}

void infoReasonClear(uint8_t attr) {
  if (infoCover.first > infoCover.last) return;
  const InfoReasonCover was = infoCover;
  infoCover = InfoReasonCover{};
  if (was.clearedTo > kInfoFieldEnd) {
    mouseHide();
    clearCells(layout.infoRow, kInfoFieldEnd + 1, was.clearedTo, attr);
    mouseShow();
  }
  if (was.frameRow) drawMenuBar();
}

bool infoReasonCovers(uint8_t col) { return col >= infoCover.first && col <= infoCover.last; }

uint8_t failureBoxReasonWidth(const FailureBox& box) {
  const int width = box.right - box.textCol - (box.framed ? 1 : 0);
  return static_cast<uint8_t>(width > 0 ? width : 0);
}

void openFailureBox(const FailureBox& box) {
  const uint8_t width = failureBoxReasonWidth(box);
  const uint8_t rows = reasonRowCount(box.reason, width, box.reasonKeepFrom);
  const int lastFree = box.bottom - (box.framed ? 1 : 0);
  int bottom = box.bottom;
  const int missing = box.reasonRow + rows - 1 - lastFree;
  if (rows > 0 && missing > 0) bottom += missing;
  if (bottom > layout.lastRow) bottom = layout.lastRow;
  setWindow(box.top, box.left, static_cast<uint8_t>(bottom), box.right);
  console.attr = box.fill;
  openWindow();
  if (box.framed) {
    console.attr = box.frame;
    drawFrame();
    console.attr = box.fill;
  }
  textAt(box.textRow, box.textCol, box.text);
  if (rows > 0) reasonAt(box.reasonRow, box.textCol, width, box.reason, box.reasonKeepFrom);
}

void notTextFileWindow(const char* reason) {
  const uint8_t savedAttr = console.attr;
  const uint8_t savedRow = console.cursorRow, savedCol = console.cursorCol;
  openFailureBox({7, 20, 11, 53, settings.colorHighlight, settings.colorMark, true, 9, 22,
                  "Not a Valid Text File!", 10, reason});
  beep();
  if (reason && reason[0]) {
    // A reason takes longer to read than the box alone stays: it waits for a key.
    waitRelease();
    waitKeyOrClick();
    waitRelease();
  } else {
    pause(11);
  }
  closeWindow();
  console.attr = savedAttr;
  console.cursorRow = savedRow;
  console.cursorCol = savedCol;
  locate();
}

void textIn(uint8_t row, uint8_t col, uint8_t colour, const char* text) {
  const uint8_t saved = console.attr;
  console.attr = colour;
  textAt(row, col, text);
  console.attr = saved;
}

void cellAt(uint8_t row, uint8_t col, uint8_t ch) {
  moveTo(row, col);
  putCell(ch);
}

void code3At(uint8_t row, uint8_t col, uint16_t value) {
  moveTo(row, col);
  // A value loaded from a damaged file may not fit three places; show the most three can.
  writeNumber(value > 999 ? 999 : value, 3, 0);
}

void editFieldAt(uint8_t row, uint8_t col, LineBuffer& buffer) {
  moveTo(row, col);
  setCursor();
  showCursor();
  editLine(buffer);
  hideCursor();
}

void waitRelease() {
  if (!mouse.mousePresent) {
    mouse.anyDown = 0;
    return;
  }
  for (int i = 0; i < 255; ++i) {
    mouseRead();
    if (!mouse.anyDown) return;
    pause(1);
  }
  // Held for too long: ask for the release instead of waiting for ever.
  const Console saved = console;
  openFramedWindow(7, 8, 17, 72, settings.colorHighlight, settings.colorHighlight);
  console.winLeft = 21;
  moveTo(8, 21);
  printText("PLEASE release your Drag button\r\r"
            "on your Mouse, Trackball or other\r\r"
            "pointing device.\r\r"
            "                   THEN PRESS A KEY.");
  mouse.anyDown = 0;
  flushKeys();
  readKey();
  // Any key answers it, Esc too: the button counts as released whether or not its release ever
  // arrives, so that the box does not come back at the next look at the mouse.
  mouseForgetHeld();
  closeWindow();
  console = saved;
  setCursor();
}

void toggleButtonSwap() {
  settings.mouseSwap = settings.mouseSwap ? 0 : 1;
  const Console saved = console;
  openFramedWindow(10, 25, 14, 55, settings.colorNormal, settings.colorNormal);
  moveTo(12, 27);
  printText(settings.mouseSwap ? " MOUSE BUTTONS REVERSE" : "MOUSE BUTTONS SET NORMAL");
  pause(15);
  closeWindow();
  console = saved;
  setCursor();
}
