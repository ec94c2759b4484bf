// The PRN device on the host: CUPS, a file or device, or a command's standard input.
#include "platform/printer.h"

#include <fcntl.h>
#include <linux/lp.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>

#include "platform/child_group.h"
#include "platform/clock.h"
#include "platform/cp437.h"
#include "platform/cups_library.h"
#include "platform/dos_files.h"
#include "platform/host.h"
#include "platform/keyboard.h"
#include "platform/page_renderer.h"
#include "platform/printer_capture.h"
#include "platform/text_charset.h"
#include "platform/video.h"

extern char** environ;

uint8_t prnBufferBytes[kPrnBufferBytes];
uint32_t prnBufferFill = 0;
uint32_t prnBufferLimit = 0;
bool printerCaptureOn = false;
bool captureTakesText = false;
bool captureDrawsPages = false;
const PrinterCapture* printerCapture = nullptr;

namespace {

// The routes: each one entry of the route table (routeTable, below).
enum class Route : uint8_t { none, capture, file, pipe, cupsPdf, cupsText, cupsRaw, pdfFile, count };

struct Target {
  Route route = Route::none;
  std::string text;  // path, command or queue ("" = the default destination)
  std::string label;  // how a failure names the route: the path, "|COMMAND", "QUILPRN=cups:QUEUE"
};

bool isCups(Route r) { return r == Route::cupsPdf || r == Route::cupsText || r == Route::cupsRaw; }
bool rendersPdf(Route r) { return r == Route::cupsPdf || r == Route::pdfFile; }

PrnJobAttributes jobAttributes;
PrnPageForm pageForm;
bool codesNow = false;  // the bytes the engine writes now are printer codes (prnCodesFollow)

struct Job {
  bool open = false;
  bool failed = false;
  Route route = Route::none;
  int fd = -1;
  pid_t pid = -1;
  bool answersStatus = false;  // the device answers LPGETSTATUS
  bool mayBreak = false;       // a pipe or socket: a write may raise SIGPIPE
  bool device = false;         // a character device: small writes
  uint32_t sent = 0;           // bytes at the buffer's front the printer has taken
  uint64_t base = 0;           // the job's offset of the buffer's first byte
  uint64_t failedAt = 0;       // the job's offset of the first byte that did not reach the printer
  std::string queue;           // CUPS destination name
  int cupsJob = 0;
  http_t* http = nullptr;      // the job's own connection to the print server
  bool givenUp = false;        // an Esc gave up a request the print server did not answer
  uint64_t lastTookMs = 0;     // monotonicMs() when the printer last took bytes (or the job opened)
  int unread = -1;             // a pipe's bytes not yet read by the other end, when last looked at
  std::string label;           // Target::label
  // The PDF routes: the document being laid out, and its bytes not yet handed on.
  std::unique_ptr<PageRenderer> renderer;
  std::string pdf;
  size_t pdfAt = 0;
  bool pdfEnding = false;      // the renderer is ending the document
  bool pdfAborted = false;     // the user aborted: what is not laid out yet has been dropped
  bool pdfEndStalled = false;  // after an abort the route took nothing of the document's end a while
  uint64_t pdfTookMs = 0;      // monotonicMs() when the route last took bytes of the document
  bool pdfEndGivenUp = false;  // Esc gave up the wait for the route at the document's end
  SheetGeometry sheet;
  std::string path, temporary;  // pdf:PATH: the file, and the one written beside it
};
Job job;

// The most of the document that is kept while the route does not take it.
constexpr size_t kPdfHeld = 64 * 1024;

// The reason for the last failure (see prnFailureReason), of any length: a long route never
// pushes the cause off its end. reasonRoute: how much of it names the route ("|lpr: ").
std::string failureReason;
size_t reasonRoute = 0;
// The route named by the last look at QUILPRN (parseTarget), for a reason given with no job open.
std::string lastLabel;

void clearReason() {
  failureReason.clear();
  reasonRoute = 0;
}

void setReason(const char* format, ...) __attribute__((format(printf, 1, 2)));
void setReason(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  const int length = vsnprintf(nullptr, 0, format, args);
  va_end(args);
  failureReason.assign(length > 0 ? static_cast<size_t>(length) : 0, '\0');
  if (length > 0) vsnprintf(failureReason.data(), failureReason.size() + 1, format, again);
  va_end(again);
  reasonRoute = 0;
  for (const std::string* label : {&job.label, &lastLabel}) {
    if (!label->empty() && failureReason.size() > label->size() + 2 &&
        failureReason.compare(0, label->size(), *label) == 0 && failureReason.compare(label->size(), 2, ": ") == 0) {
      reasonRoute = label->size() + 2;
      break;
    }
  }
}

// The print server as a user names it: a socket path, or host:port.
std::string serverName() {
  const char* server = cupsLib.server();
  if (server && server[0] == '/') return server;
  return std::string(server ? server : "localhost") + ":" + std::to_string(cupsLib.port());
}

// True when the print server takes a connection; otherwise the reason says why not. (The
// client library's own errors say "not found" or "host is down" for every cause.)
bool serverReachable(const std::string& label, std::string* cause = nullptr) {
  char port[16];
  snprintf(port, sizeof port, "%d", cupsLib.port());
  http_addrlist_t* list = cupsLib.addrGetList(cupsLib.server(), AF_UNSPEC, port);
  std::string why = list ? "" : cupsLib.lastErrorString();
  bool reached = false;
  for (http_addrlist_t* a = list; a && !reached; a = a->next) {
    const int fd = socket(cupsLib.addrFamily(&a->addr), SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    int error = fd < 0 ? errno : 0;
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&a->addr), cupsLib.addrLength(&a->addr)) != 0) {
      error = errno;
      pollfd p = {fd, POLLOUT, 0};
      socklen_t length = sizeof error;
      if (error == EINPROGRESS)
        error = poll(&p, 1, 5000) == 1 && getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 ? error : ETIMEDOUT;
    }
    if (fd >= 0) close(fd);
    reached = error == 0;
    if (!reached) why = strerror(error);
  }
  if (list) cupsLib.addrFreeList(list);
  if (!reached)
    setReason("%s: cannot reach the print server at %s (%s)", label.c_str(), serverName().c_str(), why.c_str());
  if (cause) *cause = why;
  return reached;
}

// How a command ended, for its reason: true when it ended well.
bool commandEndedWell(const std::string& label, int status) {
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
  if (WIFEXITED(status)) {
    setReason("%s: the command exited with status %d", label.c_str(), WEXITSTATUS(status));
  } else if (WIFSIGNALED(status)) {
    setReason("%s: the command was ended by signal %d (%s)", label.c_str(), WTERMSIG(status),
              strsignal(WTERMSIG(status)));
  }
  return false;
}

// A route of QUILPRN named by its prefix: "NAME" or "NAME:QUEUE".
bool cupsRouteNamed(const std::string& v, const char* name, std::string* queue) {
  const size_t n = strlen(name);
  if (v.compare(0, n, name) != 0) return false;
  if (v.size() == n) {
    queue->clear();
    return true;
  }
  if (v[n] != ':') return false;
  *queue = v.substr(n + 1);
  return true;
}

Target parseTarget() {
  Target t;
  if (printerCaptureOn) {
    t.route = Route::capture;
    return t;
  }
  const char* env = getenv("QUILPRN");
  std::string v = env ? env : "";
  t.label = "QUILPRN=" + (v.empty() ? std::string("cups") : v);
  if (v.empty()) {
    t.route = Route::cupsPdf;
  } else if (cupsRouteNamed(v, "cups", &t.text)) {
    t.route = Route::cupsPdf;
  } else if (cupsRouteNamed(v, "cups-text", &t.text)) {
    t.route = Route::cupsText;
  } else if (cupsRouteNamed(v, "cups-raw", &t.text)) {
    t.route = Route::cupsRaw;
  } else if (v.rfind("pdf:", 0) == 0) {
    t.route = Route::pdfFile;
    t.text = v.substr(4);
    t.label = v.substr(4);
    if (t.text.empty()) {
      t.route = Route::none;
      t.label = "QUILPRN=" + v + " names no file after \"pdf:\"";
    }
  } else if (v[0] == '|') {
    t.route = Route::pipe;
    t.text = v.substr(1);
    t.label = v;
    if (t.text.find_first_not_of(" \t") == std::string::npos) {
      t.route = Route::none;
      t.label = "QUILPRN=" + v + " names no command after \"|\"";
    }
  } else if (v.find('/') != std::string::npos) {
    t.route = Route::file;
    t.text = v;
    t.label = v;
  } else {
    t.label = "QUILPRN=" + v + " is not a printer route (a path must contain \"/\")";
  }
  // The job's own queue, or its wish for raw bytes, goes over QUILPRN's.
  if (!jobAttributes.queue.empty()) {
    t.route = jobAttributes.raw || t.route == Route::cupsRaw ? Route::cupsRaw
              : t.route == Route::cupsText                  ? Route::cupsText
                                                            : Route::cupsPdf;
    t.text = jobAttributes.queue;
    t.label = std::string(t.route == Route::cupsRaw ? "cups-raw:" : t.route == Route::cupsText ? "cups-text:" : "cups:") +
              jobAttributes.queue;
  } else if (jobAttributes.raw && isCups(t.route)) {
    t.route = Route::cupsRaw;
  }
  lastLabel = t.label;
  return t;
}

