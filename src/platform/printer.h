// The PRN device and LPT1. QUILPRN chooses where printed bytes go (one entry of the route table
// in printer.cpp each):
//   unset, "cups", "cups:QUEUE"        the job laid out as pages and sent as one PDF document
//                                      (application/pdf) to the CUPS default destination or QUEUE
//   "cups-text", "cups-text:QUEUE"     plain text (text/plain), with the layout options that make
//                                      the program's page one sheet of the queue's paper
//   "cups-raw", "cups-raw:QUEUE"       the bytes untouched (application/vnd.cups-raw)
//   "pdf:PATH"                         the job's PDF written to PATH (written beside it and put in
//                                      place only when whole)
//   a path (anything with '/')         appended to, the bytes untouched
//   "|COMMAND"                         each job piped to /bin/sh -c COMMAND
// Any other value names no printer: every write fails, with the reason that the value is not a
// route. The job attributes (prnSetJobAttributes) may name a queue or ask for raw bytes instead.
//
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

constexpr uint32_t kPrnWriteBytes = 128 * 1024;
constexpr uint32_t kPrnDeviceWriteBytes = 4096;
constexpr uint32_t kPrnSpareBytes = 64 * 1024;
constexpr uint32_t kPrnBufferBytes = kPrnWriteBytes + kPrnSpareBytes;

// The standard printer handle (4): returns a DOS error code; a failed write reports an error.
uint16_t prnHandleWrite(const void* data, uint16_t count, uint16_t* written);
// The printer-output function 05h: a byte that cannot be written is lost silently.
void prnOutputChar(uint8_t ch);
// Writes out what is buffered. Returns a DOS error code when a write of this job failed since
// the last report (a write fault, a broken pipe, a target that cannot be opened).
uint16_t prnFlush();
// Ends the current job (finishes the CUPS job, closes the pipe and waits for the command, closes
// the file). Returns a DOS error code when a write failed unreported or the job could not be
// finished (the command ended with a failure, CUPS refused the document).
uint16_t prnEndJob();
// Drops a failed job without finishing it (the CUPS job is cancelled, the command's pipe closed),
// so that the next byte opens the printer afresh: the user has answered "go on" after an error.
void prnRestartJob();
// LPT1's status register: a device that answers LPGETSTATUS gives its own status byte; a target
// that cannot be opened for writing (or a job that failed) reads as not ready (error bit 3
// clear); any other target reads as ready.
uint8_t lptStatus(uint16_t portIndex);

// What the engine writes into the printer buffer from now on: charsetCp437 (the header, the codes,
// code-page-437 text; the default of every job) or charsetUtf8 (a UTF-8 file's text). Plain-text
// queues get either as UTF-8, the raw routes (a path, a command, cups-raw) as code page 437. A
// change hands what is buffered to the printer first.
void prnSetStreamCharset(uint8_t charset);
uint8_t prnStreamCharset();
// The route in force takes plain text (cups-text, cups-text:QUEUE): no printer control codes but
// the page break reach it.
bool prnTakesText();
// The route in force takes a UTF-8 file's text as its own characters (the plain-text and the PDF
// routes); the other routes get code page 437.
bool prnTakesUnicode();
// The columns a printed line holds on the route in force, a line number's included: on the PDF
// routes the width of the rendered page (80 at 10 characters an inch, 86 with line numbers; 136
// and 147 in Compress), on every other route 80, the line of a printer taken as 80 columns wide.
uint8_t prnLineColumns(bool lineNumbers, bool compress);

// What a job is, beyond its bytes. Set before the job's first byte; a job takes the attributes in
// force when it opens, and they stay in force for later jobs until set again.
struct PrnJobAttributes {
  std::string title;                 // the job's name on the print server ("" = "Quillmark")
  int copies = 0;                    // 0 = as the saved options of the user and the queue say
  std::vector<std::string> options;  // more CUPS options, each "NAME=VALUE", over the saved ones
  std::string queue;                 // a CUPS queue for the job, over QUILPRN's ("" = QUILPRN's)
  bool raw = false;                  // a CUPS route sends the bytes untouched (as cups-raw)
};
void prnSetJobAttributes(const PrnJobAttributes& attributes);
const PrnJobAttributes& prnJobAttributes();
// An option that is not NAME=VALUE with a NAME: false, and `why` says what is wrong.
bool prnCheckJobOption(const std::string& option, std::string* why);

// The page form and face the job's pages are laid out in on the PDF routes: the page length in
// lines at 6 lines an inch, the columns a line holds at 10 characters an inch (80, 86 with line
// numbers), Compress (17.1 characters an inch) and NLQ. The print job sets it with its set-up
// codes; the other routes ignore it.
struct PrnPageForm {
  uint16_t lines = 66;
  uint16_t columns = 80;
  bool compress = false;
  bool nlq = false;
};
void prnSetPageForm(const PrnPageForm& form);

// The route in force lays its sheets out itself, by the job's page form: a PDF route's page
// renderer, or the print server's text filter of cups-text, whose layout options make it the same
// page. On the other routes the printer takes the formatter's pages as they are.
bool prnRouteLaysOutSheets();

// The route in force writes each job into one file that the next job replaces (pdf:PATH): a
// run of several jobs would keep only the last.
bool prnRouteKeepsOneJob();

