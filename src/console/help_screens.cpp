// The Help pull-down, the full help screen of the file list's keys and the three key-help screens.
#include "console/layout.h"
#include "console/help.h"

#include <cstring>

#include "console/dialog_draw.h"
#include "console/input.h"
#include "console/run_state.h"
#include "console/screen.h"
#include "console/windows.h"
#include "settings/settings_record.h"

// A separate literal, because a letter such as A or E straight after the escape would be read as
// another hex digit.
#define HL "\x01"
#define ARROW "\xCD"  // the run of 0xCD padding a key label to nine columns

// The key-help screen showing, or 0 when none is.
uint8_t helpKind;

namespace {

// actOnHelpItem takes these by number from 1, so the order must match its cases; "HACM " below
// follows it too, with a blank in the place of [Esc].
const char* const helpMenuItems[] = {"[H]elp screen", "[A]lt-keys", "[C]trl-keys", "[M]ouse help",
                                     "[Esc]  Abort"};
const PullDownMenu helpPullDown = {8, 54, 79, 16, 6, 60, 5, helpMenuItems, "HACM ",
                                   nullptr, 0, pullDownQuitOnQ | pullDownPassKeys};

// Twenty-three lines, just filling rows 1 to 23 inside the frame of a 25-row screen. The blank
// line must stay: drawHelpScreen finds it by its double line break to shorten the text.
const char helpScreenText[] =
    "Use the cursor keys to move to the file you want to print.\r"
    "[Home] = top-left       [End] = bottom-right\r"
    "The space bar will mark or unmark the files.\r"
    "\r"
    "[ H]\xCD\xCD\xCD\xCD\xCD\x10 Help menu\r"
    "[ S]\xCD\xCD\xCD\xCD\xCD\x10 Settings\r"
    "[Ctrl-A]\xCD\x10 Shows Ctrl-keys functions\r"
    "[Alt-A]\xCD\xCD\x10 Shows Alt-keys  functions\r"
    "[TAB]\xCD\xCD\xCD\xCD\x10 Mark All Toggle\r"
    "[Page Dn]\x10 Display more Files if any.\r"
    "[ 0]\xCD\xCD\xCD\xCD\xCD\x10 Put you in Print\xFAMode0  normal\r"
    "[ 1]\xCD\xCD\xCD\xCD\xCD\x10 Put you in Print\xFAMode1\r"
    "[ 2]\xCD\xCD\xCD\xCD\xCD\x10 Print\xFAMode2  skips extra blank lines past 1\r"
    "[ 3]\xCD\xCD\xCD\xCD\xCD\x10 Print\xFAMode3  skips most blank lines\r"
    "[Alt-B]\xCD\xCD\x10 Toggle Ibm/User defined Box Graphics\r"
    "[Alt-C]\xCD\xCD\x10 Change Colors\r"
    "[Alt-D]\xCD\xCD\x10 Delete File under cursor\r"
    "[Alt-F]\xCD\xCD\x10 Toggle Cursor Blink\r"
    "[Alt-I]\xCD\xCD\x10 Toggle on/off the Information Display.\r"
    "[Alt-P]\xCD\xCD\x10 Preview # of pages printed for each P_mode\r"
    "[Alt-R]\xCD\xCD\x10 Rename\r"
    "[Alt-S]\xCD\xCD\x10 Toggle Sound\r"
    "[Esc]\xCD\xCD\xCD\xCD\x10 Quit.";

const char altKeysText[] =
    HL "A" HL "L" HL "T" HL "-" HL "K" HL "E" HL "Y" HL "S\r"
    "\r"
    "[Alt-A]    This Alt-Key Screen\r"
    "[Alt-B]    Toggle Ibm/User defined Box Graphics\r"
    "[Alt-C]    Change Colors \r"
    "[Alt-D]    Delete File under cursor\r"
    "[Alt-F]    Toggle Cursor Flash \x0F\r"
    "[Alt-I]    Toggle on/off Information Display.\r"
    "[Alt-M]    Toggle auto Mark advance  \x11\r"
    "[Alt-P]    Preview # of pages printed in each P_mode\r"
    "[Alt-R]    Rename file under cursor\r"
    "[Alt-S]    Toggle Sound   \x0E";

// Thirteen lines, as many as the key-help window holds: with its top at row 10 the title lies on
// the frame line and the last line on row 22, just above the bottom frame.
const char ctrlKeysText[] =
    HL "C" HL "T" HL "R" HL "L" HL "-" HL "K" HL "E" HL "Y" HL "S\r"
    "\r"
    "[Ctrl-A]   This Ctrl-Key Screen\r"
    "[Ctrl-B]   Toggle Mouse Left/Right buttons\r"
    "\r"
    "[Ctrl-F]   Toggle Filter on/off for removing\r"
    "           characters < 32  Except Tabs Lf CR.   \x15\r"
    "\r"
    "[Ctrl-P]   Print file from page n to page n\r"
    "[Ctrl-R]   Refresh screen\r"
    "[Ctrl-S]   Set Mouse Scroll Speed (view)\r"
    "[Ctrl-N]   Toggle Print line numbers\r"
    "[Ctrl-X]   Toggle Sorting > Alpha - Extension - None";

// The longest line takes 65 cells, columns 14 to 78, so this window needs its right frame at
// column 79. The 0xFF stands apart from "F10" to keep the F out of the hex escape.
const char mouseKeysText[] =
    HL "M" HL "O" HL "U" HL "S" HL "E" HL "-" HL "K" HL "E" HL "Y" HL "S"
    "\xFF" "F10=This\xFFscreen\xFF\r"
    "\r"
    "[Ctrl-B]   Reverse Left/Right mouse buttons\r"
    "[Ctrl-S]   Set Mouse Scroll Speed (view)\r"
    "\r"
    "In File display move the mouse pointer to the selected file.\r"
    "Pressing the LEFT button will select the file. Pressing the \r"
    "LEFT button again will View it. If it's a Dir you can go to\r"
    "that path. The RIGHT button will Mark the files.\r"
    "Choose options on the bottom or top menu bar by pointing the\r"
    "mouse and clicking the left button. Inside a menu the LEFT button\r"
    "selects and the RIGHT Escapes.\r"
    "If you reverse the buttons then reverse Left/Right above.";

// After a help screen the pointer stands on the cursor's row at column 55.
void pointerBesideCursor() {
  // Mouse positions count eight units to a cell, so column 55 is 440. The row comes from the
  // console's cursor, so callers restore their view first.
  mouse.mouseX = 55 * 8;
  mouse.mouseY = static_cast<uint16_t>(console.cursorRow * 8);
  mouseSetPos();
}

void actOnHelpItem(uint8_t item) {
  switch (item) {
    case 1: helpScreen(); break;
    case 2: keyHelpScreen(keyHelpAlt); break;
    case 3: keyHelpScreen(keyHelpCtrl); break;
    case 4: keyHelpScreen(keyHelpMouse); break;
    default: break;
  }
}

}  // namespace