// The operations of one route (see routeTable).
struct RouteOps {
  bool (*open)(const Target& t);  // false with the reason
  // One piece to the target without waiting; `took` is what it took. False when it refused.
  bool (*write)(const uint8_t* data, size_t n, size_t* took);
  bool (*finish)();  // ends the job well; false with the reason
  void (*cancel)();  // drops the job
  uint8_t (*status)(const Target& t);  // LPT1's status with no job open
  int (*waitFd)();   // the descriptor to wait on for the printer to take bytes, or -1
  bool text;         // plain text: no printer codes, a UTF-8 file's text as UTF-8
  bool unicode;      // a UTF-8 file's text as its own characters
};
const RouteOps& routeOps(Route r);

// The destination the environment names for a job without a queue, as the CUPS library takes it:
// "LPDEST=NAME", else "PRINTER=NAME" (its value "lp" stands for the default), else "".
std::string userDestination() {
  const char* lpdest = getenv("LPDEST");
  if (lpdest && *lpdest) return std::string("LPDEST=") + lpdest;
  const char* printer = getenv("PRINTER");
  if (printer && *printer && strcmp(printer, "lp") != 0) return std::string("PRINTER=") + printer;
  return "";
}

// A queue is being looked up (see keepTerminalWhileServerWaits).
bool lookingUp = false;

// The wait for the print server's answer to the request in hand: since when it has not answered
// (0: it has not kept us waiting), and whether it was given up for taking too long. Without a
// terminal a server that does not answer in kServerAnswerSeconds is given up.
constexpr int kServerAnswerSeconds = 15;
uint64_t serverWaitSince = 0;
bool serverTimedOut = false;

// A note shown on a terminal while a wait goes on for more than a moment, and the cells it covers
// while it is shown: the print server keeping a request waiting (prnSetServerWaitNote), a command
// that has not ended when its input closed (prnSetCommandWaitNote).
constexpr int kNoteAfterMs = 300;
struct WaitNote {
  uint8_t row = 0, col = 0, attr = 0;
  std::string text;  // code page 437; "" none
  bool shown = false;
  Cell under[kMaxScreenCols];
};
WaitNote waitNote, commandNote;

void showWaitNote(WaitNote& note) {
  if (note.shown || note.text.empty()) return;
  const size_t n = std::min(note.text.size(), static_cast<size_t>(screenCols - note.col));
  for (size_t i = 0; i < n; ++i) {
    Cell& cell = screenCell(note.row, note.col + static_cast<int>(i));
    note.under[i] = cell;
    cell = cp437Cell(static_cast<uint8_t>(note.text[i]), note.attr);
  }
  note.shown = true;
}

void hideWaitNote(WaitNote& note) {
  if (!note.shown) return;
  const size_t n = std::min(note.text.size(), static_cast<size_t>(screenCols - note.col));
  for (size_t i = 0; i < n; ++i) screenCell(note.row, note.col + static_cast<int>(i)) = note.under[i];
  note.shown = false;
  videoFlush();
}

void setWaitNote(WaitNote& note, uint8_t row, uint8_t col, uint8_t attr, const char* text) {
  hideWaitNote(note);
  note.row = row < screenRows ? row : static_cast<uint8_t>(screenRows - 1);
  note.col = col < screenCols ? col : static_cast<uint8_t>(screenCols - 1);
  note.attr = attr;
  note.text = text ? text : "";
}

// The server has answered (or the wait was given up): the note goes.
void serverRequestDone() { hideWaitNote(waitNote); }

void startServerRequest() {
  serverRequestDone();
  serverWaitSince = 0;
  serverTimedOut = false;
}

// The request failed because the server did not answer in time: the reason says so.
bool serverDidNotAnswer(const std::string& label) {
  if (!serverTimedOut) return false;
  setReason("%s: the print server at %s did not answer in %d s", label.c_str(), serverName().c_str(),
            kServerAnswerSeconds);
  return true;
}

// A destination that exists, accepts jobs and is not stopped; nullptr otherwise, with the reason.
// `http`: the connection to ask on (nullptr: the library's own).
cups_dest_t* usableDest(const Target& t, http_t* http = nullptr) {
  if (!cupsLibraryLoad()) {
    setReason("%s: %s", t.label.c_str(), cupsLibraryError());
    return nullptr;
  }
  const std::string& queue = t.text;
  lookingUp = true;
  startServerRequest();
  cups_dest_t* dest = cupsLib.getNamedDest(http ? http : CUPS_HTTP_DEFAULT, queue.empty() ? nullptr : queue.c_str(), nullptr);
  lookingUp = false;
  serverRequestDone();
  const bool waited = serverWaitSince != 0;
  if (job.givenUp || serverTimedOut) {
    cupsLib.setServer(nullptr);  // the server of the environment and the client configuration again
    if (dest) cupsLib.freeDests(1, dest);
    dest = nullptr;
  }
  if (!dest) {
    if (job.givenUp) {
      setReason("%s: the print server at %s did not answer (given up with Esc)", t.label.c_str(),
                serverName().c_str());
      return nullptr;
    }
    if (serverDidNotAnswer(t.label)) return nullptr;
    // The client library answers "not found" for a server it cannot reach as well: ask it.
    const ipp_status_t status = cupsLib.lastError();
    const std::string why = cupsLib.lastErrorString();
    std::string cause;
    if (!serverReachable(t.label, &cause)) {
      // It had taken the request and kept us waiting: it went away before it answered. What the
      // library says then is its look-up's answer; the connection tells the cause.
      if (waited)
        setReason("%s: the print server at %s went away without answering (now: %s)", t.label.c_str(),
                  serverName().c_str(), cause.c_str());
      return nullptr;
    }
    if (status != IPP_STATUS_ERROR_NOT_FOUND) {
      setReason("%s: %s", t.label.c_str(), why.c_str());
    } else if (queue.empty() && !userDestination().empty()) {
      // The library took the destination from the environment, as every CUPS client does.
      setReason("%s: %s names no queue on the print server", t.label.c_str(), userDestination().c_str());
    } else if (queue.empty()) {
      setReason("%s: no default printer (set %s:QUEUE, or lpoptions -d QUEUE)", t.label.c_str(), t.label.c_str());
    } else {
      setReason("%s: no such queue on the print server", t.label.c_str());
    }
    return nullptr;
  }
  const char* accepting = cupsLib.getOption("printer-is-accepting-jobs", dest->num_options, dest->options);
  const char* state = cupsLib.getOption("printer-state", dest->num_options, dest->options);
  const bool rejecting = accepting && strcmp(accepting, "false") == 0;
  if (rejecting || (state && strcmp(state, "5") == 0)) {
    setReason(rejecting ? "%s: the queue rejects jobs (cupsaccept %s)" : "%s: the queue is stopped (cupsenable %s)",
              t.label.c_str(), dest->name);
    cupsLib.freeDests(1, dest);
    return nullptr;
  }
  return dest;
}

bool openFileTarget(const std::string& path) {
  // Opened without waiting: a pipe nobody reads from is a printer that is not ready, not a hang.
  // Writes do not wait either: what the target does not take stays in the buffer.
  int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
  if (fd < 0) {
    setReason("%s: %s", path.c_str(), strerror(errno));
    return false;
  }
  int status = 0;
  job.answersStatus = ioctl(fd, LPGETSTATUS, &status) == 0;
  struct stat st;
  const bool known = fstat(fd, &st) == 0;
  job.mayBreak = !known || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode);
  job.device = known && S_ISCHR(st.st_mode);
  job.fd = fd;
  return true;
}

bool openPipeTarget(const std::string& command) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    setReason("%s: %s", job.label.c_str(), strerror(errno));
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
  // The command must not write over the full-screen display.
  if (isatty(1)) posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  if (isatty(2)) posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGQUIT);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  // A process group of its own: a command given up on is stopped with everything it started.
  posix_spawnattr_setpgroup(&attr, 0);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
  char sh[] = "/bin/sh";
  char dashC[] = "-c";
  std::string cmd = command;
  char* argv[] = {sh, dashC, cmd.data(), nullptr};
  pid_t pid = -1;
  // No ending signal comes between the start and the note of the command's group.
  sigset_t ending, oldMask;
  sigemptyset(&ending);
  for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) sigaddset(&ending, sig);
  sigprocmask(SIG_BLOCK, &ending, &oldMask);
  int rc = posix_spawn(&pid, "/bin/sh", &actions, &attr, argv, environ);
  if (rc == 0) childGroupNote(pid);
  sigprocmask(SIG_SETMASK, &oldMask, nullptr);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  close(fds[0]);
  if (rc != 0) {
    close(fds[1]);
    setReason("%s: cannot start /bin/sh (%s)", job.label.c_str(), strerror(rc));
    return false;
  }
  const int flags = fcntl(fds[1], F_GETFL);
  if (flags >= 0) fcntl(fds[1], F_SETFL, flags | O_NONBLOCK);
  job.fd = fds[1];
  job.pid = pid;
  job.mayBreak = true;
  return true;
}

