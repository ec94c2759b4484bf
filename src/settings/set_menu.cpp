// The Set pull-down and the DEFAULT SETTINGS screen: the print-related settings shown with their
// values, each changed with one key.
#include "console/input.h"
#include "console/main_frame.h"
#include "console/run_state.h"
#include "console/screen.h"
#include "console/windows.h"
#include "console/dialog_draw.h"
#include "settings/settings_menus.h"
#include "settings/settings_record.h"

#define HL "\x01"

namespace {

const char* const setMenuItems[] = {"[S]ettings ", "[Esc] Abort"};
// Item 2 is the Esc item: its choice closes the menu.
const PullDownMenu setPullDown = {7, 50, 70, 10, 6, 55, 2, setMenuItems, "S "};

// The fixed text of the DEFAULT SETTINGS screen, from row 7, column 3; the hot-key letters carry
// the highlight markup and the blanks run each left text up to column 54.
const char settingsScreenText[] =
    "DEFAULT SETTINGS\r\r"
    "" HL "Box Characters :                                   " HL "Pmode\r\r"
    "" HL "Edit user defined characters                       " HL "Header\r\r"
    "" HL "Change colors                                      " HL "T-printer\r\r"
    "Printer " HL "Setup                                      " HL "New copy date\r\r"
    "[Esc] to leave                                     " HL "LineLenght";

const char* const printModeTexts[] = {"PM0", "PM1", "PM2", "PM3"};

void drawSettingsValues() {
  drawStatusBar();
  drawBoxSample(settings.userBoxOn);
  console.attr = menuColor;
  textAt(9, 65, printModeTexts[settings.printMode > 3 ? 3 : settings.printMode]);
  textAt(11, 64, settings.headerOff == 0 ? " ON  " : " OFF ");
  textAt(13, 64, settings.printerSerial == 1 ? "Serial  " : "Parallel");
  textAt(9, 20, settings.userBoxOn == 0 ? "IBM Box Graphics     " : "User Defined Graphics");
  showNewCopyDate();
}

}  // namespace

void showNewCopyDate() {
  ConsoleView view = saveView();
  console.attr = menuColor;
  textAt(15, 67, (settings.newCopyDate == 1 || settings.newCopyDate == 2) ? " ON  " : " OFF ");
  if (settings.newCopyDate == 2) {
    openFramedWindow(20, 20, 22, 67, settings.colorCursor, settings.colorCursor);
    textAt(21, 22, "CAUTION: unconventional setup. Press a key.");
    // Released before and after, so the click that closes the box is not seen by the screen.
    holdUntilKeyOrClick();
    closeWindow();
    settings.newCopyDate = 1;
  }
  restoreView(view);
}

void defaultSettings() {
  ConsoleView view = saveView();
  mouseHide();
  openFramedWindow(7, 1, 18, 72, menuColor, settings.colorHighlight);
  console.attr = menuColor;
  textAt(7, 3, settingsScreenText);

  bool open = true;
  while (open) {
    drawSettingsValues();
    uint8_t key = 0;
    for (;;) {
      if (mouse.mousePresent) {
        mouseRead();
        if (mouse.rightDown) {
          waitRelease();
          key = 0x1B;
          break;
        }
        if (mouse.leftDown) waitRelease();
      }
      uint16_t k = pollKey();
      if (keyAvailable) {
        key = upcase(keyChar(k));
        break;
      }
      idleWait();
    }
    switch (key) {
      case 'B':
        toggleBoxGraphics();
        break;
      case 'P':
        settings.printMode = settings.printMode >= 3 ? 0 : settings.printMode + 1;
        break;
      case 'E':
        editBoxChars();
        break;
      case 'H':
        settings.headerOff = settings.headerOff == 0 ? 1 : 0;
        break;
      case 'C':
        colorEditor();
        // The new colours need the whole screen rebuilt: the Set menu closes behind this screen.
        open = false;
        break;
      case 'T':
        settings.printerSerial = settings.printerSerial == 1 ? 0 : 1;
        break;
      case 'S':
        printerCodeEditor();
        break;
      case 'N':
        settings.newCopyDate = settings.newCopyDate != 0 ? 0 : 2;
        break;
      case 'L':
        askPageLength();
        break;
      case 0x1B:
        open = false;
        break;
      default:
        break;
    }
  }
  closeWindow();
  restoreView(view);
  mouseShow();
}

void setMenu() {
  refreshRequested = 0;
  openPullDown(setPullDown);
  for (;;) {
    uint8_t choice = pullDownChoice(setPullDown);
    if (choice == 1) {
      defaultSettings();
      if (refreshRequested) break;
      movePullDownBar(setPullDown, 1);
      continue;
    }
    // Esc, the Esc item, or a neighbour (topItem already names it).
    break;
  }
  closePullDown();
}
