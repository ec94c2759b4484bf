// The print job: every marked file of the page, or the file under the cursor (or a typed one),
// or a range of pages of one file; block by block through the formatter, with the printer's
// error state looked at after every byte and the keyboard between slices of the block.
#include "print/print_job.h"

#include <cstring>

#include "browser/list_cursor.h"
#include "browser/list_model.h"
#include "browser/listing.h"
#include "console/dialog_draw.h"
#include "console/input.h"
#include "console/layout.h"
#include "console/main_frame.h"
#include "console/messages.h"
#include "console/run_state.h"
#include "console/screen.h"
#include "console/windows.h"
#include "platform/dos_files.h"
#include "platform/video.h"
#include "print/control_codes.h"
#include "print/page_formatter.h"
#include "print/page_header.h"
#include "print/printer_channel.h"
#include "print/printer_errors.h"
#include "settings/settings_record.h"

namespace {

// The job's files: which one prints, where the walk over the marked ones stands, and the answer
// to the Esc question. A job starts with a fresh one.
struct PrintJob {
  uint8_t markedJob = 0;  // the job prints the marked files of the page
  uint8_t lastFile = 0;   // no further file follows the current one
  uint8_t escChoice = 0;  // 0 continue, 1 this file, 2 abort all
  uint16_t jobCursor = 0;   // the list's cursor (an entry) when the job began
  uint16_t walkCursor = 0;  // the entry the walk over the marked files goes on from
  uint16_t file = 0;
  bool fileOpen = false;
  uint64_t fileStartsAt = 0;  // the printer offset of the current file's first byte (its header)
};

// The name of the file that prints (confirmFile may replace it).
char jobFileName[kPathFieldMost + 1];

constexpr uint8_t kAttrFileError = 0x40;  // black on red
constexpr uint8_t kEscKey = 0x1B;
// Bytes formatted between two looks at the keyboard for Esc. The terminal is read about once a
// millisecond whatever the poll rate, and a slice takes a microsecond or two, so a key is seen as
// early as a poll after every byte would see it; the formatter's block routine keeps its speed.
constexpr uint32_t kEscSlice = 512;

LineBuffer nameEntry;
LineBuffer pageEntry;

enum FileResult : uint8_t { fileDone, fileEndsJob, fileRebuild };

void closeJobFile(PrintJob& job) {
  if (job.fileOpen) dosClose(job.file);
  job.fileOpen = false;
}

void takeNameUnderCursor() {
  nameUnderCursor();
  std::memcpy(jobFileName, currentFileName, sizeof currentFileName);
}

// The status line of the job on rows 1-3.
void showPrintStatus() {
  const uint8_t savedAttr = console.attr;
  console.attr = settings.colorHighlight;
  setWindow(1, 1, 3, 78);
  clearWindow();
  moveTo(2, 45);
  printText(" Printing. Press [Esc] to abort");
  moveTo(2, 1);
  putCell(' ');
  nameMiddleAt(2, 2, jobFileName, 18);  // up to the page number's label
  moveTo(2, 20);
  printText(" PAGE # : ");
  moveTo(2, 30);
  writeNumber(1, 5, 1);
  console.attr = savedAttr;
}

// After an abort, while the printer takes the codes that put it back.
void showEndingStatus() {
  const Console saved = console;
  console.attr = settings.colorHighlight;
  setWindow(1, 1, 3, 78);
  moveTo(2, 45);
  printText(" Sending end codes. [Esc] stops");
  console = saved;
  videoFlush();
}

// The ending status is over once the codes are sent or given up.
void clearEndingStatus() {
  const Console saved = console;
  console.attr = settings.colorHighlight;
  setWindow(1, 1, 3, 78);
  moveTo(2, 45);
  for (int i = 0; i < 31; ++i) putCell(' ');
  console = saved;
}

// The page count of the file being printed, while its status line is up.
const FormatterState* statusPage = nullptr;

// After a resize the status line is drawn again over the new screen, with the page reached.
void redrawPrintStatus() {
  if (!statusPage || !statusPage->showRow) return;
  const Console saved = console;
  showPrintStatus();
  console.attr = settings.colorHighlight;
  moveTo(2, 30);
  writeNumber(statusPage->pageNumber, 5, 1);
  console = saved;
}

// A file that cannot be opened: the screen is rebuilt afterwards.
void fileNotFoundBox(uint16_t error) {
  const uint8_t savedAttr = console.attr;
  // The name on row 2, the fixed text on row 3, the system's reason on the row the window gains.
  openFailureBox({1, 1, 3, 78, kAttrFileError, kAttrFileError, false, 3, 2, kMsgFileNotFound, 4,
                  dosReasonFor(error)});
  nameMiddleAt(2, 2, jobFileName, 76);
  beep();
  waitRelease();
  waitKeyOrClick();
  waitRelease();
  closeWindow();
  console.attr = savedAttr;
}

// One field of the page-range dialog: false after Esc; `empty` when Enter came at once.
// The job's name on a print server: the file's name as it is on disk, "NAME and N more" for a
// marked job of several files. A job already open keeps the name it was opened with.
void nameTheJob(const char* name, uint16_t files) {
  char hostName[256];
  bool aliased = false;
  std::string title = dosHostName(name, hostName, sizeof hostName, &aliased) == dosOk ? hostName : name;
  const size_t slash = title.find_last_of('/');
  if (slash != std::string::npos) title.erase(0, slash + 1);
  if (files > 1) title += " and " + std::to_string(files - 1) + " more";
  PrnJobAttributes attributes = prnJobAttributes();
  attributes.title = title;
  prnSetJobAttributes(attributes);
}

bool readPageField(uint8_t row, const char* label, uint16_t* value, bool* empty) {
  for (;;) {
    const uint8_t savedAttr = console.attr;
    moveTo(row, 27);
    for (int i = 0; i < 20; ++i) putCell(' ');
    moveTo(row, 27);
    printText(label);
    pageEntry.maxLength = 3;
    editFieldAt(row, 42, pageEntry);
    console.attr = savedAttr;
    if (pageEntry.count == lineCancelled) return false;
    *empty = pageEntry.count == 0;
    if (*empty) return true;
    if (parseNumber(pageEntry, value)) return true;
  }
}

FileResult printOneFile(PrintJob& job, FormatterState& page) {
  for (;;) {
    if (page.startPage <= 1) suppressOutput = 0;
    if (const uint16_t error = dosOpen(jobFileName, 0, &job.file)) {
      fileNotFoundBox(error);
      return fileRebuild;
    }
    job.fileOpen = true;
    takeDateTimeSnapshot();
    showPrintStatus();
    page.showRow = 2;
    page.showCol = 30;
    page.showAttr = settings.colorHighlight;
    page.showZeros = 1;
    statusPage = &page;
    redrawCoveringScreen = redrawPrintStatus;
    // The questions of the job open over the status line and stay over it.
    coveringScreenDepth = windowDepth();
    videoFlush();  // the status window shows at once, however slowly the printer takes the bytes
    job.fileStartsAt = prnBytesHanded();
    if (settings.headerOff == 0) printHeader(jobFileName);
    startFile(page, layoutFromSettings());

    bool restart = false;
    bool endOfThisFile = false;
    while (!restart && !endOfThisFile) {
      uint16_t got = 0;
      if (dosRead(job.file, listArea.fileBuffer, kFileBufferBytes, &got) != dosOk) {
        closeJobFile(job);
        return fileRebuild;
      }
      if (got == 0) break;
      formatFileBlock(page, job.file, listArea.fileBuffer, got);
      for (uint32_t i = 0; i < got;) {
        // A printer that has stopped taking bytes is waited for here, never inside a write: the
        // keyboard and the screen stay alive, and an Esc typed meanwhile reaches pollEsc below.
        prnWaitWhileBehind();
        // The formatter takes a slice of the block and stops early at a byte that ends the
        // range or fails at the printer, so both are still seen after the byte that caused them.
        const uint32_t slice = got - i < kEscSlice ? got - i : kEscSlice;
        i += formatBytes(page, listArea.fileBuffer + i, slice);
        if (page.stopAfterPage) {
          closeJobFile(job);
          return fileEndsJob;
        }
        if (prnError != prnErrorNone) {
          showFailedPage(page);
          askResumeAfterError(page);
          if (prnError == prnErrorDeclined) {
            closeJobFile(job);
            return fileEndsJob;
          }
          closeJobFile(job);
          sendSetupCodes();
          restart = true;
          break;
        }
        videoTick();  // the page counter keeps moving on the screen, however slow the printer
        job.escChoice = pollEsc();
        // An abort drops what the printer has not taken of this file (or of the job), whatever
        // the printer does; the codes that follow go as it takes bytes again.
        if (job.escChoice == 1) {
          prnDropUntaken(job.fileStartsAt);
          endOfThisFile = true;
          break;
        }
        if (job.escChoice == 2) {
          prnDropUntaken(0);
          endFileText(page);
          sendFormFeedCode();
          closeJobFile(job);
          return fileEndsJob;
        }
      }
    }
    if (restart) continue;
    // The file's last pages go to the printer now: a write that fails among them is asked about
    // as one in the middle of the file.
    prnFlushChannel();
    if (prnError != prnErrorNone) {
      showFailedPage(page);
      askResumeAfterError(page);
      closeJobFile(job);
      if (prnError == prnErrorDeclined) return fileEndsJob;
      sendSetupCodes();
      continue;
    }
    closeJobFile(job);
    placeCursorOnEntry(job.walkCursor);
    endFile(page);
    return fileDone;
  }
}

}  // namespace