bool escWaiting() {
  uint16_t key = 0;
  return biosPeekKey(&key) && (key & 0xFF) == 0x1B;
}

// While the print server takes nothing, the terminal is kept going: keys go to the key buffer, a
// resize is redrawn. An Esc gives the request up (it stays in the buffer for the job's question).
int keepTerminalWhileServerWaits(http_t*, void*) {
  const uint64_t now = host::realMs();
  if (serverWaitSince == 0) serverWaitSince = now;
  if (host::terminalActive) {
    if (now - serverWaitSince >= kNoteAfterMs) showWaitNote(waitNote);
    host::terminalPump(0);
    videoFlush();
  } else if (now - serverWaitSince >= static_cast<uint64_t>(kServerAnswerSeconds) * 1000) {
    // Nobody can give it up with Esc: it is given up after a while.
    serverTimedOut = true;
    if (lookingUp) cupsLib.setServer("/dev/null/no-print-server");
    return 0;
  }
  if (!escWaiting()) return 1;
  job.givenUp = true;
  // A queue the server did not name is then looked for on the library's own connection, which
  // waits on the server without us: that search is pointed at no server, so that it ends at once
  // (usableDest puts the server back).
  if (lookingUp) cupsLib.setServer("/dev/null/no-print-server");
  return 0;
}

void closeCupsConnection() {
  if (job.http) cupsLib.close(job.http);
  job.http = nullptr;
}

// A connection of our own to the print server, kept alive for the terminal while the server does
// not answer (see keepTerminalWhileServerWaits); nullptr when it cannot be made.
http_t* connectToServer() {
  if (!cupsLibraryLoad()) return nullptr;
  http_t* http = cupsLib.connect2(cupsLib.server(), cupsLib.port(), nullptr, AF_UNSPEC, cupsLib.encryption(), 1,
                                  30000, nullptr);
  if (http) cupsLib.setTimeout(http, 0.1, keepTerminalWhileServerWaits, nullptr);
  return http;
}

// An Esc gave up a request while the job was being opened: the job is open but its printer takes
// nothing, as a stalled one, and the Esc waits in the key buffer for the job's abort question.
bool openGivenUp() {
  closeCupsConnection();
  job.cupsJob = 0;
  return true;
}

// Esc gave up the print server's answer to a status look (lptStatus) with no job open: every later
// look reads as not ready without asking again, until the job ends.
bool statusGivenUp = false;

// Points from hundredths of a millimetre.
double points(int hundredths) { return hundredths * 72.0 / 2540.0; }

// A sheet of the given size and margins (hundredths of a millimetre).
SheetGeometry sheetOf(int width, int length, int left, int bottom, int right, int top) {
  SheetGeometry sheet;
  sheet.width = points(width);
  sheet.height = points(length);
  sheet.left = points(left);
  sheet.bottom = points(bottom);
  sheet.right = sheet.width - points(right);
  sheet.top = sheet.height - points(top);
  if (sheet.right - sheet.left < 72 || sheet.top - sheet.bottom < 72) {
    sheet.left = sheet.bottom = 0;  // margins that leave no page: the whole sheet
    sheet.right = sheet.width;
    sheet.top = sheet.height;
  }
  return sheet;
}

// The queue's default media as the server states it (media-col-default: its size and margins),
// into `size`; false when it does not.
bool defaultMediaCol(cups_dest_t* dest, cups_dinfo_t* info, cups_size_t* size) {
  ipp_attribute_t* col = cupsLib.findDestDefault(job.http, dest, info, "media-col");
  ipp_t* media = col ? cupsLib.ippCollection(col, 0) : nullptr;
  if (!media) return false;
  auto number = [&](ipp_t* in, const char* name, int* into) {
    ipp_attribute_t* a = cupsLib.ippFind(in, name, IPP_TAG_INTEGER);
    if (a) *into = cupsLib.ippInteger(a, 0);
    return a != nullptr;
  };
  ipp_attribute_t* dims = cupsLib.ippFind(media, "media-size", IPP_TAG_BEGIN_COLLECTION);
  ipp_t* dimensions = dims ? cupsLib.ippCollection(dims, 0) : nullptr;
  if (!dimensions || !number(dimensions, "x-dimension", &size->width) ||
      !number(dimensions, "y-dimension", &size->length))
    return false;
  number(media, "media-left-margin", &size->left);
  number(media, "media-bottom-margin", &size->bottom);
  number(media, "media-right-margin", &size->right);
  number(media, "media-top-margin", &size->top);
  return true;
}

// A paper named as a user or a driver names it ("A4", "iso_a4_210x297mm", "na_letter"), with the
// margins the queue has for it, else with `margins`' margins; false for a name of no paper.
bool namedMedia(cups_dest_t* dest, cups_dinfo_t* info, std::string name, const cups_size_t& margins,
                cups_size_t* size) {
  name = name.substr(0, name.find(','));  // "A4,tray-1": the paper, then where it is
  if (name.empty()) return false;
  pwg_media_t* pwg = cupsLib.mediaForPwg(name.c_str());
  if (!pwg) pwg = cupsLib.mediaForLegacy(name.c_str());
  if (!pwg) pwg = cupsLib.mediaForPpd(name.c_str());
  if (!pwg || pwg->width <= 0 || pwg->length <= 0) return false;
  if (cupsLib.getDestMediaByName(job.http, dest, info, pwg->pwg, 0, size) && size->width > 0 && size->length > 0)
    return true;
  *size = margins;
  size->width = pwg->width;
  size->length = pwg->length;
  return true;
}

// The sheet and printable area of the queue's paper: the media of the user's or the queue's saved
// options (lpoptions -o media=... or -o PageSize=...), else the queue's default media (the
// driver's default page size, or the printer's media-default); false when the server does not
// say.
bool queueSheet(cups_dest_t* dest, SheetGeometry* sheet) {
  cups_dinfo_t* info = cupsLib.copyDestInfo(job.http, dest);
  if (!info) return false;
  cups_size_t byDefault{};
  const bool known = defaultMediaCol(dest, info, &byDefault);
  cups_size_t size{};
  bool got = false;
  for (const char* option : {"media", "PageSize"}) {
    const char* name = cupsLib.getOption(option, dest->num_options, dest->options);
    if (!got && name) got = namedMedia(dest, info, name, byDefault, &size);
  }
  if (!got && known) {
    size = byDefault;
    got = true;
  }
  if (!got) {
    ipp_attribute_t* media = cupsLib.findDestDefault(job.http, dest, info, "media");
    const char* name = media ? cupsLib.ippString(media, 0, nullptr) : nullptr;
    if (name) got = namedMedia(dest, info, name, byDefault, &size);
  }
  cupsLib.freeDestInfo(info);
  if (!got || size.width <= 0 || size.length <= 0) return false;
  *sheet = sheetOf(size.width, size.length, size.left, size.bottom, size.right, size.top);
  return true;
}

// A number for an option, rounded up at its second decimal, so that the lines or columns it makes
// room for all fit.
std::string upTo2(double v) {
  char text[32];
  snprintf(text, sizeof text, "%.2f", std::ceil(v * 100 - 1e-6) / 100);
  return text;
}

// The options of a CUPS job: the saved options of the user and the queue (as lp takes them), the
// plain-text layout that makes the program's page one sheet, then the job's own.
int jobOptions(cups_dest_t* dest, Route route, const SheetGeometry* sheet, cups_option_t** options) {
  int n = 0;
  for (int i = 0; i < dest->num_options; ++i)
    n = cupsLib.addOption(dest->options[i].name, dest->options[i].value, n, options);
  if (route == Route::cupsText && sheet) {
    const double width = (sheet->right - sheet->left) / 72.0;
    const double height = (sheet->top - sheet->bottom) / 72.0;
    const int lines = pageForm.lines > 0 ? pageForm.lines : 66;
    const double columns = pageForm.compress ? pageForm.columns * 1.71 : pageForm.columns;
    n = cupsLib.addOption("lpi", upTo2(lines / height).c_str(), n, options);
    n = cupsLib.addOption("cpi", upTo2(columns / width).c_str(), n, options);
    n = cupsLib.addOption("page-left", upTo2(sheet->left).c_str(), n, options);
    n = cupsLib.addOption("page-right", upTo2(sheet->width - sheet->right).c_str(), n, options);
    n = cupsLib.addOption("page-bottom", upTo2(sheet->bottom).c_str(), n, options);
    n = cupsLib.addOption("page-top", upTo2(sheet->height - sheet->top).c_str(), n, options);
  }
  if (jobAttributes.copies > 0) n = cupsLib.addOption("copies", std::to_string(jobAttributes.copies).c_str(), n, options);
  for (const std::string& o : jobAttributes.options) {
    const size_t eq = o.find('=');
    if (eq == std::string::npos || eq == 0) continue;
    n = cupsLib.addOption(o.substr(0, eq).c_str(), o.substr(eq + 1).c_str(), n, options);
  }
  return n;
}

