// qmcl: prints one text file with the stored settings, through the same formatter, header and
// code sender as quillmark, on its own status-tested printer channel.
#include "companion/companion.h"

#include <cstdio>
#include <cstring>

#include "console/dialog_draw.h"
#include "console/input.h"
#include "console/run_state.h"
#include "console/screen.h"
#include "console/windows.h"
#include "platform/dos_files.h"
#include "platform/platform.h"
#include "platform/printer.h"
#include "platform/video.h"
#include "print/control_codes.h"
#include "print/page_formatter.h"
#include "print/page_header.h"
#include "print/printer_channel.h"
#include "print/printer_errors.h"
#include "settings/settings_file.h"
#include "settings/settings_record.h"

char fileName[dosPathRoom];

namespace {

constexpr uint16_t kReadBlock = 32768;
constexpr uint16_t kSettingsBytesRead = 513;
constexpr uint8_t kBuiltInHighlight = 0x31;
constexpr uint8_t kFormFeed = 0x0C;
constexpr uint8_t kEsc = 0x1B;
// Bytes of the file formatted between two readings of the status register (and, on a terminal,
// two looks at the keyboard for Esc). The slice stays well below the printer buffer, whose bytes
// reach the printer only when it is written out, so the register is read before every write.
constexpr uint32_t kSlice = 512;

uint8_t readBuffer[kReadBlock];
uint8_t windowsOpen;
bool interactiveRun;
bool printerMessageWritten;

// Only the first 513 bytes of the settings file are read over the defaults; a missing file
// leaves the defaults without a sound.
bool readCompanionSettings() {
  if (!readSettingsFile(kSettingsBytesRead)) return false;
  settings.colorNormalCopy = settings.colorNormal;
  return true;
}


// An error box waits for one key, then closes.
void waitKeyAndClose() {
  flushKeys();
  readKey();
  closeWindow();
}

void fileNotFoundBox(uint8_t colour) {
  if (!interactiveRun) {
    std::fputs("File not found.\n", stderr);
    return;
  }
  openFramedWindow(8, 20, 12, 60, colour, colour);
  textAt(10, 23, "Error!");
  textAt(11, 23, "File not found.");
  waitKeyAndClose();
}

// Without a terminal: "qmcl: printer not ready: REASON" on standard error, once.
void printerMessage() {
  if (printerMessageWritten) return;
  printerMessageWritten = true;
  const char* reason = prnFailureReason();
  if (reason[0] != 0) std::fprintf(stderr, "qmcl: printer not ready: %s\n", reason);
  else std::fputs("qmcl: printer not ready\n", stderr);
}

void printerBox() {
  if (!interactiveRun) {
    printerMessage();
    return;
  }
  // The text's first cell is a blank of the cleared window: the reason lines up under it.
  openFailureBox({0, 20, 4, 60, kBuiltInHighlight, kBuiltInHighlight, true, 2, 22,
                  "  Printer not ready. Press a key", 3, prnFailureReason()});
  waitKeyAndClose();
}

// After Esc the form feed and the End code were given up (the printer took nothing, or a second
// Esc): the printer may be left mid-page.
void codesGivenUpBox() {
  openFramedWindow(0, 20, 4, 60, kBuiltInHighlight, kBuiltInHighlight);
  textAt(1, 22, "Form feed and End code not sent:");
  textAt(2, 22, prnCodesGivenUpWhy);
  textAt(3, 22, "Press a key");
  waitKeyAndClose();
}

// LPT1's status register: 0 ready, 1 not ready (error bit clear), 2 out of paper as well.
uint8_t printerStatusError() {
  const uint8_t status = lptStatus(0);
  if ((status & 0x08) != 0) return 0;
  return (status & 0x20) ? 2 : 1;
}

// On a terminal an Esc gave up a print server that did not answer (its status or the job's
// opening): the run ends as an Esc during the job ends it.
bool escGaveUp() { return interactiveRun && prnGivenUp(); }

// Every way out passes here: the End code (the status-tested channel holds it back when the
// printer is not ready), the end of the printer job, the windows closed in stack order, the cursor
// put back. On a terminal a printer that has stopped taking bytes is waited for with Esc to give
// it up, and not at all after Esc (`giveUp`).
int ending(int status, uint8_t startRow, uint8_t startCol, bool giveUp = false) {
  prnStatusTested = 1;
  // A print server given up with Esc takes nothing more, and its status is not looked at again.
  const bool serverGivenUp = giveUp && prnGivenUp();
  if (!serverGivenUp) sendEndCode();
  const bool ended = interactiveRun ? prnFinishJob(giveUp) : prnEndJob() == dosOk;
  if (serverGivenUp) prnStatusError = 0;
  if (interactiveRun && prnCodesGivenUp) codesGivenUpBox();
  if (!ended || prnStatusError != 0) {
    if (status == companionPrinted) status = companionPrinterFailed;
  }
  // Without a terminal a failed printer is told on standard error, as the box would tell it.
  if (status == companionPrinterFailed && !interactiveRun) printerMessage();
  while (windowsOpen > 0) {
    closeWindow();
    --windowsOpen;
  }
  console.cursorRow = startRow;
  console.cursorCol = startCol;
  setCursor();
  return status;
}

// The settings of this program's own record that have no effect here: the form feed of a page
// end is always the single byte 0x0C, and there are no line numbers, page ranges or silence.
void setUpChannel() {
  settings.lineNumbers = 0;
  settings.printerSerial = 0;
  std::memset(settings.codeFormFeed, 0xFF, sizeof settings.codeFormFeed);
  settings.codeFormFeed[0] = kFormFeed;
  prnStatusTested = 1;
  prnStatusError = 0;
  prnError = prnErrorNone;
  prnNotReady = 0;
  suppressOutput = 0;
  pageRangeMode = 0;
  skipsOn = 1;
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// The name the header prints: the typed one, or, when some part of it is not an 8.3 name, the
// typed path with its last part as it is on disk (UTF-8 for a plain-text queue, `text`).
const char* headerName(bool text) {
  static char named[dosPathRoom];
  if (dosAll83(fileName)) return fileName;
  size_t keep = std::strlen(fileName);
  while (keep > 0 && fileName[keep - 1] != '/' && fileName[keep - 1] != '\\' &&
         !(keep == 2 && fileName[1] == ':'))
    --keep;
  std::memcpy(named, fileName, keep);
  const uint16_t found = text ? dosTextHostNameOf(fileName, named + keep, sizeof named - keep, nullptr)
                              : dosHostName(fileName, named + keep, sizeof named - keep, nullptr);
  if (found != dosOk)
    std::strcpy(named + keep, fileName + keep);
  return named;
}

}  // namespace

void takeFileName(int argc, const char* const* argv) {
  fileName[0] = 0;
  if (argc == 2) {
    uint16_t attribute = 0;
    if (std::strlen(argv[1]) < sizeof fileName && dosGetAttributes(argv[1], &attribute) == dosOk &&
        (attribute & dosAttrDirectory) == 0) {
      std::strcpy(fileName, argv[1]);
      return;
    }
  }
  // The command line as typed: the arguments with one blank between them; the name is that line
  // with every blank removed.
  size_t n = 0;
  for (int a = 1; a < argc; ++a)
    for (const char* p = argv[a]; *p != 0 && n + 1 < sizeof fileName; ++p)
      if (!isBlank(*p)) fileName[n++] = *p;
  fileName[n] = 0;
}

int runCompanion(bool interactive) {
  resetSettings();
  resetPrintEngine();
  interactiveRun = interactive;
  printerMessageWritten = false;
  windowsOpen = 0;
  const uint8_t startRow = console.cursorRow, startCol = console.cursorCol;
  detectVideo();
  criticalErrorHandler();
  // The settings file's path, leaving the keyboard alone: keys typed ahead stay for Esc.
  buildSettingsPath();
  setUpChannel();
  // In the status window's free row, while the print server keeps the job waiting.
  prnSetServerWaitNote(13, 17, kBuiltInHighlight, "Waiting for the print server. [Esc] gives up");

  FindData found;
  dosSetDta(&found);
  // A pipe or a device named here is printed too (it carries the System attribute).
  const bool exists = fileName[0] != 0 && dosFindFirst(fileName, dosAttrSystem) == dosOk;
  dosSetDta(nullptr);
  if (!exists) {
    fileNotFoundBox(kBuiltInHighlight);
    return ending(companionFileNotFound, startRow, startCol);
  }

  takeDateTimeSnapshot();
  startDrive = dosGetDrive();
  dosGetCurrentDir(0, startDir);

  const bool settingsRead = readCompanionSettings();
  setUpChannel();

  prnStatusError = printerStatusError();
  if (prnStatusError != 0) {
    if (escGaveUp()) return ending(companionPrinted, startRow, startCol, true);
    printerBox();
    return ending(companionPrinterFailed, startRow, startCol);
  }

  uint8_t boxColour = settings.colorHighlight;
  if (interactive) {
    openFramedWindow(10, 15, 16, 65, settings.colorHighlight, settings.colorHighlight);
    ++windowsOpen;
    textAt(12, 17, "Quillmark Command Line Companion   Printing...");
    textEndAt(14, 17, fileName, 48);
    textAt(15, 17, " Pmode: ");
    putCell(static_cast<uint8_t>('0' + settings.printMode % 10));
    if (settingsRead) {
      openFramedWindow(18, 7, 21, 72, settings.colorNormal, settings.colorNormal);
      ++windowsOpen;
      textAt(19, 8, "Your default data found at:");
      // The user's settings directory may lie deeper than the window is wide.
      if (settingsInConfigHome) textEndAt(20, 8, settingsPath, 64);
      else textAt(20, 8, settingsPath);
      boxColour = settings.colorMark;
    }
    // The windows stand on the terminal while the file prints.
    videoFlush();
    flushKeys();
  }

  uint16_t file = 0;
  // Read once, from start to end: a pipe has no size, no date and no seek.
  if (dosOpenStream(fileName, &file) != dosOk) {
    fileNotFoundBox(boxColour);
    return ending(companionFileNotFound, startRow, startCol);
  }

  // The job is named after the file, unless the command line named it.
  if (prnJobAttributes().title.empty()) {
    PrnJobAttributes attributes = prnJobAttributes();
    attributes.title = fileName;
    const size_t slash = attributes.title.find_last_of("/\\");
    if (slash != std::string::npos) attributes.title.erase(0, slash + 1);
    prnSetJobAttributes(attributes);
  }
  sendSetupCodes();
  takeDateTimeSnapshot();
  // Every page of the companion starts its count afresh (companionPaging); there is no range.
  FormatterState page{};
  page.lastPage = 0xFFFF;
  page.companionPaging = 1;
  if (settings.headerOff == 0) {
    const bool text = prnTakesUnicode() && !dosAll83(fileName);
    printHeaderWith(headerName(text), readFileStamp(fileName), " File:D/T ", !dosAll83(fileName), text);
  }
  startFile(page, layoutFromSettings());

  // The body goes through the formatter's block routine on the buffered route, in slices: the
  // status register is read before each slice, and a failed write stops the formatter at the byte
  // that met it. The status-tested channel serves the codes, the header and the form feeds.
  uint8_t lastByte = 0;
  for (;;) {
    uint16_t got = 0;
    if (dosRead(file, readBuffer, kReadBlock, &got) != dosOk) {
      dosClose(file);
      fileNotFoundBox(boxColour);
      return ending(companionFileNotFound, startRow, startCol);
    }
    if (got == 0) break;
    formatFileBlock(page, file, readBuffer, got);
    for (uint32_t i = 0; i < got;) {
      // A printer that has stopped taking bytes is waited for here, with Esc still answered.
      if (interactive) prnWaitWhileBehind();
      prnStatusError = printerStatusError();
      if (prnStatusError != 0) {
        dosClose(file);
        if (escGaveUp()) return ending(companionPrinted, startRow, startCol, true);
        return ending(companionPrinterFailed, startRow, startCol);
      }
      const uint32_t slice = got - i < kSlice ? got - i : kSlice;
      prnStatusTested = 0;
      i += formatBytes(page, readBuffer + i, slice);
      prnStatusTested = 1;
      lastByte = readBuffer[i - 1];
      if (prnError != prnErrorNone) {
        prnStatusError = 1;
        dosClose(file);
        return ending(companionPrinterFailed, startRow, startCol);
      }
      if (interactive) {
        videoTick();
        const uint16_t key = pollKey();
        if (keyAvailable && keyChar(key) == kEsc) {
          // What the printer has not taken is dropped; the form feed and the End code follow
          // as it takes bytes.
          prnDropUntaken(0);
          endFileText(page);
          prnPutChar(kFormFeed);
          dosClose(file);
          return ending(companionPrinted, startRow, startCol, true);
        }
      }
    }
    if (got < kReadBlock) break;
  }

  dosClose(file);
  endFileText(page);
  // The last page goes out when something stands on it; a page that has just ended gets no second
  // form feed.
  if (page.pageUsed && (page.layout.mode != 0 || lastByte != kFormFeed)) prnPutChar(kFormFeed);
  dosSelectDrive(startDrive);
  char back[sizeof startDir + 1] = "\\";
  std::memcpy(back + 1, startDir, sizeof startDir);
  dosChangeDir(back);
  return ending(prnStatusError != 0 ? companionPrinterFailed : companionPrinted, startRow, startCol);
}

int qmclMain(int argc, const char* const* argv) {
  takeFileName(argc, argv);
  // A terminal that cannot be set up is treated as none: the file is still printed.
  const bool interactive =
      platformHasTerminal() && platformStart(PlatformMode::terminal);
  const int status = runCompanion(interactive);
  if (interactive) platformEnd();
  return status;
}
