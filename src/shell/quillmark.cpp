// quillmark: start-up, the screen rebuild, the command loop with its dispatch over the top-bar
// menus, and shutdown.
#include "shell/quillmark.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "browser/drive_dir.h"
#include "browser/file_ops.h"
#include "browser/list_loop.h"
#include "browser/list_model.h"
#include "browser/listing.h"
#include "browser/viewer.h"
#include "console/help.h"
#include "console/input.h"
#include "console/layout.h"
#include "console/list_page.h"
#include "console/main_frame.h"
#include "console/messages.h"
#include "console/run_state.h"
#include "console/screen.h"
#include "console/windows.h"
#include "platform/dos_files.h"
#include "platform/platform.h"
#include "platform/video.h"
#include "print/page_formatter.h"
#include "print/print_job.h"
#include "print/print_menu.h"
#include "print/printer_channel.h"
#include "print/redirect.h"
#include "settings/settings_file.h"
#include "settings/settings_menus.h"
#include "settings/settings_record.h"

char shellStopMessage[96];
StartPlace startPlace;

namespace {

// Set by Y in the Quit menu.
bool quitChosen;
// The settings could not be written at the end (settingsSaveError says why).
bool settingsLost;
// Set by a menu's work after which the whole screen is built again.
bool rebuildWanted;

// Selects the start drive and changes to the start directory, absolutely.
bool changeToStart() {
  dosSelectDrive(startDrive);
  return dosChangeDir(("\\" + startDir).c_str()) == dosOk;
}

// The main screen is up (the first list was drawn): a resize draws it again.
bool mainScreenUp;

// The terminal took a new size: the main screen is drawn again in it from the list's model (the
// page, the marks and the cursor's entry kept), the open windows where they stood, and a screen
// that covers it all (the viewer) on top.
void redrawInNewSize(int cols, int rows) {
  const Console saved = console;
  const bool inList = windowDepth() == 0;
  windowsBeforeResize();
  setLayout(cols, rows);
  if (mainScreenUp) {
    console.transparentSpaces = 0;
    console.attr = settings.colorNormal;
    setWindow(0, 0, layout.lastRow, layout.lastCol);
    clearWindow();
    drawTitleBox();
    fitPageToGrid();
    drawPageFromModel();
    drawMenuBar();
    drawTitleLine();
    if (listState.pageFull) drawPageDnHint();
    if (listState.infoDisplay) {
      placeCursor(listModel.cursor);
      console.attr = settings.colorCursor;
      drawInfoLine();
      // The information line's divider, as every pass of the list draws it.
      console.attr = settings.colorNormal;
      moveTo(layout.infoRow, layout.infoDividerCol);
      putCell(0xBA);
    }
  }
  if (redrawCoveringScreen && coveringScreenDepth < kCoversAllWindows) {
    windowsAfterResize(redrawCoveringScreen, coveringScreenDepth);
  } else {
    windowsAfterResize();
    if (redrawCoveringScreen) redrawCoveringScreen();
  }
  console = saved;
  if (console.winRight > layout.lastCol) console.winRight = layout.lastCol;
  if (console.winBottom > layout.lastRow) console.winBottom = layout.lastRow;
  if (mainScreenUp && inList && !redrawCoveringScreen) placeCursor(listModel.cursor);
  if (mouse.mousePresent && inList && !redrawCoveringScreen) mouseMainLimits();
  locate();
}

// The program-wide state as a fresh program finds it, so that a run never sees what an earlier
// run in the same process left behind.
void resetProgramState() {
  resetSettings();
  resetSettingsDialogs();
  resetConsole();
  resetBrowser();
  resetPrintEngine();
  mainScreenUp = false;
  redrawCoveringScreen = nullptr;
  coveringScreenDepth = kCoversAllWindows;
  setLayout(screenCols, screenRows);
  console.winRight = layout.lastCol;
  console.winBottom = layout.lastRow;
  videoOnResize(redrawInNewSize);
  quitChosen = false;
  settingsLost = false;
  rebuildWanted = false;
  shellStopMessage[0] = 0;
}

void startUp() {
  // 1. The environment block is read where the settings file is located (step 6); the program
  //    prefix holds nothing quillmark reads, as it takes no arguments.
  detectVideo();  // 2
  detectAdapter();
  criticalErrorHandler();  // 3: every failing disk or printer call returns its error code
  mouseReset();            // 4
  mouseTextPointer();
  saveShiftState();      // 5
  locateSettingsFile();  // 6
  hideCursor();          // 7
  takeDateTimeSnapshot();  // 8
  clearScreen();           // 9
  if (!startPlace.dir.empty()) {
    // The place the command line named is the start: the list shows it, and the run ends there.
    dosSelectDrive(static_cast<uint8_t>(startPlace.dir[0] - 'A'));
    dosChangeDir(startPlace.dir.c_str());
  }
  startDrive = dosGetDrive();  // 10
  dosSelectDrive(startDrive);
  if (dosGetCurrentDir(0, &startDir) != dosOk) startDir.clear();  // 11
  loadSettings();    // 12: the beep of a missing file follows the default sound setting
  setupSortLabel();  // 13
  changeToStart();   // 14
  titleScreen();     // 15
  mouseStartLimits();  // 16
  mouseShow();
  listState = ListState{};
}

// Step 1-3 of the rebuild, once: false when the directory read failed.
bool readAndDrawList() {
  rescanRequested = 0;
  menuColor = settings.colorMark;
  console.transparentSpaces = 0;
  console.attr = settings.colorNormal;
  setWindow(0, 0, layout.lastRow, layout.lastCol);
  clearWindow();
  drawTitleBox();
  readDirectory();
  return !listState.readFailed;
}

// The screen rebuild. A read that fails is tried again (the listing selected the start drive);
// when that fails too, the root of the start drive is read; false when even that fails.
bool rebuildScreen() {
  int failures = 0;
  while (!readAndDrawList()) {
    ++failures;
    if (failures == 2) {
      dosSelectDrive(startDrive);
      dosChangeDir("\\");
    } else if (failures > 2) {
      std::snprintf(shellStopMessage, sizeof shellStopMessage,
                    "quillmark: cannot read the directory, not even the root of drive %c:",
                    'A' + startDrive);
      return false;
    }
  }
  showFirstPage();
  drawMenuBar();
  drawTitleLine();
  moveTo(layout.listTop, layout.listLeft);
  mainScreenUp = true;
  mouseMainLimits();
  if (mouse.mousePresent) {
    mouseRead();
    mouse.savedX = mouse.mouseX;
    mouse.savedY = mouse.mouseY;
  }
  return true;
}

bool entryIsDirectory() {
  nameUnderCursor();
  uint16_t attribute = 0;
  return currentFileName[0] && dosGetAttributes(currentFileName, &attribute) == dosOk &&
         attribute == dosAttrDirectory;
}

// Redirect chosen: a file longer than 0 bytes is redirected, an empty one is left alone; anything
// that is not a file is not a text file.
void redirectChosen() {
  nameUnderCursor();
  uint16_t attribute = 0;
  const uint16_t found =
      currentFileName[0] ? dosGetAttributes(currentFileName, &attribute) : uint16_t{dosErrFileNotFound};
  if (found != dosOk || (attribute & dosAttrDirectory)) {
    notTextFileBox(!currentFileName[0] ? nullptr : found != dosOk ? dosReasonFor(found) : "Is a directory");
    return;
  }
  uint16_t handle = 0;
  if (dosOpen(currentFileName, 0, &handle) == dosOk) {
    uint64_t size = 0;
    uint16_t rc = dosSeek(handle, 0, 2, &size);
    dosClose(handle);
    if (rc == dosOk && size == 0) return;
  }
  redirectFile();  // a file that cannot be opened is reported there
}

// The neighbour a pull-down of `item` handed over in topItem when it closed, or 0.
uint8_t handedOver(uint8_t item) {
  if (topItem == previousTopItem(item) || topItem == nextTopItem(item)) return topItem;
  return 0;
}

// Opens the pull-down of one top-bar item and does what it asks for. Returns the neighbour to
// open next (Left/Right or a click on another item), or 0 to go back to the list.
uint8_t openTopItem(uint8_t item) {
  topItem = item;
  switch (item) {
    case 1:
      if (viewMenu()) {
        viewFile();
        return 0;
      }
      return handedOver(1);
    case 2:
      if (printMenu()) {
        suppressOutput = 0;
        runPrintJob();
        return 0;
      }
      return handedOver(2);
    case 3: {
      uint8_t choice = fileMenu();
      if (choice == 'C' || choice == 'M') {
        copyMarked(choice == 'M');
        if (diskFull) diskFullBox();
        drawTitleLine();
        return 0;
      }
      if (choice == 'D') {
        deleteMarked();
        rebuildWanted = true;
        return 0;
      }
      return handedOver(3);
    }
    case 4:
      if (redirectMenu()) {
        redirectChosen();
        return 0;
      }
      return handedOver(4);
    case 5:
      if (driveMenu()) {
        rebuildWanted = true;
        return 0;
      }
      return handedOver(5);
    case 6:
      if (dirMenu(false)) {
        rebuildWanted = true;
        return 0;
      }
      return handedOver(6);
    case 7:
      setMenu();
      if (refreshRequested) {
        rebuildWanted = true;
        return 0;
      }
      return handedOver(7);
    case 8:
      helpMenu();
      return handedOver(8);
    case 9: {
      uint8_t answer = quitMenu();
      if (answer == 'Y') {
        quitChosen = true;
        return 0;
      }
      return answer == 0 ? handedOver(9) : 0;
    }
    default:
      return 0;
  }
}

// A menu and every neighbour the user walks on to, without going back to the list in between.
void runMenus(uint8_t item) {
  while (item && !quitChosen) item = openTopItem(item);
}

// Enter: the information line of the entry, then the View menu for a file or the directory
// entered.
void enterPressed() {
  drawInfoLine();
  if (!listState.infoDisplay) {
    Console saved = console;
    console.attr = settings.colorNormal;
    setWindow(layout.infoRow, 1, layout.infoRow, 65);
    clearWindow();
    console = saved;
  }
  drawInfoDivider();
  if (entryIsDirectory()) {
    if (dirMenu(true)) rebuildWanted = true;
    return;
  }
  runMenus(1);
}

// Alt-P: the page counts of the file under the cursor, the cursor left where it was.
void previewUnderCursor() {
  Console saved = console;
  nameUnderCursor();
  char name[13];
  std::memcpy(name, currentFileName, sizeof name);
  previewPageCounts(name);
  console.cursorRow = saved.cursorRow;
  console.cursorCol = saved.cursorCol;
  locate();
}

// The command loop; false when it ended because no directory could be read.
// `quillmark FILE`: the page that holds FILE is shown with the cursor on it, once, at the start.
// A file the list does not show leaves the first page as it is.
bool cursorOnStartFile() {
  FindData found;
  dosSetDta(&found);
  const bool known = dosFindFirst(startPlace.file.c_str(), dosAttrSystem | dosAttrHidden) == dosOk;
  dosSetDta(nullptr);
  startPlace.file.clear();
  if (!known) return true;
  for (;;) {
    placeCursor(0);
    do {
      if (!cellHoldsEntry(listModel.cursor)) break;
      nameUnderCursor();
      if (std::strcmp(currentFileName, found.name) == 0) return true;
    } while (stepToNextCell());
    if (listState.nextIndex > listState.totalCount) break;
    showNextPage();
  }
  return rebuildScreen();
}

bool commandLoop() {
  if (!rebuildScreen()) return false;
  if (!startPlace.file.empty() && !cursorOnStartFile()) return false;
  for (;;) {
    // A delete, rename or overwrite found another file behind a listed name: the list is read
    // again, so that the screen shows what the directory holds.
    if (dosListedFileChanged()) rescanRequested = 1;
    if (rescanRequested && !rebuildScreen()) return false;  // 1
    pageRangeRequested = 0;                                 // 2
    previewRequested = 0;
    pageRangeMode = 0;
    refreshRequested = 0;
    rebuildWanted = false;
    uint8_t key = listLoop();  // 3: the list puts the pointer back at the remembered place
    if (pageRangeRequested) {  // 4
      runPrintJob();
      continue;
    }
    if (previewRequested) {
      previewUnderCursor();
      continue;
    }
    if (refreshRequested) {  // 5
      if (!rebuildScreen()) return false;
      continue;
    }
    switch (key) {  // 6
      case 'V': runMenus(1); break;
      case 'P': runMenus(2); break;
      case 'F': runMenus(3); break;
      case 'R': runMenus(4); break;
      case 'X': runMenus(5); break;
      case 'D': runMenus(6); break;
      case 'S': runMenus(7); break;
      case 'H': runMenus(8); break;
      case 0x1B: runMenus(9); break;
      case 0x0D: enterPressed(); break;
      default: break;  // any other key is ignored
    }
    if (quitChosen) return true;
    if (rebuildWanted && !rebuildScreen()) return false;
  }
}

void shutDown() {
  if (mouse.mousePresent) {  // 1
    mouseReset();
    mouseHide();
  }
  if (!changeToStart()) beep();  // 2
  clearScreen();                 // 3
  console.transparentSpaces = 0;
  console.attr = 0x07;
  setWindow(1, 7, 20, 79);
  clearWindow();
  moveTo(3, 7);
  setCursor();
  if (settings.clearOnExit) {  // 4
    clearScreen();
    moveTo(0, 0);
    setCursor();
  }
  showCursor();    // 5: an underline
  settingsLost = !saveSettings();  // 6
  changeToStart();  // 7
  restoreShiftState();  // 8
}

}  // namespace