bool openRenderer(const std::string& label);

bool openCupsTarget(const Target& t) {
  // The job's own connection; when it cannot be made, the library's own connection finds out why.
  job.http = connectToServer();
  cups_dest_t* dest = usableDest(t, job.http);
  if (!dest) {
    if (job.givenUp) return openGivenUp();
    closeCupsConnection();
    return false;
  }
  job.queue = dest->name;
  if (!job.http) {
    cupsLib.freeDests(1, dest);
    setReason("%s: cannot reach the print server at %s (%s)", t.label.c_str(), serverName().c_str(),
              cupsLib.lastErrorString());
    return false;
  }
  SheetGeometry sheet;
  const bool known = t.route != Route::cupsRaw && queueSheet(dest, &sheet);
  if (job.givenUp) {
    cupsLib.freeDests(1, dest);
    return openGivenUp();
  }
  if (!known) {
    std::string why;
    paperOfEnvironment(&sheet, &why);
  }
  job.sheet = sheet;
  cups_option_t* options = nullptr;
  const int count = jobOptions(dest, t.route, &sheet, &options);
  cupsLib.freeDests(1, dest);
  if (t.route == Route::cupsPdf && !openRenderer(t.label)) {
    cupsLib.freeOptions(count, options);
    closeCupsConnection();
    return false;
  }

  const char* title = jobAttributes.title.empty() ? "Quillmark" : jobAttributes.title.c_str();
  startServerRequest();
  job.cupsJob = cupsLib.createJob(job.http, job.queue.c_str(), title, count, options);
  serverRequestDone();
  cupsLib.freeOptions(count, options);
  if (job.givenUp) return openGivenUp();
  if (job.cupsJob == 0) {
    if (serverDidNotAnswer(t.label)) {
      closeCupsConnection();
      return false;
    }
    setReason("%s: the print server refused the job (%s)", t.label.c_str(), cupsLib.lastErrorString());
    closeCupsConnection();
    return false;
  }
  const char* format = t.route == Route::cupsRaw ? CUPS_FORMAT_RAW : t.route == Route::cupsText ? CUPS_FORMAT_TEXT : CUPS_FORMAT_PDF;
  startServerRequest();
  const http_status_t started = cupsLib.startDocument(job.http, job.queue.c_str(), job.cupsJob, title, format, 1);
  serverRequestDone();
  if (started != HTTP_STATUS_CONTINUE) {
    // (A job created without a document is ended by the server itself after a while.)
    if (job.givenUp) return openGivenUp();
    if (!serverDidNotAnswer(t.label))
      setReason("%s: the print server refused the job (%s)", t.label.c_str(), cupsLib.lastErrorString());
    cupsLib.cancelJob2(job.http, job.queue.c_str(), job.cupsJob, 0);
    job.cupsJob = 0;
    closeCupsConnection();
    return false;
  }
  return true;
}

bool pushPdf();
void waitForTarget(int ms);

// After an abort the end of the document is waited for as the end codes of the other routes
// are: a route that takes nothing of it for this long gives it up.
constexpr uint64_t kAbortedEndWaitMs = 2000;
bool pdfEndStalls() {
  if (!job.pdfAborted || monotonicMs() - job.pdfTookMs < kAbortedEndWaitMs) return false;
  job.pdfEndStalled = true;
  return true;
}

// The PDF's bytes, as the renderer makes them: handed on as the route takes them, and kept while
// it does not. At the document's end, cairo writes the page tree, the fonts and the cross
// reference (their size grows with the pages): those are handed on as they come, waiting for the
// route, so that they are never held whole. False when the route refused or the wait was given
// up with Esc.
bool keepPdf(void*, const uint8_t* data, size_t count) {
  job.pdf.append(reinterpret_cast<const char*>(data), count);
  if (job.pdf.size() - job.pdfAt < kPdfHeld) return true;
  if (!pushPdf()) return false;
  while (job.pdfEnding && job.pdf.size() - job.pdfAt >= kPdfHeld) {
    if (job.givenUp || escWaiting()) {
      job.pdfEndGivenUp = true;
      return false;
    }
    if (pdfEndStalls()) return false;
    waitForTarget(100);
    if (!pushPdf()) return false;
  }
  return true;
}

bool openRenderer(const std::string& label) {
  job.renderer = std::make_unique<PageRenderer>();
  std::string why;
  if (!job.renderer->open(job.sheet, keepPdf, nullptr, &why)) {
    setReason("%s: %s", label.c_str(), why.c_str());
    job.renderer.reset();
    return false;
  }
  job.renderer->setForm(RendererForm{pageForm.lines, pageForm.columns, pageForm.compress, pageForm.nlq});
  return true;
}

// pdf:PATH: a file (or the file a link leads to) gets the document in a file beside it, which takes
// its place when whole; the link itself stays. A FIFO or a character device (a terminal, the pipe
// behind /dev/stdout) is written straight through, as it cannot be replaced; anything else is
// refused with the reason the host gives for it.
// The file `path` leads to through its links (relative ones taken from the link's directory);
// empty, with errno set, for a loop of links.
std::string followLinks(std::string path) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::string to(PATH_MAX, '\0');
    const ssize_t n = readlink(path.c_str(), to.data(), to.size());
    if (n < 0) return path;
    to.resize(static_cast<size_t>(n));
    const size_t slash = path.find_last_of('/');
    if (to.empty() || to[0] == '/' || slash == std::string::npos) path = to;
    else path = path.substr(0, slash + 1) + to;
  }
  errno = ELOOP;
  return "";
}

bool openPdfFileTarget(const Target& t) {
  std::string why;
  if (!paperOfEnvironment(&job.sheet, &why)) {
    setReason("%s: %s", t.label.c_str(), why.c_str());
    return false;
  }
  struct stat st;
  const bool exists = stat(t.text.c_str(), &st) == 0;
  if (!exists && errno != ENOENT) {
    setReason("%s: %s", t.label.c_str(), strerror(errno));
    return false;
  }
  if (exists && !S_ISREG(st.st_mode)) {
    if (!S_ISFIFO(st.st_mode) && !S_ISCHR(st.st_mode)) {
      const char* kind = S_ISDIR(st.st_mode)    ? strerror(EISDIR)
                         : S_ISSOCK(st.st_mode) ? strerror(ENXIO)
                                                : "Not a file, a FIFO or a character device";
      setReason("%s: %s", t.label.c_str(), kind);
      return false;
    }
    // Opened without waiting: a FIFO nobody reads from is a printer that is not ready.
    const int fd = open(t.text.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
      setReason("%s: %s", t.label.c_str(), strerror(errno));
      return false;
    }
    job.mayBreak = S_ISFIFO(st.st_mode);
    job.device = S_ISCHR(st.st_mode);
    job.fd = fd;
    if (!openRenderer(t.label)) {
      close(fd);
      job.fd = -1;
      return false;
    }
    return true;
  }
  job.path = followLinks(t.text);
  if (job.path.empty()) {
    setReason("%s: %s", t.label.c_str(), strerror(errno));
    return false;
  }
  const size_t slash = job.path.find_last_of('/');
  const std::string dir = slash == std::string::npos ? "" : job.path.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? job.path : job.path.substr(slash + 1);
  std::string temporary = dir + "." + base + ".XXXXXX";
  const int fd = mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) {
    setReason("%s: %s", t.label.c_str(), strerror(errno));
    return false;
  }
  fchmod(fd, 0644);
  job.temporary = temporary;
  job.fd = fd;
  if (!openRenderer(t.label)) {
    close(fd);
    unlink(temporary.c_str());
    job.fd = -1;
    job.temporary.clear();
    return false;
  }
  return true;
}

// A write's worth for the job's route: small for a device, and for the PDF route of a print
// server, whose renderer lays out pages only a little ahead of what the server takes (an abort
// ends the document with the pages laid out, so those are the pages printed).
uint32_t writeBytes() { return job.device || job.route == Route::cupsPdf ? kPrnDeviceWriteBytes : kPrnWriteBytes; }

