// qmcl: prints the files named on its command line with the stored settings, each as a job of
// its own, through the same formatter, header and code sender as quillmark, on its own
// status-tested printer channel.
#include "companion/companion.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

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

char fileName[kFileNameRoom];

std::string companionMessages;

namespace {

constexpr uint16_t kReadBlock = 32768;
constexpr uint16_t kSettingsBytesRead = 513;
constexpr uint8_t kBuiltInHighlight = 0x31;
constexpr uint8_t kFormFeed = 0x0C;
constexpr uint8_t kEsc = 0x1B;
// The name standard input ("-") is printed and titled with.
constexpr const char* kStandardInputName = "(stdin)";
// Bytes of the file formatted between two readings of the status register (and, on a terminal,
// two looks at the keyboard for Esc). The slice stays well below the printer buffer, whose bytes
// reach the printer only when it is written out, so the register is read before every write.
constexpr uint32_t kSlice = 512;

uint8_t readBuffer[kReadBlock];
uint8_t windowsOpen;
bool interactiveRun;
bool printerMessageWritten;
// The file was opened and its set-up codes went out: the job is the file's own. A file that
// cannot be read sends nothing, not even the End code, so that it makes no job of its own.
bool jobBegun;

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

// A file that cannot be printed: "qmcl: FILE: REASON" on standard error (in a terminal once the
// screen is given back), and in a terminal the box, when nothing follows it that a key would hold
// up (`mayWait`).
void fileNotFoundBox(uint8_t colour, const char* reason, bool mayWait) {
  std::string line = std::string("qmcl: ") + fileName + ": " + reason + "\n";
  if (!interactiveRun) {
    std::fputs(line.c_str(), stderr);
    return;
  }
  companionMessages += line;
  if (!mayWait) return;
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
                  "  Printer not ready. Press a key", 3, prnFailureReason(), prnFailureRouteLength()});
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
  if (!serverGivenUp && jobBegun) sendEndCode();
  const bool ended = interactiveRun ? prnFinishJob(giveUp) : prnEndJob() == dosOk;
  if (serverGivenUp) prnStatusError = 0;
  if (interactiveRun && prnCodesGivenUp) codesGivenUpBox();
  // A job whose end failed (a command that exited badly or was ended with Esc) says why.
  else if (interactiveRun && !ended) printerBox();
  if (!ended || prnStatusError != 0) {
    if (status == companionPrinted || status == companionStopped) status = companionPrinterFailed;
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
// typed path with its last part as it is on disk (UTF-8 for a plain-text queue, `text`). A name
// the host opened as typed (`host`) is that name already: only its characters are turned into
// what the printer shows, and no directory is read.
const char* headerName(bool text, bool host) {
  static char named[kFileNameRoom + 1024];  // the last part may grow into UTF-8
  if (std::strcmp(fileName, "-") == 0) return kStandardInputName;
  if (dosAll83(fileName)) return fileName;
  size_t keep = std::strlen(fileName);
  while (keep > 0 && fileName[keep - 1] != '/' && fileName[keep - 1] != '\\' &&
         !(keep == 2 && fileName[1] == ':'))
    --keep;
  std::memcpy(named, fileName, keep);
  if (host) {
    if (text) dosTextHostName(fileName + keep, named + keep, sizeof named - keep);
    else dosShowHostName(fileName + keep, named + keep, sizeof named - keep);
    return named;
  }
  const uint16_t found = text ? dosTextHostNameOf(fileName, named + keep, sizeof named - keep, nullptr)
                              : dosHostName(fileName, named + keep, sizeof named - keep, nullptr);
  if (found != dosOk)
    std::strcpy(named + keep, fileName + keep);
  return named;
}

// A file (not a directory) of that name, by the host's name (reading no directory) or else as a
// DOS path.
bool namesFile(const std::string& name) {
  if (name.size() >= sizeof fileName) return false;
  if (dosHostPathIsFile(name.c_str())) return true;
  uint16_t attribute = 0;
  return dosGetAttributes(name.c_str(), &attribute) == dosOk && (attribute & dosAttrDirectory) == 0;
}

// The run's overrides of the stored settings (and of what qmcl otherwise leaves out: line
// numbers, a page range), in the record in memory only.
void applyRequest(const QmclRequest& request) {
  if (request.mode >= 0) settings.printMode = static_cast<uint8_t>(request.mode);
  if (request.header >= 0) settings.headerOff = request.header ? 0 : 1;
  if (request.lineNumbers) settings.lineNumbers = 1;
}

// The page range of the request, on the job's formatter state and its layout.
void applyPageRange(const QmclRequest& request, FormatterState& page, PrintLayout& layout) {
  if (!request.pageRange) return;
  layout.pageRange = 1;
  page.startPage = request.firstPage;
  page.lastPage = request.lastPage;
  suppressOutput = request.firstPage > 1;
}

// The job's title: -t, or the file's name without its directory ("(stdin)" for "-").
std::string jobTitle(const QmclRequest& request) {
  if (!request.title.empty()) return request.title;
  if (std::strcmp(fileName, "-") == 0) return kStandardInputName;
  const char* base = fileName;
  for (const char* p = fileName; *p != 0; ++p)
    if ((*p == '/' || *p == '\\') && p[1] != 0) base = p + 1;
  return base;
}

// Where the job goes and what the print server is told of it, before its first byte.
void applyJobAttributes(const QmclRequest& request) {
  PrnJobAttributes job;
  job.title = jobTitle(request);
  job.copies = request.copies;
  job.options = request.cupsOptions;
  job.queue = request.queue;
  job.raw = request.raw;
  prnSetJobAttributes(job);
}

}  // namespace

