// The Print pull-down: print mode, header, quality switches, box characters, SKIPS, a manual
// form feed, and the page-count preview of the four print modes.
#include "print/print_menu.h"

#include <algorithm>
#include <memory>


#include "browser/listing.h"
#include "console/bar_labels.h"
#include "console/dialog_draw.h"
#include "console/input.h"
#include "console/main_frame.h"
#include "console/run_state.h"
#include "console/screen.h"
#include "console/windows.h"
#include "platform/dos_files.h"
#include "platform/printer.h"
#include "platform/text_charset.h"
#include "platform/unicode_text.h"
#include "platform/video.h"
#include "print/control_codes.h"
#include "print/page_formatter.h"
#include "print/printer_channel.h"
#include "settings/settings_record.h"

uint8_t countStoppedByEsc;

namespace {

const char* countFileName = "";

constexpr uint8_t kEsc = 0x1B;

const char kPrintMenuText[] =
    "\r"
    "......................................\r"
    "\r"
    "  [P]rint \r"
    "\r"
    "  [H]eader toggle \r"
    "\r"
    "  [ 0] [ 1] [ 2] [ 3]    Changes Pmode\r"
    "\r"
    "  [Alt-P] Preview # of Printed Pages\r"
    "\r"
    "  [F]ormfeed \r"
    "\r"
    "  [B]ox\r"
    "\r"
    "  [Esc]     Abort";

const PullDownMenu kPrintMenu = {
    2,       // number
    8, 49,   // frame columns
    23,      // bottom row
    8,       // first item row
    10,      // text column
    7,       // items
    nullptr,
    "PH  FB ",
    kPrintMenuText,
    5,       // text row
    pullDownPassKeys | pullDownPassClicks,
    0,
    64, 392, 40, 176,
};

// The quality words on the menu's first row, laid out once for the draw and the clicks.
constexpr uint8_t kQualityRow = 5;
enum QualityWord : uint8_t { wordPica, wordNlq, wordCompress, wordSpecial };
const BarLabel kQualityWords[] = {
    {10, "pic\x01" "A", 0}, {21, "\x01" "Nlq", 0}, {27, "\x01" "Compress", 0}, {37, "\x01" "Special", 0}};

void showQuality() {
  const uint8_t on = settings.colorHighlight, off = menuColor;
  const uint8_t states[] = {settings.picaOn, settings.nlqOn, settings.compressOn, settings.specialOn};
  for (uint8_t w = wordPica; w <= wordSpecial; ++w)
    textIn(kQualityRow, kQualityWords[w].col, states[w] ? on : off, kQualityWords[w].text);
}

void showHeaderState() { textIn(10, 39, menuColor, settings.headerOff ? " OFF " : " ON  "); }

void showBoxName() {
  textIn(18, 19, menuColor, settings.userBoxOn ? "User Defined Box Graphics" : "IBM Box Graphics         ");
}

void showModeCells() {
  for (uint8_t m = 0; m < 4; ++m) {
    const uint8_t col = static_cast<uint8_t>(13 + 5 * m);
    const uint8_t colour = (m == settings.printMode) ? settings.colorNormal : menuColor;
    recolorCell(12, col, colour);
    recolorCell(12, static_cast<uint8_t>(col + 1), colour);
  }
}

// The skips switch, on the row above the menu's bottom frame: a click anywhere on its row turns
// it. The filter's note stands in the bottom frame.
uint8_t skipsRow() { return static_cast<uint8_t>(pullDownBottom(kPrintMenu) - 1); }

void showSkips() { textIn(skipsRow(), 21, settings.colorMark, skipsOn ? " SKIPS \x01ON  " : " SKIPS \x01OFF!"); }

void showFilter() {
  if (!settings.filterControls) textIn(pullDownBottom(kPrintMenu), 38, menuColor, "Filter OFF");
}

// The states the menu shows over its items.
void showMenuStates() {
  showQuality();
  showHeaderState();
  showModeCells();
  showBoxName();
  showSkips();
  showFilter();
}

// Pica, NLQ and Compress exclude each other; switching one off leaves all three off.
void switchQuality(uint8_t* which) {
  const uint8_t becomes = *which ? 0 : 1;
  settings.picaOn = 0;
  settings.nlqOn = 0;
  settings.compressOn = 0;
  *which = becomes;
  showQuality();
}

void formFeedFromMenu() {
  sendFormFeedCode();
  // The manual form feed is a printer job of its own.
  prnFinishJob();
  const uint8_t savedAttr = console.attr;
  const uint8_t savedLeft = console.winLeft, savedTop = console.winTop;
  const uint8_t savedRight = console.winRight, savedBottom = console.winBottom;
  openFramedWindow(17, 22, 19, 40, settings.colorNormal, settings.colorNormal);
  textIn(18, 24, settings.colorNormal, "Form Feed sent!");
  beep();
  pause(10);
  closeWindow();
  console.attr = savedAttr;
  setWindow(savedTop, savedLeft, savedBottom, savedRight);
}

void nextPrintMode() {
  settings.printMode = settings.printMode >= 3 ? 0 : static_cast<uint8_t>(settings.printMode + 1);
  drawStatusBar();
}

// The preview of the file under the cursor, from the menu.
void previewFromMenu() {
  previewPageCountsIn(currentFileName, settings.colorHighlight, true);
}

uint8_t countRow;

// While the preview counts a long file, the counted mode's row shows how far through the file the
// count is ("37.5%", columns 61-65), so a file without page ends shows its count at work. The
// figure is drawn every kShareBlocks blocks (the terminal takes it with the next flush) and
// blanked when the mode's count ends; a file of fewer blocks never shows it.
constexpr uint16_t kShareBlocks = 16;
constexpr uint8_t kShareColumn = 61;
bool countShowsShare;
bool shareShown;

void showShare(uint64_t counted, uint64_t fileBytes) {
  if (fileBytes == 0) return;
  uint64_t tenths = counted >= fileBytes ? 999 : counted * 1000 / fileBytes;
  if (tenths > 999) tenths = 999;
  const uint8_t savedAttr = console.attr;
  moveTo(countRow, kShareColumn);
  putCell(tenths >= 100 ? static_cast<uint8_t>('0' + tenths / 100) : ' ');
  putCell(static_cast<uint8_t>('0' + tenths / 10 % 10));
  putCell('.');
  putCell(static_cast<uint8_t>('0' + tenths % 10));
  putCell('%');
  console.attr = savedAttr;
  shareShown = true;
}

void blankShare() {
  if (!shareShown) return;
  const uint8_t savedAttr = console.attr;
  moveTo(countRow, kShareColumn);
  for (int i = 0; i < 5; ++i) putCell(' ');
  console.attr = savedAttr;
  shareShown = false;
}

}  // namespace