void recomputeLimit() {
  if (!job.open || job.failed) {
    prnBufferLimit = 0;
    return;
  }
  // The next write is due at a write's worth; while the printer is behind, the spare room
  // takes what the formatter sends until the caller waits.
  const uint32_t write = writeBytes();
  long limit = prnBufferFill < write ? write : kPrnBufferBytes;
  if (job.route == Route::capture) {
    long room = captureRoom();
    if (room >= 0 && room < limit - static_cast<long>(prnBufferFill)) limit = prnBufferFill + room;
  }
  prnBufferLimit = static_cast<uint32_t>(limit);
}

void markFailed() {
  job.failedAt = job.base + job.sent;
  job.failed = true;
  job.base += prnBufferFill;
  job.sent = 0;
  prnBufferFill = 0;
  prnBufferLimit = 0;
}

bool openJob() {
  Target t = parseTarget();
  job = Job{};
  job.route = t.route;
  job.label = t.label;
  clearReason();
  const bool ok = routeOps(t.route).open(t);
  job.open = ok;
  job.lastTookMs = monotonicMs();
  if (!ok) markFailed();
  recomputeLimit();
  return ok;
}

// One write(2) of what the target takes without waiting: the count taken, 0 when it takes nothing
// now (a full pipe, a busy device), -1 when it refused. A broken pipe is a refusal, never a signal
// that ends the program.
ssize_t writeSome(int fd, const uint8_t* data, size_t count, bool mayBreak) {
  sigset_t pipeSet, oldMask, pending;
  bool wasPending = false;
  if (mayBreak) {
    sigemptyset(&pipeSet);
    sigaddset(&pipeSet, SIGPIPE);
    sigpending(&pending);
    wasPending = sigismember(&pending, SIGPIPE) == 1;
    sigprocmask(SIG_BLOCK, &pipeSet, &oldMask);
  }
  ssize_t n;
  do n = write(fd, data, count);
  while (n < 0 && errno == EINTR);
  const int error = errno;
  if (mayBreak) {
    if (n < 0 && error == EPIPE && !wasPending) {
      timespec zero{0, 0};
      sigtimedwait(&pipeSet, nullptr, &zero);
    }
    sigprocmask(SIG_SETMASK, &oldMask, nullptr);
  }
  if (n < 0) {
    if (error == EAGAIN || error == EWOULDBLOCK) return 0;
    errno = error;
    return -1;
  }
  return n;
}

// What the buffer holds: code page 437 or the UTF-8 text of a file; a character the buffer's
// end cut off waits in the decoder.
uint8_t streamCharset = charsetCp437;
Utf8Decoder streamDecoder{};

bool jobTakesText() { return routeOps(job.route).text || (job.route == Route::capture && captureTakesText); }

// The buffer's bytes as the route takes them: UTF-8 for plain-text queues, code page 437 for the
// rest.
const uint8_t* routeBytes(const uint8_t* in, size_t* n) {
  static uint8_t converted[kPrnBufferBytes * 3 + 8];
  const bool text = jobTakesText();
  if (streamCharset == charsetUtf8) {
    // Valid UTF-8 of whole characters goes to a plain-text queue as it is (copied: the buffer
    // fills again while the route still takes the converted piece).
    if (text && streamDecoder.need == 0 && utf8ValidLength(in, *n) == *n) {
      std::memcpy(converted, in, *n);
      return converted;
    }
    *n = text ? utf8ToUtf8Text(streamDecoder, in, *n, converted) : utf8ToCp437(streamDecoder, in, *n, converted);
    return converted;
  }
  if (!text) return in;
  *n = cp437ToUtf8Text(in, *n, converted);
  return converted;
}

// The reason for a refused write to a file, device or command. A command that stopped reading is
// given a moment to end, so that the reason can say how it ended.
void writeFailed(int error) {
  if (job.route != Route::pipe || error != EPIPE) {
    setReason("%s: %s", job.label.c_str(), strerror(error));
    return;
  }
  setReason("%s: the command stopped reading what is printed", job.label.c_str());
  for (int tries = 0; tries < 20 && job.pid > 0; ++tries) {
    int status = 0;
    if (waitpid(job.pid, &status, WNOHANG) == job.pid) {
      job.pid = -1;
      childGroupNote(0);
      if (commandEndedWell(job.label, status))
        setReason("%s: the command ended before it had read everything", job.label.c_str());
      return;
    }
    usleep(5000);
  }
}

// Converted bytes (a plain-text queue, or a UTF-8 file's text on a raw route) wait here for the
// route; stageBase is the job's offset of the buffer bytes they came from.
const uint8_t* stageBytes = nullptr;
size_t stageLength = 0, stageAt = 0;
uint64_t stageBase = 0;

bool needsConversion() { return !rendersPdf(job.route) && (streamCharset == charsetUtf8 || jobTakesText()); }

// The bytes of the document the print server has not read yet from the PDF route's connection:
// the renderer lays out pages only a few ahead of what the server takes (the connection itself
// holds hundreds of pages), and the formatter waits meanwhile. (For the end of the job they count
// as taken, as the bytes of the raw routes in the connection do.) 0 on other routes, or when the
// system cannot say.
uint32_t connectionUnread() {
  if (job.route != Route::cupsPdf || !job.http || job.givenUp) return 0;
  int unread = 0;
  if (ioctl(cupsLib.getFd(job.http), TIOCOUTQ, &unread) != 0 || unread < 0) return 0;
  return static_cast<uint32_t>(unread);
}

uint32_t pendingBytes() {
  return prnBufferFill - job.sent + static_cast<uint32_t>(stageLength - stageAt) +
         static_cast<uint32_t>(job.pdf.size() - job.pdfAt);
}

bool writeNone(const uint8_t*, size_t, size_t* took) {
  *took = 0;
  return false;
}

bool writeCapture(const uint8_t* data, size_t n, size_t* took) {
  *took = captureWrite(data, n);
  if (*took == n || captureStalled()) return true;
  setReason("the printer went off line");
  return false;
}

bool writeDescriptor(const uint8_t* data, size_t n, size_t* took) {
  *took = 0;
  const ssize_t w = writeSome(job.fd, data, n, job.mayBreak);
  if (w < 0) {
    writeFailed(errno);
    return false;
  }
  *took = static_cast<size_t>(w);
  return true;
}

bool writeCups(const uint8_t* data, size_t n, size_t* took) {
  *took = 0;
  // A server that takes nothing now is waited for outside the library.
  pollfd p{cupsLib.getFd(job.http), POLLOUT, 0};
  if (poll(&p, 1, 0) == 0) return true;
  startServerRequest();
  const http_status_t wrote = cupsLib.writeRequestData(job.http, reinterpret_cast<const char*>(data), n);
  serverRequestDone();
  if (wrote != HTTP_STATUS_CONTINUE) {
    if (job.givenUp) return true;  // nothing more is taken (see drain)
    if (serverDidNotAnswer(job.label)) return false;
    setReason("%s: the connection to the print server at %s broke (%s)", job.label.c_str(), serverName().c_str(),
              cupsLib.lastErrorString());
    return false;
  }
  *took = n;
  return true;
}

// The PDF routes hand the document on as the renderer makes it, as far as the route takes it now.
// False when the route refused.
bool pushPdf() {
  while (job.pdfAt < job.pdf.size()) {
    size_t took = 0;
    const auto* p = reinterpret_cast<const uint8_t*>(job.pdf.data()) + job.pdfAt;
    const size_t n = job.pdf.size() - job.pdfAt;
    const bool ok = job.route == Route::cupsPdf ? writeCups(p, n, &took) : writeDescriptor(p, n, &took);
    job.pdfAt += took;
    if (took > 0) job.pdfTookMs = monotonicMs();
    if (!ok) return false;
    if (took == 0) break;
  }
  if (job.pdfAt == job.pdf.size()) {
    job.pdf.clear();
    job.pdfAt = 0;
  } else if (job.pdfAt >= kPrnWriteBytes) {
    job.pdf.erase(0, job.pdfAt);
    job.pdfAt = 0;
  }
  return true;
}

// While this much of the document waits for the route, the renderer takes no more bytes: the
// printer is behind, as a stalled device is. (A page is a kilobyte or two of the document.)
constexpr size_t kPdfBacklog = kPrnDeviceWriteBytes;

bool writePdf(const uint8_t* data, size_t n, size_t* took) {
  *took = 0;
  if (!job.renderer) return true;  // a document given up while it was being opened
  if (!pushPdf()) return false;
  // After an abort the little that is left (the form feed, the codes) is laid out at once.
  if (!job.pdfAborted && job.pdf.size() - job.pdfAt + connectionUnread() >= kPdfBacklog) return true;
  job.renderer->setCodes(codesNow);
  job.renderer->write(data, n, streamCharset == charsetUtf8);
  *took = n;
  return pushPdf();
}

