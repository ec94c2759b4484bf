// The user-defined box characters: their editor and the sample box of the DEFAULT SETTINGS screen.
#include "console/input.h"
#include "console/screen.h"
#include "console/windows.h"
#include "console/dialog_draw.h"
#include "settings/settings_menus.h"
#include "settings/settings_record.h"

namespace {

// The single-line characters in the order of userBoxChars: the four corners, cross, vertical,
// horizontal, left, right, top and bottom tee.
const uint8_t ibmBoxChars[11] = {0xDA, 0xBF, 0xC0, 0xD9, 0xC5, 0xB3, 0xC4, 0xC3, 0xB4, 0xC2, 0xC1};
enum : uint8_t { TL, TR, BL, BR, CROSS, VERT, HORZ, LTEE, RTEE, TTEE, BTEE, OTHER };

// Reads one replacement at row 15, column 30; false after Esc.
bool askReplacement(uint8_t* target) {
  cellAt(15, 30, *target);
  LineBuffer field{};
  field.maxLength = 1;
  editFieldAt(15, 30, field);
  if (field.count == lineCancelled) return false;
  if (field.count > 0) *target = field.text[0];
  return true;
}

}  // namespace

void editBoxChars() {
  ConsoleView view = saveView();
  openFramedWindow(12, 5, 17, 50, settings.colorNormal, settings.colorNormal);
  textAt(13, 7, "Change IBM Character");
  textAt(15, 7, "                 to:");
  bool answered = true;
  for (int i = 0; i < 11 && answered; ++i) {
    cellAt(13, 30, ibmBoxChars[i]);
    answered = askReplacement(&settings.userBoxChars[i]);
  }
  if (answered) {
    textAt(13, 30, "Other characters\r       above 127");
    askReplacement(&settings.userBoxChars[OTHER]);
  }
  closeWindow();
  restoreView(view);
  hideCursor();
}

void drawBoxSample(uint8_t userDefined) {
  ConsoleView view = saveView();
  const uint8_t* c = userDefined ? settings.userBoxChars : ibmBoxChars;
  const uint8_t rows[5][5] = {
      {c[TL], c[HORZ], c[TTEE], c[HORZ], c[TR]},
      {c[VERT], ' ', c[VERT], ' ', c[VERT]},
      {c[LTEE], c[HORZ], c[CROSS], c[HORZ], c[RTEE]},
      {c[VERT], ' ', c[VERT], ' ', c[VERT]},
      {c[BL], c[HORZ], c[BTEE], c[HORZ], c[BR]},
  };
  console.attr = menuColor;
  for (uint8_t r = 0; r < 5; ++r) {
    moveTo(static_cast<uint8_t>(9 + r), 44);
    for (uint8_t k = 0; k < 5; ++k) putCell(rows[r][k]);
  }
  // The replacement of every other character; blanks when the IBM characters are shown, so that
  // switching back removes it.
  uint8_t other = userDefined ? settings.userBoxChars[OTHER] : ' ';
  moveTo(15, 44);
  for (int k = 0; k < 5; ++k) putCell(other);
  restoreView(view);
}