uint8_t pollEsc() {
  const uint16_t key = pollKey();
  if (!keyAvailable || keyChar(key) != kEscKey) return 0;
  prnFlushChannel();
  const uint8_t savedAttr = console.attr;
  const uint8_t savedRow = console.cursorRow, savedCol = console.cursorCol;
  console.attr = menuColor;
  setWindow(11, 0, 13, 79);
  openWindow();
  moveTo(12, 0);
  printText("                    [Esc] Abort ALL  [T]his file or  [C]ontinue         ");
  pause(5);
  uint8_t choice = 0;
  for (;;) {
    const uint16_t answer = readKey();
    const uint8_t ch = upcase(keyChar(answer));
    if (ch == kEscKey) {
      choice = 2;
      break;
    }
    if (ch == 'T') {
      choice = 1;
      beep();
      break;
    }
    if (ch == 'C') break;
  }
  if (choice != 0) {
    // Ten cells of the status window's last row, inside the title box's frame.
    console.attr = settings.colorHighlight;
    moveTo(3, 1);
    for (int i = 0; i < 10; ++i) putCell(' ');
  }
  closeWindow();
  console.attr = savedAttr;
  moveTo(savedRow, savedCol);
  return choice;
}

bool confirmFile() {
  const uint8_t row = console.cursorRow, col = console.cursorCol;
  const uint8_t savedAttr = console.attr;
  console.attr = settings.colorHighlight;
  setWindow(static_cast<uint8_t>(row - 1), static_cast<uint8_t>(col - 1), static_cast<uint8_t>(row + 1),
            static_cast<uint8_t>(col + 13));
  openWindow();
  drawFrame();
  moveTo(row, col);
  printText(jobFileName);
  moveTo(row, col);
  setCursor();
  showCursor();

  uint16_t key = 0;
  while (!peekKey(&key)) idleWait();
  bool go = true;
  if (keyChar(key) == kEscKey || keyChar(key) == 0x0D) {
    readKey();
    go = keyChar(key) == 0x0D;
  } else {
    static char offered[sizeof jobFileName];
    std::memcpy(offered, jobFileName, sizeof offered);
    closeWindow();
    setWindow(static_cast<uint8_t>(row - 1), 1, static_cast<uint8_t>(row + 1), 69);
    openWindow();
    drawFrame();
    moveTo(row, 2);
    setCursor();
    setPathField(nameEntry, 67);  // to the frame
    editLine(nameEntry);
    if (nameEntry.count == lineCancelled) {
      go = false;
    } else if (nameEntry.count == 0) {
      std::memcpy(jobFileName, offered, sizeof offered);
    } else {
      uint16_t n = 0;
      for (; n < nameEntry.count; ++n) jobFileName[n] = static_cast<char>(nameEntry.text[n]);
      jobFileName[n] = 0;
    }
  }
  closeWindow();
  hideCursor();
  flushKeys();
  console.attr = savedAttr;
  moveTo(row, col);
  return go;
}

