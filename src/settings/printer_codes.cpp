// The printer model table (F4) and the printer code editor: the seven code slots of the settings
// record typed in code by code as decimal numbers.
#include <algorithm>

#include "console/layout.h"
#include "console/input.h"
#include "console/run_state.h"
#include "console/screen.h"
#include "console/windows.h"
#include "console/dialog_draw.h"
#include "settings/printer_models.h"
#include "settings/settings_menus.h"
#include "settings/settings_record.h"

#define HL "\x01"

constexpr uint8_t E = 0xFF;  // ends a code string

const PrinterModel PrinterModels[kPrinterModelCount] = {
    {{{E}, {E}, {E}, {E}}},                                                  // 1 Generic
    {{{27, 64, 27, 7, E}, {18, 27, 73, 0, E}, {27, 73, 2, E}, {27, 15, E}}},  // 2 Diconix 150
    {{{27, 64, E}, {27, 18, E}, {27, 120, 1, E}, {27, 15, E}}},              // 3 Epson LQ
    {{{27, 64, E}, {18, E}, {27, 71, E}, {15, E}}},                          // 4 Epson FX
    {{{27, 64, E}, {18, 27, 73, 0, E}, {27, 73, 2, E}, {15, E}}},            // 5 Epson FX80
    {{{27, 64, 27, 116, 1, E}, {27, 80, E}, {27, 120, 1, E}, {27, 15, E}}},  // 6 Epson 4000
    {{{27, 55, E}, {18, 27, 72, E}, {27, 71, E}, {15, E}}},                  // 7 IBM Graphic
    {{{27, 55, E}, {18, 27, 73, 0, E}, {27, 73, 2, E}, {15, E}}},            // 8 IBM ProPrinter
    {{{28, 64, 27, 54, E}, {18, 27, 80, E}, {27, 120, 1, E}, {15, E}}},      // 9 Nec P2200
    {{{28, 64, E}, {18, 27, 80, E}, {27, 120, 1, E}, {15, E}}},              // A Nec P5XL
    {{{24, E}, {30, 27, 48, E}, {27, 49, E}, {29, E}}},                      // B Okidata 92/93
    {{{27, 64, 27, 55, E}, {27, 80, E}, {27, 110, E}, {27, 15, E}}},         // C KX-P1091
    {{{27, 109, 2, E}, {18, 27, 120, 0, E}, {27, 120, 1, E}, {27, 15, E}}},  // D KX-P1080i
    {{{27, 64, 26, 50, E}, {18, 27, 120, 0, E}, {27, 120, 1, E}, {15, E}}},  // E KX-P1124
    {{{E}, {27, 19, E}, {27, 18, E}, {27, 20, E}}},                          // F Tandy, Tandy mode
    {{{E}, {27, 18, E}, {27, 73, 2, E}, {27, 15, E}}},                       // G Tandy, IBM mode
    {{{E}, {27, 93, E}, {27, 42, 50, E}, {27, 42, 48, 27, 91, E}}},          // H Toshiba 321
    {{{27, 64, 27, 55, E}, {27, 120, 0, 18, E}, {27, 120, 1, E}, {15, E}}},  // I Citezen MSP
};

int printerModelIndex(uint8_t key) {
  key = upcase(key);
  if (key >= '1' && key <= '9') return key - '1';
  if (key >= 'A' && key <= 'I') return 9 + (key - 'A');
  return -1;
}