void takeFileNames(QmclRequest& request) {
  std::vector<std::string>& files = request.files;
  for (const std::string& f : files)
    if (f == "-" || namesFile(f)) return;
  // None names a file: the words as typed, with one blank between them, and every blank
  // removed may (the PC's rule: QMCL my doc.txt prints mydoc.txt).
  std::string joined;
  for (const std::string& f : files)
    for (char c : f)
      if (!isBlank(c)) joined += c;
  if (!joined.empty() && namesFile(joined)) files = {joined};
}

int runCompanion(const QmclRequest& request, bool interactive, bool mayWait) {
  resetSettings();
  resetPrintEngine();
  interactiveRun = interactive;
  printerMessageWritten = false;
  jobBegun = false;
  windowsOpen = 0;
  const uint8_t startRow = console.cursorRow, startCol = console.cursorCol;
  detectVideo();
  criticalErrorHandler();
  // The settings file's path, leaving the keyboard alone: keys typed ahead stay for Esc.
  buildSettingsPath();
  setUpChannel();
  // In the status window's free row, while the print server keeps the job waiting.
  prnSetServerWaitNote(13, 17, kBuiltInHighlight, "Waiting for the print server. [Esc] gives up");
  prnSetCommandWaitNote(13, 17, kBuiltInHighlight, "Waiting for the command to end. [Esc] ends it");

  // The name opened as the host has it, reading no directory ("-" is standard input); a name
  // the host does not know may still be a DOS path: a drive, backslashes, an 8.3 alias, another
  // case. A name neither knows is told in the host's words.
  uint16_t file = 0;
  FileStamp stamp{};
  const char* reason = "";
  const uint16_t opened = dosOpenHostStream(fileName, &file, &stamp, &reason);
  const bool host = opened == dosOk;
  if (!host) {
    const bool mayBeDos = std::strcmp(fileName, "-") != 0 &&
                          (opened == dosErrFileNotFound || opened == dosErrPathNotFound);
    FindData found;
    dosSetDta(&found);
    // A pipe or a device named here is printed too (it carries the System attribute).
    const bool exists = mayBeDos && fileName[0] != 0 && dosFindFirst(fileName, dosAttrSystem) == dosOk;
    dosSetDta(nullptr);
    uint16_t attribute = 0;
    if (mayBeDos && !exists && dosGetAttributes(fileName, &attribute) == dosOk && (attribute & dosAttrDirectory))
      reason = std::strerror(EISDIR);
    if (!exists) {
      fileNotFoundBox(kBuiltInHighlight, reason, mayWait);
      return ending(companionFileNotFound, startRow, startCol);
    }
  }

  takeDateTimeSnapshot();
  if (!host) {
    startDrive = dosGetDrive();
    dosGetCurrentDir(0, &startDir);
  }

  const bool settingsRead = readCompanionSettings();
  setUpChannel();
  applyRequest(request);
  applyJobAttributes(request);

  prnStatusError = printerStatusError();
  if (prnStatusError != 0) {
    if (host) dosClose(file);
    if (escGaveUp()) return ending(companionStopped, startRow, startCol, true);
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
    // The keys typed before the windows stood on the terminal are dropped; an Esc typed once they
    // show stops the job.
    flushKeys();
    videoFlush();
  }

  // Read once, from start to end: a pipe has no size, no date and no seek.
  if (!host) {
    if (dosOpenStream(fileName, &file) != dosOk) {
      fileNotFoundBox(boxColour, "Permission denied", mayWait);
      return ending(companionFileNotFound, startRow, startCol);
    }
    stamp = readFileStamp(fileName);
  }

  jobBegun = true;
  sendSetupCodes();
  takeDateTimeSnapshot();
  // Every page of the companion starts its count afresh (companionPaging).
  FormatterState page{};
  page.lastPage = 0xFFFF;
  page.companionPaging = 1;
  PrintLayout layout = layoutFromSettings();
  applyPageRange(request, page, layout);
  if (settings.headerOff == 0) {
    const bool text = prnTakesUnicode() && !dosAll83(fileName);
    const bool keepCase = !dosAll83(fileName) || std::strcmp(fileName, "-") == 0;
    printHeaderWith(headerName(text, host), stamp, " File:D/T ", keepCase, text);
  }
  startFile(page, layout);

  // The body goes through the formatter's block routine on the buffered route, in slices: the
  // status register is read before each slice, and a failed write stops the formatter at the byte
  // that met it. The status-tested channel serves the codes, the header and the form feeds.
  uint8_t lastByte = 0;
  bool rangeEnded = false;
  for (;;) {
    uint16_t got = 0;
    if (dosRead(file, readBuffer, kReadBlock, &got) != dosOk) {
      dosClose(file);
      fileNotFoundBox(boxColour, "Input/output error", mayWait);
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
        if (escGaveUp()) return ending(companionStopped, startRow, startCol, true);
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
      // The last page of --pages has ended, with its form feed.
      if (page.stopAfterPage) {
        rangeEnded = true;
        break;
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
          return ending(companionStopped, startRow, startCol, true);
        }
      }
    }
    if (rangeEnded || got < kReadBlock) break;
  }

  dosClose(file);
  if (!rangeEnded) {
    endFileText(page);
    // The last page goes out when something stands on it; a page that has just ended gets no
    // second form feed.
    if (page.pageUsed && (page.layout.mode != 0 || lastByte != kFormFeed)) prnPutChar(kFormFeed);
  }
  if (!host) {
    dosSelectDrive(startDrive);
    dosChangeDir(("\\" + startDir).c_str());
  }
  return ending(prnStatusError != 0 ? companionPrinterFailed : companionPrinted, startRow, startCol);
}