// One piece to the target without waiting; `took` is what it took. False when it refused.
bool writePiece(const uint8_t* data, size_t n, size_t* took) {
  const bool ok = routeOps(job.route).write(data, n, took);
  if (*took > 0) job.lastTookMs = monotonicMs();
  return ok;
}

// Hands the buffer to the target as far as it takes it without waiting. False when the target
// refused it (the job has failed then).
bool drain() {
  // A document given up with Esc cannot go on: the printer takes nothing more, as a stalled one,
  // until the job is ended (the Esc waits for the job's question).
  if (job.givenUp) return true;
  // What the renderer made of earlier bytes goes first.
  bool ok = !rendersPdf(job.route) || pushPdf();
  while (ok) {
    if (stageAt < stageLength) {
      size_t took = 0;
      ok = writePiece(stageBytes + stageAt, stageLength - stageAt, &took);
      stageAt += took;
      if (!ok || stageAt < stageLength) break;  // refused, or the printer takes nothing now
      stageAt = stageLength = 0;
    }
    if (job.sent >= prnBufferFill) break;
    if (needsConversion()) {
      size_t n = prnBufferFill - job.sent;
      stageBase = job.base + job.sent;
      stageBytes = routeBytes(prnBufferBytes + job.sent, &n);
      stageLength = n;
      stageAt = 0;
      job.sent = prnBufferFill;
      continue;
    }
    size_t took = 0;
    ok = writePiece(prnBufferBytes + job.sent, prnBufferFill - job.sent, &took);
    job.sent += static_cast<uint32_t>(took);  // a refused write may still have taken some
    if (!ok || took == 0) break;
  }
  if (!ok) {
    if (stageAt < stageLength) {  // the first byte lost is in the converted piece
      job.base = stageBase;
      job.sent = 0;
      prnBufferFill = 0;
    }
    stageAt = stageLength = 0;
    markFailed();
    return false;
  }
  // What is left moves to the buffer's front.
  if (job.sent > 0) {
    const uint32_t left = prnBufferFill - job.sent;
    if (left > 0) memmove(prnBufferBytes, prnBufferBytes + job.sent, left);
    job.base += job.sent;
    prnBufferFill = left;
    job.sent = 0;
  }
  return true;
}

// The descriptor to wait on for the printer to take bytes, or -1.
int waitDescriptor() {
  if (!job.open || job.failed) return -1;
  return routeOps(job.route).waitFd();
}

// Stops a command that is given up on (it may never read or end by itself) and everything it
// started: SIGTERM to its process group, SIGKILL after a short grace to what is left; the shell is
// reaped.
void stopCommand() {
  if (job.pid <= 0) return;
  childGroupEnd(job.pid);
  childGroupNote(0);
  job.pid = -1;
}

// The command's exit status: true when it ended well. Its input has closed; a command that goes on
// running after that is waited for as long as it takes, but on a terminal the wait is shown after
// a moment and an Esc ends the command (the Esc is taken).
bool reapCommand() {
  if (job.pid <= 0) return true;
  int status = 0;
  pid_t r;
  if (host::terminalActive) {
    const uint64_t since = host::realMs();
    for (;;) {
      r = waitpid(job.pid, &status, WNOHANG);
      if (r != 0 && !(r < 0 && errno == EINTR)) break;
      if (host::realMs() - since >= kNoteAfterMs) showWaitNote(commandNote);
      host::terminalPump(20);
      videoFlush();
      if (escWaiting()) {
        biosReadKey();
        hideWaitNote(commandNote);
        stopCommand();
        setReason("%s: the command had not ended when its input closed (ended with Esc)", job.label.c_str());
        return false;
      }
    }
    hideWaitNote(commandNote);
  } else {
    do r = waitpid(job.pid, &status, 0);
    while (r < 0 && errno == EINTR);
  }
  childGroupNote(0);
  job.pid = -1;
  return r > 0 && commandEndedWell(job.label, status);
}

// Closes the target; `finish` false abandons it. True when it closed well.
bool closeTarget(bool finish) {
  const RouteOps& ops = routeOps(job.route);
  bool ok = true;
  if (finish) ok = ops.finish();
  else ops.cancel();
  job = Job{};
  statusGivenUp = false;
  stageAt = stageLength = 0;
  prnBufferFill = 0;
  prnBufferLimit = 0;
  streamCharset = charsetCp437;
  streamDecoder = Utf8Decoder{};
  codesNow = false;
  return ok;
}

// Waits up to `ms` for the target to take bytes; on a terminal its input is read meanwhile.
void waitForTarget(int ms) {
  if (job.route == Route::capture) {
    if (captureWaitEndsStall(ms)) return;
    if (host::headless) waitForInput(ms);
    return;
  }
  const int fd = waitDescriptor();
  if (fd < 0) {
    // Nothing to wait on (a given-up document): only the terminal, or the time.
    if (host::terminalActive) host::terminalPump(ms < 20 ? ms : 20);
    else if (!host::headless) usleep(static_cast<useconds_t>(ms) * 1000);
    return;
  }
  pollfd p{fd, POLLOUT, 0};
  poll(&p, 1, host::terminalActive ? (ms < 20 ? ms : 20) : ms);
  if (host::terminalActive) {
    host::terminalPump(0);
    videoTick();
  }
}

// Everything in the buffer to the target, waiting as long as it takes. False when it refused.
bool drainAll() {
  for (;;) {
    if (!drain()) return false;
    if (pendingBytes() == 0) return true;
    waitForTarget(100);
  }
}

// The slow path of both routes: open the job, drain a full buffer, take the byte.
bool takeByte(uint8_t ch) {
  if (job.failed) return false;
  if (!job.open && !openJob()) return false;
  if (!drain()) return false;
  // The spare room is used up too: this byte waits until the printer takes some.
  while (prnBufferFill >= kPrnBufferBytes) {
    waitForTarget(100);
    if (!drain()) return false;
  }
  recomputeLimit();
  if (prnBufferLimit == 0) {
    // The capture is at its fail point: this very byte is the one that fails.
    if (job.route == Route::capture) captureWrite(&ch, 1);
    setReason("the printer went off line");
    markFailed();
    return false;
  }
  prnBufferBytes[prnBufferFill++] = ch;
  return true;
}

// A status byte from the device itself; a not-ready one gets its reason.
uint8_t deviceStatus(const std::string& label, int status) {
  if ((status & 0x08) == 0)
    setReason("%s: the printer reports an error (status 0x%02X: off line, out of paper or switched off)",
              label.c_str(), static_cast<unsigned>(status & 0xFF));
  return static_cast<uint8_t>(status);
}

uint8_t statusOfPath(const std::string& path) {
  int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    if (errno != ENOENT) {
      setReason("%s: %s", path.c_str(), strerror(errno));
      return lptStatusNotReady;
    }
    // A file that does not exist yet is ready when it can be made.
    const size_t slash = path.find_last_of('/');
    const std::string dir = slash == 0 ? std::string(1, '/') : path.substr(0, slash);
    struct stat st;
    if (stat(dir.c_str(), &st) != 0) {
      setReason("%s: %s", path.c_str(), strerror(errno));
    } else if (!S_ISDIR(st.st_mode)) {
      setReason("%s: %s", path.c_str(), strerror(ENOTDIR));
    } else if (access(dir.c_str(), W_OK | X_OK) != 0) {
      setReason("%s: %s", path.c_str(), strerror(errno));
    } else {
      return lptStatusReady;
    }
    return lptStatusNotReady;
  }
  int status = 0;
  uint8_t result = lptStatusReady;
  if (ioctl(fd, LPGETSTATUS, &status) == 0) result = deviceStatus(path, status);
  close(fd);
  return result;
}

// The routes' operations.

bool openNone(const Target& t) {
  setReason("%s", t.label.c_str());
  return false;
}
bool openCapture(const Target&) {
  if (captureCanOpen()) return true;
  setReason("the printer is switched off");
  return false;
}
bool openFile(const Target& t) { return openFileTarget(t.text); }
bool openPipe(const Target& t) { return openPipeTarget(t.text); }

bool finishNothing() { return true; }
void cancelNothing() {}
bool finishCapture() {
  captureJobEnded();
  return true;
}
bool closeDescriptor() {
  if (job.fd >= 0 && close(job.fd) != 0) {
    job.fd = -1;
    setReason("%s: %s", job.label.c_str(), strerror(errno));
    return false;
  }
  job.fd = -1;
  return true;
}
void cancelFile() { closeDescriptor(); }
bool finishPipe() {
  if (job.fd >= 0) close(job.fd);
  job.fd = -1;
  return reapCommand();
}
void cancelPipe() {
  if (job.fd >= 0) close(job.fd);
  job.fd = -1;
  stopCommand();
}