namespace {

const char modelMenuText[] =
    "Choose number of printer to install.   [Esc] to Exit.\r"
    "\r"
    " 1. Generic \xAF\xAF\xAF\xAF\xAF\xAF\xAF\xAF\xAF\xAF\xAF Default setting\r"
    " 2. Diconix Inkjet 150\r"
    " 3. Epson LQ\r"
    " 4. Epson FX\r"
    " 5. Epson FX80\r"
    " 6. Epson 4000  ActionPrinter\r"
    " 7. IBM Graphic printer\r"
    " 8. IBM ProPrinter\r"
    " 9. Nec P2200\r"
    " A. Nec P5XL\r"
    " B. Okidata 92/93\r"
    " C. Panasonic KX-P1091\r"
    " D. Panasonic KX-P1080i\r"
    " E. Panasonic KX-P1124\r"
    " F. Tandy DMP 130A     Tandy mode\r"
    " G. Tandy DMP 130A     IBM mode\r"
    " H. Toshiba 321\r"
    " I. Citezen MSP 20/40/50";

// Copies one string of the table up to and including its 0xFF; the rest of the slot stays.
void copyCodeString(uint8_t* slot, const uint8_t* codes) {
  for (int i = 0; i < kModelCodeBytes && i < kCodeSlotBytes; ++i) {
    slot[i] = codes[i];
    if (codes[i] == 0xFF) break;
  }
}

// The editable slots in the order of the overview, with their keys and texts.
struct CodeSlotInfo {
  uint8_t key;
  const char* overview;  // with the highlight markup before its first letter
  uint8_t dot;           // the run of dots up to column 38
  const char* label;     // 28 characters, in the entry window
};
const CodeSlotInfo codeSlots[7] = {
    {'I', HL "Initialize code  ", 0xF9, "Initializing code:          "},
    {'F', HL "FormFeed  ( usually 12) ", 0xFA, "FormFeed   (12):            "},
    {'S', HL "Special  ( User's choice ) ", 0xF9, "Special                     "},
    {'P', HL "Pica (normal) ", 0xFA, "Pica (normal)               "},
    {'C', HL "Compress mode ", 0xF9, "Compress mode               "},
    {'N', HL "Nlq (near letter quality) ", 0xFA, "NLQ                         "},
    {'E', HL "End code ", 0xF9, "End (send at end of print)  "},
};

uint8_t* slotBytes(uint8_t slot) {
  switch (slot) {
    case 0: return settings.codeInit;
    case 1: return settings.codeFormFeed;
    case 2: return settings.codeSpecial;
    case 3: return settings.codePica;
    case 4: return settings.codeCompress;
    case 5: return settings.codeNlq;
    default: return settings.codeEnd;
  }
}

// The model table over the whole screen, in the screen's size.
void drawModelTable() {
  setWindow(0, 0, layout.lastRow, layout.lastCol);
  console.attr = settings.colorNormal;
  clearWindow();
  drawFrame();
  textAt(2, 2, modelMenuText);
}

}  // namespace

void choosePrinterModel() {
  ConsoleView view = saveView();
  setWindow(0, 0, layout.lastRow, layout.lastCol);
  console.attr = settings.colorNormal;
  openWindow();
  setWindowRedraw(nullptr, drawModelTable);
  drawModelTable();
  for (;;) {
    uint16_t key = readKey();
    if (keyChar(key) == 0x1B) break;
    int model = keyChar(key) == 0 ? -1 : printerModelIndex(keyChar(key));
    if (model < 0) continue;
    const PrinterModel& m = PrinterModels[model];
    copyCodeString(settings.codeInit, m.codes[0]);
    copyCodeString(settings.codePica, m.codes[1]);
    copyCodeString(settings.codeNlq, m.codes[2]);
    copyCodeString(settings.codeCompress, m.codes[3]);
    // A set that starts with the reset command resets the printer after every job as well.
    if (settings.codeInit[0] == 27 && settings.codeInit[1] == 64) {
      settings.codeEnd[0] = 27;
      settings.codeEnd[1] = 64;
      settings.codeEnd[2] = 0xFF;
    } else {
      settings.codeEnd[0] = 0xFF;
    }
    break;
  }
  flushKeys();
  closeWindow();
  restoreView(view);
  rescanRequested = 1;
}

void showCodeSlots() {
  ConsoleView view = saveView();
  console.attr = settings.colorNormal;
  for (uint8_t s = 0; s < 7; ++s) {
    uint8_t row = static_cast<uint8_t>(10 + s);
    moveTo(row, 49);
    for (int c = 49; c <= 78; ++c) putCell(' ');
    const uint8_t* slot = slotBytes(s);
    uint8_t col = 49;
    for (int i = 0; i < 10; ++i) {
      if (slot[i] == 0xFF || col >= 77) break;
      code3At(row, col, slot[i]);
      col = static_cast<uint8_t>(col + 4);
    }
  }
  restoreView(view);
}