uint16_t countPages(uint8_t mode) {
  countStoppedByEsc = 0;
  uint16_t handle = 0;
  if (dosOpen(countFileName, 0, &handle) != dosOk) return 1;
  // The formatter itself lays the file out, on a state of its own, with nothing sent: the pages
  // it counts are the pages the printout has. In the window every page end shows the page begun.
  FormatterState c{};
  c.counting = 1;
  // A route that lays out its own sheets (a rendered page, the print server's text filter) counts
  // them itself: what the formatter would send is laid out as that route's printer lays it out.
  std::unique_ptr<PrnSheetCount> sheets;
  if (prnRouteLaysOutSheets()) {
    sheets = std::make_unique<PrnSheetCount>(pageFormOfSettings());
    c.sheets = sheets.get();
  }
  if (countShowsShare) {
    c.showRow = countRow;
    c.showCol = 45;
    c.showAttr = console.attr;
  }
  PrintLayout layout = layoutFromSettings();
  layout.mode = mode > 3 ? 1 : mode;
  layout.pageRange = 0;
  // An error the printer left (a failed form feed from the menu) is the next job's; the count
  // sends nothing and must not stop on it.
  const uint8_t printerError = prnError;
  prnError = prnErrorNone;
  startFile(c, layout);
  uint64_t fileBytes = 0, counted = 0;
  uint16_t blocks = 0;
  if (countShowsShare) {
    uint64_t start = 0;
    if (dosSeek(handle, 0, 2, &fileBytes) != dosOk || dosSeek(handle, 0, 0, &start) != dosOk) fileBytes = 0;
  }
  for (;;) {
    const uint16_t key = pollKey();
    if (keyAvailable && keyChar(key) == kEsc) {
      countStoppedByEsc = 1;
      break;
    }
    uint16_t got = 0;
    if (dosRead(handle, listArea.fileBuffer, kFileBufferBytes, &got) != dosOk || got == 0) break;
    formatFileBlock(c, handle, listArea.fileBuffer, got);
    formatBytes(c, listArea.fileBuffer, got);
    counted += got;
    if (countShowsShare && ++blocks == kShareBlocks) {
      blocks = 0;
      showShare(counted, fileBytes);
    }
    videoTick();
  }
  dosClose(handle);
  prnError = printerError;
  blankShare();
  if (countStoppedByEsc) return c.pageNumber;
  endFile(c);
  const uint16_t pages = sheets ? static_cast<uint16_t>(std::min(sheets->finish(), 0xFFFF)) : pagesLaidOut(c);
  if (countShowsShare && pages != c.pageNumber) {
    c.pageNumber = pages;
    showPageNumber(c);
  }
  return pages;
}

uint16_t countPagesOf(const char* fileName, uint8_t mode) {
  countFileName = fileName;
  return countPages(mode);
}