int runCompanionFiles(const QmclRequest& request, bool interactive) {
  int status = companionPrinted;
  if (request.files.size() > 1 && prnRouteKeepsOneJob()) {
    const char* route = std::getenv("QUILPRN");
    const std::string line = std::string("qmcl: QUILPRN=") + (route ? route : "") +
                             " holds one file: name one file, or print several as marked files in quillmark\n";
    if (interactive) companionMessages += line;
    else std::fputs(line.c_str(), stderr);
    return companionPrinterFailed;
  }
  for (size_t i = 0; i < request.files.size(); ++i) {
    const std::string& name = request.files[i];
    if (name.size() >= sizeof fileName) {
      const std::string line = "qmcl: " + name.substr(0, 60) + "...: " + std::strerror(ENAMETOOLONG) + "\n";
      if (interactive) companionMessages += line;
      else std::fputs(line.c_str(), stderr);
      status = companionFileNotFound;
      continue;
    }
    std::strcpy(fileName, name.c_str());
    const bool last = i + 1 == request.files.size();
    const int one = runCompanion(request, interactive, interactive && last);
    if (one == companionStopped) break;
    if (one == companionPrinterFailed) return companionPrinterFailed;
    if (one == companionFileNotFound) status = companionFileNotFound;
  }
  return status;
}

int qmclMain(QmclRequest& request) {
  takeFileNames(request);
  // A terminal that cannot be set up is treated as none: the file is still printed.
  const bool interactive = platformHasTerminal() && platformStart(PlatformMode::terminal);
  companionMessages.clear();
  const int status = runCompanionFiles(request, interactive);
  if (interactive) platformEnd();
  std::fputs(companionMessages.c_str(), stderr);
  return status;
}