void editCodeSlot(uint8_t slot) {
  ConsoleView view = saveView();
  const CodeSlotInfo& info = codeSlots[slot];
  uint8_t* bytes = slotBytes(slot);
  // Below the slot's own row, or as low as it goes and still ends above the status bar.
  const uint8_t top = static_cast<uint8_t>(std::min(11 + slot, layout.statusRow - 7));
  const uint8_t hl = settings.colorHighlight;
  openFramedWindow(top, 3, static_cast<uint8_t>(top + 6), 69, hl, hl);

  uint8_t col = 5;
  for (int i = 0; i < 10 && bytes[i] != 0xFF; ++i) {
    code3At(static_cast<uint8_t>(top + 1), col, bytes[i]);
    col = static_cast<uint8_t>(col + 4);
  }
  textAt(static_cast<uint8_t>(top + 5), 5, "[Enter] on blank string when done.");
  textAt(static_cast<uint8_t>(top + 6), 5, "Enter 255 as 1st code to Deselect code to prn");
  textAt(static_cast<uint8_t>(top + 2), 5, "Enter code #       in decimal for:  ");
  printText(info.label);

  uint8_t n = 1;
  uint8_t* p = bytes;
  // How the entry ends: 0 Esc (no end mark), 1 unchanged, 2 end mark written at p.
  int ending = 1;
  LineBuffer field{};
  for (;;) {
    moveTo(static_cast<uint8_t>(top + 2), 17);
    writeNumber(n, 2, 0);
    if (n == 10) {  // nine codes are the most a slot takes
      ending = 2;
      break;
    }
    moveTo(static_cast<uint8_t>(top + 3), 5);
    for (int i = 0; i < 10; ++i) putCell(' ');
    field.maxLength = 3;
    editFieldAt(static_cast<uint8_t>(top + 3), 5, field);
    if (field.count == lineCancelled) {
      ending = 0;
      break;
    }
    if (field.count == 0) {
      ending = n == 1 ? 1 : 2;
      break;
    }
    uint16_t value = 0;
    if (!parseNumber(field, &value)) continue;  // it has beeped; the same code again
    if (value > 255) {
      beep();
      ending = n == 1 ? 1 : 2;
      break;
    }
    *p++ = static_cast<uint8_t>(value);
    code3At(static_cast<uint8_t>(top + 4), static_cast<uint8_t>(5 + 5 * (n - 1)), value);
    ++n;
  }
  if (ending == 2) {
    *p = 0xFF;
    showCodeSlots();
  }
  closeWindow();
  // After Esc the slot already holds the codes accepted so far: show them too.
  if (ending == 0 && n > 1) showCodeSlots();
  restoreView(view);
}

void printerCodeEditor() {
  ConsoleView view = saveView();
  openFramedWindow(6, 0, 19, 79, settings.colorNormal, menuColor);
  console.attr = settings.colorNormal;
  textAt(8, 3, "PRESS HIGHLIGHTED LETTER OF PRINTER CODE TO ADJUST");
  for (uint8_t s = 0; s < 7; ++s) {
    const CodeSlotInfo& info = codeSlots[s];
    textAt(static_cast<uint8_t>(10 + s), 3, info.overview);
    while (console.cursorCol <= 38) {
      putCell(info.dot);
      ++console.cursorCol;
    }
    printText(" SET AS:");
  }
  showCodeSlots();
  for (;;) {
    if (mouse.mousePresent) {
      mouseRead();
      if (mouse.rightDown) break;
    }
    uint16_t k = pollKey();
    if (!keyAvailable) {
      idleWait();
      continue;
    }
    uint8_t key = upcase(keyChar(k));
    if (key == 0x1B) break;
    for (uint8_t s = 0; s < 7; ++s)
      if (codeSlots[s].key == key) {
        editCodeSlot(s);
        break;
      }
  }
  waitRelease();
  closeWindow();
  restoreView(view);
}