void cancelCups() {
  // A document sent whole is finished and the job cancelled; otherwise the connection is only
  // closed, and the server drops the document it was sent.
  if (job.cupsJob != 0 && !job.givenUp && pendingBytes() == 0) {
    cupsLib.finishDocument(job.http, job.queue.c_str());
    cupsLib.cancelJob2(job.http, job.queue.c_str(), job.cupsJob, 0);
  }
  closeCupsConnection();
}
bool finishCups() {
  if (job.failed) {
    cancelCups();
    return true;
  }
  bool ok = true;
  if (job.cupsJob != 0) {
    startServerRequest();
    ok = cupsLib.finishDocument(job.http, job.queue.c_str()) == IPP_STATUS_OK;
    serverRequestDone();
    if (!ok && !serverDidNotAnswer(job.label))
      setReason("%s: the print server refused the job (%s)", job.label.c_str(), cupsLib.lastErrorString());
  }
  closeCupsConnection();
  return ok;
}

// The document's last sheet and its end, handed on whole (waiting as long as the route takes).
bool finishPdfDocument() {
  std::string why;
  job.pdfEnding = true;
  job.pdfTookMs = monotonicMs();
  const bool finished = job.renderer && job.renderer->finish(&why);
  job.pdfEnding = false;
  if (job.pdfEndGivenUp) {
    setReason("%s: the end of the document was given up with Esc", job.label.c_str());
    return false;
  }
  if (job.pdfEndStalled) {
    setReason("%s: the printer took nothing for 2 s", job.label.c_str());
    return false;
  }
  if (!finished) {
    if (!job.failed && failureReason.empty()) setReason("%s: %s", job.label.c_str(), why.c_str());
    return false;
  }
  for (;;) {
    if (!pushPdf()) return false;
    if (job.pdfAt >= job.pdf.size()) return true;
    if (job.givenUp || escWaiting()) {
      setReason("%s: the end of the document was given up with Esc", job.label.c_str());
      return false;
    }
    if (pdfEndStalls()) {
      setReason("%s: the printer took nothing for 2 s", job.label.c_str());
      return false;
    }
    waitForTarget(100);
  }
}
// A request to a print server that may stand still is given up after this long.
constexpr uint64_t kCancelWaitMs = 2000;
uint64_t cancelWaitEndsAt = 0;
int waitUntilCancelEnds(http_t*, void*) { return host::realMs() < cancelWaitEndsAt ? 1 : 0; }

// A PDF document that cannot be ended whole: its job is cancelled, on a connection of its own and
// before the document's connection closes. (The server takes a document cut off by a closed
// connection for the whole one, and its filters cannot read a PDF without its end: the queue
// would stop on it.)
void cancelCupsPdf() {
  if (job.cupsJob != 0) {
    http_t* http = cupsLib.connect2(cupsLib.server(), cupsLib.port(), nullptr, AF_UNSPEC, cupsLib.encryption(), 1,
                                    static_cast<int>(kCancelWaitMs), nullptr);
    if (http) {
      cancelWaitEndsAt = host::realMs() + kCancelWaitMs;
      cupsLib.setTimeout(http, 0.1, waitUntilCancelEnds, nullptr);
      cupsLib.cancelJob2(http, job.queue.c_str(), job.cupsJob, 0);
      cupsLib.close(http);
    }
  }
  closeCupsConnection();
}

// After an abort the server's answer to the document's end is waited for a moment only: the
// whole document is in the connection then, and the server prints it when it goes on.
uint64_t answerWaitEndsAt = 0;
bool answerWaitEnded = false;
int waitAMomentForTheAnswer(http_t* http, void* data) {
  if (host::realMs() < answerWaitEndsAt) return keepTerminalWhileServerWaits(http, data);
  answerWaitEnded = true;
  return 0;
}

bool finishCupsPdf() {
  if (!job.failed && job.cupsJob != 0 && !job.givenUp) {
    if (!finishPdfDocument()) {
      cancelCupsPdf();
      return false;
    }
    if (!job.pdfAborted) return finishCups();
    answerWaitEnded = false;
    answerWaitEndsAt = host::realMs() + kAbortedEndWaitMs;
    cupsLib.setTimeout(job.http, 0.1, waitAMomentForTheAnswer, nullptr);
    const bool ok = finishCups();
    return ok || answerWaitEnded;
  }
  const bool ok = !job.givenUp || job.cupsJob == 0;
  cancelCupsPdf();
  return ok;
}

void cancelPdfFile() {
  if (job.fd >= 0) close(job.fd);
  job.fd = -1;
  if (!job.temporary.empty()) unlink(job.temporary.c_str());
}
bool finishPdfFile() {
  if (job.failed || !finishPdfDocument()) {
    cancelPdfFile();
    return false;
  }
  if (!closeDescriptor()) {
    if (!job.temporary.empty()) unlink(job.temporary.c_str());
    return false;
  }
  if (job.temporary.empty()) return true;  // written straight through
  if (rename(job.temporary.c_str(), job.path.c_str()) != 0) {
    setReason("%s: %s", job.label.c_str(), strerror(errno));
    unlink(job.temporary.c_str());
    return false;
  }
  return true;
}

uint8_t statusNone(const Target& t) {
  setReason("%s", t.label.c_str());
  return lptStatusNotReady;
}
uint8_t statusCapture(const Target&) {
  if (captureCanOpen()) return lptStatusReady;
  setReason("the printer is switched off");
  return lptStatusNotReady;
}
uint8_t statusPath(const Target& t) { return statusOfPath(t.text); }
uint8_t statusReady(const Target&) { return lptStatusReady; }
uint8_t statusCups(const Target& t) {
  // Asked on a connection of our own, so that a server that does not answer leaves the terminal
  // going and Esc gives the look up.
  if (statusGivenUp) return lptStatusNotReady;
  http_t* http = connectToServer();
  cups_dest_t* dest = usableDest(t, http);
  statusGivenUp = job.givenUp;
  job.givenUp = false;
  if (http) cupsLib.close(http);
  if (!dest) return lptStatusNotReady;
  cupsLib.freeDests(1, dest);
  return lptStatusReady;
}

int waitNothing() { return -1; }
int waitDescriptorOfJob() { return job.fd; }
int waitCups() { return job.http && !job.givenUp ? cupsLib.getFd(job.http) : -1; }

// One entry a route, in the order of Route.
const RouteOps routeTable[] = {
    /* none */ {openNone, writeNone, finishNothing, cancelNothing, statusNone, waitNothing, false, false},
    /* capture */ {openCapture, writeCapture, finishCapture, cancelNothing, statusCapture, waitNothing, false, false},
    /* file */ {openFile, writeDescriptor, closeDescriptor, cancelFile, statusPath, waitDescriptorOfJob, false, false},
    /* pipe */ {openPipe, writeDescriptor, finishPipe, cancelPipe, statusReady, waitDescriptorOfJob, false, false},
    /* cupsPdf */ {openCupsTarget, writePdf, finishCupsPdf, cancelCupsPdf, statusCups, waitCups, false, true},
    /* cupsText */ {openCupsTarget, writeCups, finishCups, cancelCups, statusCups, waitCups, true, true},
    /* cupsRaw */ {openCupsTarget, writeCups, finishCups, cancelCups, statusCups, waitCups, false, false},
    /* pdfFile */ {openPdfFileTarget, writePdf, finishPdfFile, cancelPdfFile, statusPath, waitDescriptorOfJob, false, true},
};
static_assert(sizeof routeTable / sizeof routeTable[0] == static_cast<size_t>(Route::count));

const RouteOps& routeOps(Route r) { return routeTable[static_cast<size_t>(r)]; }

}  // namespace

size_t printerTextToUtf8(const uint8_t* in, size_t count, uint8_t* out) { return cp437ToUtf8Text(in, count, out); }

namespace {
void handOnBeforeChange();
}  // namespace

void prnSetStreamCharset(uint8_t charset) {
  if (charset == streamCharset) return;
  if (rendersPdf(job.route)) {
    handOnBeforeChange();
  } else if (job.open && !job.failed && prnBufferFill != 0) {
    // The bytes of the old kind are converted (and handed on, as far as the printer takes them).
    drain();
    if (!job.failed && !needsConversion()) drainAll();
    recomputeLimit();
  }
  streamCharset = charset;
  streamDecoder = Utf8Decoder{};
}

uint8_t prnStreamCharset() { return streamCharset; }

bool prnTakesText() {
  if (job.open) return jobTakesText();
  const Target t = parseTarget();
  return routeOps(t.route).text || (t.route == Route::capture && captureTakesText);
}

bool prnTakesUnicode() {
  const Route r = job.open ? job.route : parseTarget().route;
  return routeOps(r).unicode || (r == Route::capture && captureTakesText);
}

bool prnRouteKeepsOneJob() {
  return (job.open ? job.route : parseTarget().route) == Route::pdfFile;
}

bool prnRouteLaysOutSheets() {
  const Route r = job.open ? job.route : parseTarget().route;
  return rendersPdf(r) || r == Route::cupsText || (r == Route::capture && captureDrawsPages);
}