void diskFullBox() {
  Console saved = console;
  setWindow(1, 1, 3, 78);
  openWindow();
  drawFrame();
  moveTo(2, 4);
  printText(kMsgDiskFull);
  beep();
  scrollDelay();
  waitKeyOrClick();
  closeWindow();
  console = saved;
  locate();
}

int runQuillmark() {
  resetProgramState();
  bool quit = true;
  try {
    startUp();
    quit = commandLoop();
  } catch (const SizeNoticeQuit&) {
    // q, Esc or Ctrl-C at the size notice: the program ends as Quit ends it.
  }
  shutDown();
  return quit && !settingsLost ? 0 : 1;  // 9: lost settings are a failure too
}

int quillmarkMain() {
  if (!platformHasTerminal()) {
    std::fputs("quillmark: needs a terminal\n", stderr);
    return 1;
  }
  // A working directory that cannot be named (removed, or below a directory that cannot be read)
  // is no place to start, unless the command line names another.
  if (startPlace.dir.empty() && dosStartProblem()[0]) {
    std::fprintf(stderr, "quillmark: %s\n", dosStartProblem());
    return 1;
  }
  if (!platformStart(PlatformMode::terminal)) {
    const char* term = std::getenv("TERM");
    if (platformTerminalCannotAddress()) {
      std::fprintf(stderr, "quillmark: this terminal cannot show full-screen programs (TERM=%s)\n",
                   term ? term : "");
    } else if (platformTerminalNotAnsi()) {
      std::fprintf(stderr,
                   "quillmark: this terminal does not take ANSI (VT100) cursor addressing, which the "
                   "screen is drawn with (TERM=%s)\n",
                   term ? term : "");
    } else {
      std::fputs("quillmark: cannot set up the terminal\n", stderr);
    }
    return 1;
  }
  int code = runQuillmark();
  platformEnd();
  if (shellStopMessage[0]) {
    std::fputs(shellStopMessage, stderr);
    std::fputc('\n', stderr);
  }
  if (settingsSaveError[0]) {
    std::fputs(settingsSaveError, stderr);
    std::fputc('\n', stderr);
  }
  return code;
}