// The sheets such a route makes of the print engine's bytes, laid out as its printer lays them
// out with nothing drawn or sent: the preview's count of what the route prints.
class PageRenderer;
class PrnSheetCount {
 public:
  explicit PrnSheetCount(const PrnPageForm& form);
  ~PrnSheetCount();
  PrnSheetCount(const PrnSheetCount&) = delete;
  PrnSheetCount& operator=(const PrnSheetCount&) = delete;
  // Bytes of the stream: code page 437, or UTF-8 (`utf8`); `codes`: the printer's codes of a
  // code slot (interpreted, never drawn).
  void write(const uint8_t* data, size_t count, bool utf8, bool codes = false);
  // The sheets, once the stream has ended (a stream that put nothing on paper is one blank sheet,
  // as a document is).
  int finish();

 private:
  std::unique_ptr<PageRenderer> renderer_;
};
// The bytes from here on (true) are the printer's control codes of a code slot: a PDF route
// interprets them (pitch, quality, the form feed) and draws none of them. Other routes take them
// as any byte.
void prnCodesFollow(bool codes);
// Bytes of the current job handed to the printer so far, and how many of them it took; after a
// failed write the second is the offset of the first byte that did not reach the printer.
uint64_t prnBytesHanded();
uint64_t prnBytesTaken();
// The printer is behind: a write's worth of bytes (or more) waits that it did not take. Hands
// them on first, without waiting; false once the job has failed (the next byte reports it).
bool prnBehind();
// Bytes wait that the printer has not taken (after a try to hand them on, without waiting).
bool prnPending();
// Waits up to `ms` for the printer to take bytes, and hands them on. On a terminal the keyboard
// and the screen are looked at meanwhile (keys go to the key buffer, a resize is redrawn); in the
// harness a wait delivers the next scripted event.
void prnWaitPrinter(int ms);
// Drops a job whose printer has stopped taking bytes: what waits is thrown away, the CUPS job
// cancelled, the command's pipe closed and the command stopped. Returns a DOS error code (the job
// did not end well).
uint16_t prnAbandonJob();
// Drops a job as prnAbandonJob does and gives `why` as its reason, after the route's name
// ("|lpr: the printer took nothing for 10 s").
void prnGiveUpJob(const char* why);
// Milliseconds since the printer of the open job last took bytes (or since the job opened); 0 with
// no job open.
uint64_t prnIdleMs();
// The user has aborted: the bytes handed at the job's offset `from` or later (see prnBytesHanded)
// that the printer has not taken are dropped, so that what is handed next (the codes that put the
// printer back) follows what it has taken. A piece already converted for the route goes on whole
// unless all of it came after `from`.
void prnDropUntaken(uint64_t from);
// A page has ended: a device is written to now (small writes, a failure seen at the end of its
// page); other routes wait for a write's worth. Returns a DOS error code as prnFlush.
uint16_t prnPageEnd();

// Why the printer last failed, in one line that names the route and the host's cause
// ("QUILPRN=cups:office: no such queue on the print server", "/dev/usb/lp0: Permission denied",
// "|lpr: the command exited with status 1"); "" when nothing failed. Set by the lptStatus, write,
// flush or end of job that found the failure, and kept after that job has ended, until the next
// job opens or lptStatus looks at a printer with no job open.
const char* prnFailureReason();
// How much of prnFailureReason names the route, with the ": " after it ("|lpr -P office: "); 0 when
// it does not start with the route. A window that must shorten a long reason shortens that part.
size_t prnFailureRouteLength();
// On a terminal, while the print server keeps a request waiting for more than a moment, `text`
// (code page 437) stands at row/col in `attr` over what is there, and goes when it answers or the
// wait is given up with Esc. Set before printing; "" shows nothing.
void prnSetServerWaitNote(uint8_t row, uint8_t col, uint8_t attr, const char* text);
// The same while a |COMMAND whose input has closed at the job's end has not ended yet; an Esc then
// ends it (its process group, as an abort does) and the job's end fails with the reason.
void prnSetCommandWaitNote(uint8_t row, uint8_t col, uint8_t attr, const char* text);
// The usage lines that name the printer routes QUILPRN takes and the print server they reach,
// for a program's --help.
extern const char kPrinterRoutesHelp[];
extern const char kPrintServerHelp[];
// An Esc typed while the print server did not answer gave its request up: the job's document (or
// its opening) cannot go on, and the printer takes nothing more until the job ends; with no job
// open, a status look was given up, and lptStatus reads not ready without asking again until the
// next job ends. The Esc is left in the key buffer.
bool prnGivenUp();

enum : uint8_t {
  lptStatusReady = 0xD8,     // not busy, no acknowledge pulse, selected, no error
  lptStatusNotReady = 0x40,  // busy, not selected, error
};

// The buffer behind both routes. prnBufferLimit is 0 while no job is open or the job has failed,
// so that the next byte takes the slow path (open, report); otherwise where the next write is due.
extern uint8_t prnBufferBytes[kPrnBufferBytes];
extern uint32_t prnBufferFill;
extern uint32_t prnBufferLimit;
uint16_t prnHandleWriteSlow(uint8_t ch);
void prnOutputCharSlow(uint8_t ch);

// One byte through the standard printer handle: the lean path of the print engine.
inline uint16_t prnHandleWriteByte(uint8_t ch) {
  if (prnBufferFill < prnBufferLimit) {
    prnBufferBytes[prnBufferFill++] = ch;
    return 0;
  }
  return prnHandleWriteSlow(ch);
}
// One byte through function 05h.
inline void prnOutputCharFast(uint8_t ch) {
  if (prnBufferFill < prnBufferLimit) {
    prnBufferBytes[prnBufferFill++] = ch;
    return;
  }
  prnOutputCharSlow(ch);
}