PrnSheetCount::PrnSheetCount(const PrnPageForm& form) : renderer_(std::make_unique<PageRenderer>()) {
  renderer_->openLayout();
  renderer_->setForm(RendererForm{form.lines, form.columns, form.compress, form.nlq});
}

PrnSheetCount::~PrnSheetCount() = default;

void PrnSheetCount::write(const uint8_t* data, size_t count, bool utf8, bool codes) {
  renderer_->setCodes(codes);
  renderer_->write(data, count, utf8);
  renderer_->setCodes(false);
}

int PrnSheetCount::finish() {
  std::string why;
  renderer_->finish(&why);
  return renderer_->sheets();
}

uint8_t prnLineColumns(bool lineNumbers, bool compress) {
  const Route r = job.open ? job.route : parseTarget().route;
  if (!rendersPdf(r) && !(r == Route::capture && captureDrawsPages)) return 80;
  return static_cast<uint8_t>(pageColumns(lineNumbers ? 86 : 80, compress));
}

void prnSetJobAttributes(const PrnJobAttributes& attributes) { jobAttributes = attributes; }
const PrnJobAttributes& prnJobAttributes() { return jobAttributes; }

bool prnCheckJobOption(const std::string& option, std::string* why) {
  const size_t eq = option.find('=');
  if (eq == std::string::npos || eq == 0) {
    *why = "\"" + option + "\" is not NAME=VALUE";
    return false;
  }
  for (size_t i = 0; i < eq; ++i) {
    const unsigned char c = static_cast<unsigned char>(option[i]);
    if (c <= ' ' || c >= 0x7F) {
      *why = "\"" + option + "\": the option's name holds a blank or a control character";
      return false;
    }
  }
  return true;
}

// A change of the form, the face or the kind of bytes reaches the renderer after the bytes written
// before it.
namespace {
void handOnBeforeChange() {
  if (!job.open || job.failed || !rendersPdf(job.route) || job.givenUp || !job.renderer) return;
  // The renderer takes what waits at once, whether or not the route takes the document now (a
  // stalled printer is waited for by the caller, never here): the document grows by a buffer's
  // worth at most.
  if (prnBufferFill > job.sent) {
    job.renderer->setCodes(codesNow);
    job.renderer->write(prnBufferBytes + job.sent, prnBufferFill - job.sent, streamCharset == charsetUtf8);
    job.base += prnBufferFill;
    prnBufferFill = 0;
    job.sent = 0;
  }
  drain();
  recomputeLimit();
}
}  // namespace

void prnSetPageForm(const PrnPageForm& form) {
  handOnBeforeChange();
  pageForm = form;
  if (job.open && job.renderer) job.renderer->setForm(RendererForm{form.lines, form.columns, form.compress, form.nlq});
}

void prnCodesFollow(bool codes) {
  if (codes == codesNow) return;
  handOnBeforeChange();
  codesNow = codes;
}

uint16_t prnHandleWriteSlow(uint8_t ch) {
  return takeByte(ch) ? dosOk : (job.open ? dosErrWriteFault : dosErrNotReady);
}

void prnOutputCharSlow(uint8_t ch) { takeByte(ch); }

uint16_t prnHandleWrite(const void* data, uint16_t count, uint16_t* written) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  uint16_t done = 0;
  uint16_t rc = dosOk;
  for (; done < count; ++done) {
    rc = prnHandleWriteByte(p[done]);
    if (rc != dosOk) break;
  }
  if (written) *written = done;
  return rc;
}

void prnOutputChar(uint8_t ch) { prnOutputCharFast(ch); }

uint16_t prnFlush() {
  if (job.open && !job.failed) {
    drain();
    recomputeLimit();
  }
  return job.failed ? dosErrWriteFault : dosOk;
}

uint64_t prnBytesHanded() { return job.base + prnBufferFill; }

uint64_t prnBytesTaken() { return job.failed ? job.failedAt : job.base + job.sent; }

bool prnBehind() {
  if (!job.open || job.failed) return false;
  const uint32_t write = writeBytes();
  if (pendingBytes() + connectionUnread() < write) return false;
  if (!drain()) return false;
  recomputeLimit();
  return pendingBytes() + connectionUnread() >= write;
}

bool prnPending() {
  if (!job.open || job.failed) return false;
  if (!drain()) return false;
  recomputeLimit();
  return pendingBytes() > 0;
}

void prnWaitPrinter(int ms) {
  if (!job.open || job.failed) return;
  waitForTarget(ms);
  if (drain()) recomputeLimit();
}

uint16_t prnPageEnd() {
  if (job.device) return prnFlush();
  return job.failed ? dosErrWriteFault : dosOk;
}

uint16_t prnAbandonJob() {
  closeTarget(false);
  return dosErrWriteFault;
}

void prnGiveUpJob(const char* why) {
  const std::string label = job.open ? job.label : parseTarget().label;
  closeTarget(false);
  if (label.empty()) setReason("%s", why);
  else setReason("%s: %s", label.c_str(), why);
}

uint64_t prnIdleMs() {
  if (!job.open || job.failed) return 0;
  const uint64_t now = monotonicMs();
  // A pipe that is full takes nothing from us, but its reader taking bytes out of it is a printer
  // at work.
  int unread = 0;
  if (job.fd >= 0 && job.mayBreak && ioctl(job.fd, FIONREAD, &unread) == 0) {
    if (job.unread >= 0 && unread < job.unread) job.lastTookMs = now;
    job.unread = unread;
  }
  // So is a print server reading what waits in the PDF route's connection.
  if (job.route == Route::cupsPdf) {
    unread = static_cast<int>(connectionUnread());
    if (job.unread >= 0 && unread < job.unread) job.lastTookMs = now;
    job.unread = unread;
  }
  return now > job.lastTookMs ? now - job.lastTookMs : 0;
}

void prnDropUntaken(uint64_t from) {
  if (!job.open || job.failed) return;
  // Converted bytes that wait come from the buffer's bytes before job.base: dropped when they all
  // came after `from` (a piece that straddles it goes on whole).
  if (stageAt < stageLength && stageBase >= from) stageAt = stageLength = 0;
  const uint64_t taken = job.base + job.sent;
  const uint64_t keep = from > taken ? from : taken;
  if (keep < job.base + prnBufferFill) prnBufferFill = static_cast<uint32_t>(keep - job.base);
  if (rendersPdf(job.route)) job.pdfAborted = true;
  streamDecoder = Utf8Decoder{};
  recomputeLimit();
}

uint16_t prnEndJob() {
  bool ok = true;
  if (job.open && !job.failed) ok = drainAll();
  bool failed = job.failed;
  bool wasOpen = job.open;
  bool closed = closeTarget(wasOpen);
  return (failed || !closed || !ok) ? dosErrWriteFault : dosOk;
}

void prnRestartJob() {
  closeTarget(false);
  if (printerCaptureOn) captureRestart();
}

void printerDropState() {
  if (job.fd >= 0) close(job.fd);
  if (job.http) cupsLib.close(job.http);
  stopCommand();
  job = Job{};
  statusGivenUp = false;
  stageAt = stageLength = 0;
  streamCharset = charsetCp437;
  streamDecoder = Utf8Decoder{};
  prnBufferFill = 0;
  prnBufferLimit = 0;
}

uint8_t lptStatus(uint16_t) {
  if (job.failed) return lptStatusNotReady;
  if (job.open) {
    if (job.answersStatus) {
      int status = 0;
      if (ioctl(job.fd, LPGETSTATUS, &status) == 0) return deviceStatus(job.label, status);
    }
    return lptStatusReady;
  }
  clearReason();
  const Target t = parseTarget();
  return routeOps(t.route).status(t);
}

const char kPrinterRoutesHelp[] =
    "  QUILPRN      where printed bytes go: cups, cups:QUEUE (pages as PDF), cups-text,\n"
    "               cups-text:QUEUE (plain text), cups-raw, cups-raw:QUEUE (bytes as\n"
    "               they are), pdf:PATH (a PDF file), a path containing '/', or |COMMAND\n"
    "               (default cups)\n"
    "  QUILPAPER    the paper of pdf:PATH: a4, letter or legal (default: the locale's)\n";
const char kPrintServerHelp[] = "  CUPS_SERVER  the CUPS server the cups routes print to\n";

const char* prnFailureReason() { return failureReason.c_str(); }

size_t prnFailureRouteLength() { return reasonRoute; }

void prnSetServerWaitNote(uint8_t row, uint8_t col, uint8_t attr, const char* text) {
  setWaitNote(waitNote, row, col, attr, text);
}

void prnSetCommandWaitNote(uint8_t row, uint8_t col, uint8_t attr, const char* text) {
  setWaitNote(commandNote, row, col, attr, text);
}

bool prnGivenUp() { return statusGivenUp || (job.open && job.givenUp); }