// The pull-down stays open under the help screens: each one returns here when it closes, and the
// loop asks for the next choice.
void helpMenu() {
  openPullDown(helpPullDown);
  for (;;) {
    uint8_t choice = pullDownChoice(helpPullDown);
    if (choice == pullDownKey) {
      // F1 has no character, so the zero test rules out a key that shares the scan code but types
      // something. Other keys passed through are dropped.
      if (keyScan(pullDownKeyValue) == keyScan(keyF1) && keyChar(pullDownKeyValue) == 0)
        helpScreen();
      continue;
    }
    if (choice >= 1 && choice <= 4) {
      actOnHelpItem(choice);
      continue;
    }
    // Esc, Q, the Abort item, a right click, or a neighbour (topItem already names it).
    break;
  }
  closePullDown();
}

namespace {

// The help screen over the whole screen, in the screen's size.
void drawHelpScreen() {
  setWindow(0, 0, layout.lastRow, layout.lastCol);
  console.attr = settings.colorNormal;
  clearWindow();
  drawFrame();
  if (layout.rows > 24) {
    textAt(1, 2, helpScreenText);
  } else {
    // One row short: the text goes without its blank line, and every line of it is shown.
    static char shorter[sizeof helpScreenText];
    const char* blank = std::strstr(helpScreenText, "\r\r");
    const size_t head = static_cast<size_t>(blank - helpScreenText) + 1;
    std::memcpy(shorter, helpScreenText, head);
    // Drops the second of the two line breaks: "ab\r\rcd" has head 3, so "ab\r" is followed by
    // "cd" and its terminating zero, which the count includes.
    std::memcpy(shorter + head, blank + 2, sizeof helpScreenText - head - 1);
    textAt(1, 2, shorter);
  }

  // Cleared after the text is drawn, so a help line may not pass column 59; the longest, 58 cells
  // from column 2, ends exactly there.
  setWindow(1, 60, static_cast<uint8_t>(layout.lastRow - 1), 63);
  console.attr = settings.colorHighlight;
  clearWindow();

  console.attr = settings.colorToday;
  textAt(1, 65, "TODAY FILES  \rin this color");
  console.attr = settings.colorHighlight;
  textAt(4, 65, "Directories  \rin this color");
  console.attr = settings.colorMark;
  textAt(7, 65, "Mark files   \rin this color");

  console.attr = settings.colorHighlight;
  // Keys and meanings are two separate texts; they line up on rows 11, 13, 15 and 17 only while
  // both keep the same line breaks.
  textAt(11, 61, "F1\r\rF4\r\rF5\r\rF10");
  console.attr = settings.colorNormal;
  textAt(11, 65, "Help\r\rPick Printer\r\rMake Directory\r\rMouse Help");
}

// The key-help window of helpKind: rows 10-23, above the status bar; on a screen one row short,
// one row higher.
void placeKeyHelp() {
  const uint8_t top = layout.rows < 25 ? 9 : 10;
  setWindow(top, 12, static_cast<uint8_t>(top + 13), helpKind == keyHelpMouse ? 79 : 68);
}

void drawKeyHelp() {
  placeKeyHelp();
  console.attr = menuColor;
  clearWindow();
  console.attr = settings.colorHighlight;
  drawFrame();
  console.attr = menuColor;
  // keyHelpAlt is 0, the value helpKind also has at rest, so the Alt text is the fall-through
  // case.
  const char* text = helpKind == keyHelpMouse ? mouseKeysText
                     : helpKind == keyHelpCtrl ? ctrlKeysText
                                               : altKeysText;
  // Starts on the window's top row, so the title overwrites part of the frame line and has to come
  // after drawFrame.
  textAt(console.winTop, 14, text);
}

}  // namespace

void helpScreen() {
  ConsoleView view = saveView();
  mouseHide();
  setWindow(0, 0, layout.lastRow, layout.lastCol);
  console.attr = settings.colorNormal;
  openWindow();
  // The same routine serves the first drawing and later redraws, so it sets the window, colours
  // and text itself from the current layout and settings.
  setWindowRedraw(nullptr, drawHelpScreen);
  drawHelpScreen();

  holdUntilKeyOrClick();
  closeWindow();
  // Drawing has changed the margins, colour and cursor; they must be back before
  // pointerBesideCursor reads the cursor row.
  restoreView(view);
  pointerBesideCursor();
  mouseShow();
}

void keyHelpScreen(uint8_t kind) {
  ConsoleView view = saveView();
  // Set before placeKeyHelp, which picks the window's width by it, and kept until the screen has
  // closed because a redraw reads it again.
  helpKind = kind;
  mouseHide();
  placeKeyHelp();
  console.attr = menuColor;
  openWindow();
  setWindowRedraw(placeKeyHelp, drawKeyHelp);
  drawKeyHelp();

  holdUntilKeyOrClick();
  closeWindow();
  restoreView(view);
  pointerBesideCursor();
  mouseShow();
  helpKind = 0;
}