bool askPageRange() {
  const uint8_t row = console.cursorRow, col = console.cursorCol;
  const uint8_t savedAttr = console.attr;
  mouseHide();
  openFramedWindow(10, 25, 15, 55, settings.colorHighlight, settings.colorHighlight);
  bool ok = false;
  uint16_t first = 1;
  uint16_t last = 1;
  bool empty = false;
  if (readPageField(11, "Start at page:", &first, &empty)) {
    if (empty || first == 0) first = 1;
    for (;;) {
      if (!readPageField(14, "Last page    :", &last, &empty)) break;
      if (empty) last = first;
      if (last >= first) {
        ok = true;
        break;
      }
    }
  }
  if (ok) {
    printState.startPage = first;
    printState.lastPage = last;
    printState.stopAfterPage = 0;
    pageRangeMode = 1;
  }
  closeWindow();
  console.attr = savedAttr;
  moveTo(row, col);
  mouseShow();
  return ok;
}

// Shown over the menu bar while the print server keeps the job waiting.
constexpr char kServerWaitNote[] = " Waiting for the print server. [Esc] gives up ";
// ... and while a printer command that has been given the whole job has not ended.
constexpr char kCommandWaitNote[] = " Waiting for the printer command to end. [Esc] ends it ";

void runPrintJob() {
  prnSetServerWaitNote(3, 2, settings.colorHighlight, kServerWaitNote);
  prnSetCommandWaitNote(3, 2, settings.colorHighlight, kCommandWaitNote);
  PrintJob job{};
  FormatterState& page = printState;
  page.stopAfterPage = 0;
  job.jobCursor = cursorEntry();
  job.walkCursor = job.jobCursor;
  placeCursor(0);
  bool rebuild = false;

  if (!prnNotReady) {
    char firstMarked[13];
    const uint16_t marked = pageRangeMode ? 0 : markedEntries(firstMarked);
    if (marked > 0) {
      nameTheJob(firstMarked, marked);
    } else {
      placeCursorOnEntry(job.jobCursor);
      nameUnderCursor();
      nameTheJob(currentFileName, 1);
      placeCursor(0);
    }
    sendSetupCodes();
    if (pageRangeMode) {
      suppressOutput = 1;
    } else if (nextMarkedEntry()) {
      job.markedJob = 1;
    }
    paintStatusColor(console.cursorRow, console.cursorCol);

    if (!job.markedJob) {
      placeCursorOnEntry(job.jobCursor);
      takeNameUnderCursor();
      if (confirmFile() && (!pageRangeMode || askPageRange())) {
        nameTheJob(jobFileName, 1);  // a name typed at the question
        job.lastFile = 1;
        rebuild = printOneFile(job, page) == fileRebuild;
      }
    } else {
      for (;;) {
        // The walk left the cursor on a marked cell: unmark it and remember the next cell.
        takeNameUnderCursor();
        toggleMark();
        paintStatusColor(console.cursorRow, console.cursorCol);
        stepToNextCell();
        job.walkCursor = cursorEntry();
        const FileResult result = printOneFile(job, page);
        if (result == fileRebuild) rebuild = true;
        if (result != fileDone) break;
        placeCursorOnEntry(job.walkCursor);
        if (!nextMarkedEntry()) {
          job.lastFile = 1;
          break;
        }
        paintStatusColor(console.cursorRow, console.cursorCol);
      }
    }
  }

  closeJobFile(job);
  page.showRow = 0;
  if (redrawCoveringScreen == redrawPrintStatus) {
    redrawCoveringScreen = nullptr;
    coveringScreenDepth = kCoversAllWindows;
  }
  statusPage = nullptr;
  // The silence of a page range ends with the job: a range cancelled at its dialog, or one that
  // starts after the file's last page, still gets its end code, and the next form feed from the
  // Print menu goes out.
  suppressOutput = 0;
  if (rebuild) {
    // A file that could not be opened or read: the job ends without its end code.
    prnFinishJob();
    rescanRequested = 1;
  } else {
    beep();
    if (prnError != prnErrorDeclined) {
      if (!prnNotReady) {
        // The printer may still be taking the last pages: Esc asks as during the file, and T or
        // Esc drop what it has not taken, as during the file. A print server given up with Esc
        // takes nothing more.
        bool aborted = job.escChoice != 0;
        while (!aborted && prnPending() && !prnGivenUp()) {
          job.escChoice = pollEsc();
          if (job.escChoice != 0) {
            prnDropUntaken(job.escChoice == 2 ? 0 : job.fileStartsAt);
            sendFormFeedCode();
            aborted = true;
          } else {
            prnWaitPrinter(20);
          }
        }
        sendEndCode();
        // After an abort the form feed and the End code are waited for as long as the printer
        // takes bytes; Esc gives them up.
        const bool ending = aborted && prnPending();
        if (ending) showEndingStatus();
        prnFinishJob(aborted);
        if (ending) clearEndingStatus();
        if (prnCodesGivenUp) showCodesGivenUp();
      }
      if (prnNotReady) showNotReady();
    } else {
      prnFinishJob();
    }
  }
  placeCursorOnEntry(job.jobCursor);
  drawMenuBar();
  drawTitleLine();
  prnError = prnErrorNone;
  prnNotReady = 0;
}
