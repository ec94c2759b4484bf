// The small settings dialogs: mouse scroll speed, page length and lines to skip, and the start and
// exit preferences.
#include "console/input.h"
#include "console/screen.h"
#include "console/windows.h"
#include "console/dialog_draw.h"
#include "settings/settings_menus.h"
#include "settings/settings_record.h"

namespace {

// The number dialog: a framed window on rows 10-15, columns 20-60, the question from row 11,
// column 25, and the present value at row 14, column 33.
void drawNumberDialog(const char* question, uint16_t present) {
  console.attr = settings.colorNormal;
  textAt(11, 25, question);
  code3At(14, 33, present);
}

// What a number field gave.
enum class NumberAnswer { esc, empty, value };

// Reads a number of at most three digits at (row, col) until it parses; a failed parse has
// beeped and the field is asked again.
NumberAnswer askNumber(uint8_t row, uint8_t col, uint16_t* value) {
  LineBuffer field{};
  for (;;) {
    moveTo(row, col);
    console.attr = settings.colorNormal;
    for (int i = 0; i < 3; ++i) putCell(' ');
    field.maxLength = 3;
    editFieldAt(row, col, field);
    if (field.count == lineCancelled) return NumberAnswer::esc;
    if (field.count == 0) return NumberAnswer::empty;
    if (parseNumber(field, value)) return NumberAnswer::value;
  }
}

}  // namespace

void askScrollSpeed() {
  ConsoleView view = saveView();
  openFramedWindow(10, 20, 15, 60, settings.colorNormal, settings.colorNormal);
  drawNumberDialog("Enter mouse scroll speed (0-100)\r\r\rSet at:", settings.scrollSpeed);
  uint16_t value = 0;
  if (askNumber(12, 33, &value) == NumberAnswer::value)
    settings.scrollSpeed = static_cast<uint8_t>(value >= 100 ? 100 : value);
  closeWindow();
  restoreView(view);
}

void askPageLength() {
  ConsoleView view = saveView();
  openFramedWindow(10, 20, 15, 60, settings.colorNormal, settings.colorNormal);
  drawNumberDialog("Enter Printer's Line Lenght\r[Esc] to leave\r\rSet at:", settings.pageLength);
  uint16_t value = 0;
  if (askNumber(13, 34, &value) == NumberAnswer::value)
    settings.pageLength = value >= 255 ? 255 : value;
  for (;;) {
    setWindow(10, 20, 15, 60);
    console.attr = settings.colorNormal;
    clearWindow();
    drawFrame();
    drawNumberDialog("Enter lines to skip. (usually 6)\r[Esc] to leave\r\rSet at:",
                     settings.skipLines);
    NumberAnswer answer = askNumber(13, 34, &value);
    if (answer == NumberAnswer::empty) continue;
    if (answer == NumberAnswer::value) settings.skipLines = value >= 255 ? 255 : value;
    break;
  }
  closeWindow();
  restoreView(view);
}

void askStartExitPrefs() {
  ConsoleView view = saveView();
  openFramedWindow(7, 7, 18, 73, settings.colorHighlight, settings.colorHighlight);
  textAt(17, 9, "Pause at Title screen? (Y/N)");
  settings.titlePause = upcase(keyChar(readKey())) == 'N' ? 0 : 1;
  textAt(17, 9, "Clear screen at program exit? (Y/N)");
  settings.clearOnExit = upcase(keyChar(readKey())) == 'Y' ? 1 : 0;
  closeWindow();
  restoreView(view);
  hideCursor();
}