void previewPageCountsIn(const char* fileName, uint8_t colour, bool fromPrintMenu) {
  const Console saved = console;
  countFileName = fileName;
  openFramedWindow(15, 0, 22, 79, colour, colour);
  console.winLeft = 1;
  moveTo(16, 1);
  printText(fileName);
  moveTo(16, 13);
  printText(" In print mode   \xBA                 will print     ");
  moveTo(17, 1);
  for (int i = 0; i < 78; ++i) putCell(0xCD);
  for (uint8_t m = 0; m < 4; ++m) {
    moveTo(static_cast<uint8_t>(18 + m), 1);
    printText("                       ");
    putCell(static_cast<uint8_t>('0' + m));
    printText("     \xBA                  1 page(s). ");
  }
  uint8_t stoppedIn = 0xFF;
  countShowsShare = true;
  for (uint8_t m = 0; m < 4; ++m) {
    countRow = static_cast<uint8_t>(18 + m);
    countPages(m);
    if (countStoppedByEsc) {
      stoppedIn = m;
      break;
    }
  }
  countShowsShare = false;
  bool closeAtOnce = false;
  if (stoppedIn != 0xFF) closeAtOnce = !fromPrintMenu || stoppedIn == 1 || stoppedIn == 2;
  if (!closeAtOnce) {
    // A click made while the counts were drawn counts too.
    mousePresses();
    if (!mouse.anyDown) {
      waitRelease();
      waitKeyOrClick();
    }
    waitRelease();
  }
  closeWindow();
  console = saved;
  locate();
}

void previewPageCounts(const char* fileName) { previewPageCountsIn(fileName, settings.colorToday, false); }

uint8_t printMenu() {
  prnNotReady = 0;
  nameUnderCursor();
  const uint16_t pointerX = mouse.savedX, pointerY = mouse.savedY;
  openPullDown(kPrintMenu);
  // The pointer may reach the quality words on row 5, but it starts on the first item.
  mouse.mouseX = static_cast<uint16_t>(kPrintMenu.minX + 8);
  mouse.mouseY = static_cast<uint16_t>(kPrintMenu.firstItemRow * 8);
  mouseSetPos();
  showMenuStates();
  redrawPullDownOnResize(showMenuStates);
  uint8_t result = 0;
  bool leave = false;
  while (!leave) {
    const uint8_t choice = pullDownChoice(kPrintMenu);
    uint8_t action = choice;
    if (choice == pullDownKey) {
      const uint16_t key = pullDownKeyValue;
      const uint8_t ch = keyChar(key);
      if (ch >= '0' && ch <= '3') {
        settings.printMode = static_cast<uint8_t>(ch - '0');
        drawStatusBar();
      } else if (ch == 'A') {
        switchQuality(&settings.picaOn);
      } else if (ch == 'N') {
        switchQuality(&settings.nlqOn);
      } else if (ch == 'C') {
        switchQuality(&settings.compressOn);
      } else if (ch == 'S') {
        settings.specialOn = settings.specialOn ? 0 : 1;
        showQuality();
      } else if (ch == 'O') {
        skipsOn = skipsOn ? 0 : 1;
      } else if (ch == 0 && keyScan(key) == keyScan(keyAltP)) {
        previewFromMenu();
      }
      action = 0xFF;
    } else if (choice == pullDownClick) {
      const uint8_t row = static_cast<uint8_t>(mouse.mouseY / 8);
      const uint8_t col = static_cast<uint8_t>(mouse.mouseX / 8);
      if (row == skipsRow()) {
        skipsOn = skipsOn ? 0 : 1;
      } else if (row == kQualityRow) {
        switch (barLabelAt(kQualityWords, col)) {
          case wordPica: switchQuality(&settings.picaOn); break;
          case wordNlq: switchQuality(&settings.nlqOn); break;
          case wordCompress: switchQuality(&settings.compressOn); break;
          case wordSpecial:
            settings.specialOn = settings.specialOn ? 0 : 1;
            showQuality();
            break;
          default: break;
        }
      }
      action = 0xFF;
    }
    switch (action) {
      case pullDownEsc:
      case pullDownNeighbour:
      case 7:
        leave = true;
        break;
      case 1:
        result = 1;
        leave = true;
        break;
      case 2:
        settings.headerOff = settings.headerOff ? 0 : 1;
        showHeaderState();
        drawStatusBar();
        break;
      case 3:
        nextPrintMode();
        break;
      case 4:
        previewFromMenu();
        break;
      case 5:
        formFeedFromMenu();
        break;
      case 6:
        toggleBoxGraphics();
        showBoxName();
        break;
      default:
        break;
    }
    if (!leave) {
      showSkips();
      showModeCells();
    }
  }
  closePullDown();
  mouse.mouseX = pointerX;
  mouse.mouseY = pointerY;
  return result;
}
