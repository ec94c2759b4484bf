/*
 * Turns the command line into a QmclRequest in one pass from left to right. Words that are not
 * options gather as files in their order, and options write straight into the request, so a
 * repeated one replaces the earlier value, except -o, which adds to a list. Values pass through
 * range checks before they are stored, and the first bad one ends the pass with a message and a
 * status. The result is -1 when printing may go on, otherwise the exit status.
 */
#include "companion/options.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "settings/usage.h"

namespace {

void writeUsage(std::FILE* to) {
  std::fputs(
      "Usage: qmcl [OPTION]... FILE...\n"
      "Prints each FILE, in order, with the print settings quillmark stored: print mode, page\n"
      "header, box characters, control-character filter, page length and the printer's codes.\n"
      "Each file is a print job of its own, titled with the file's name. FILE '-' is standard\n"
      "input; '--' ends the options. The options change this run only; the settings file is\n"
      "never written.\n"
      "\n"
      "  -d QUEUE, -P QUEUE  print to this CUPS queue (as QUILPRN=cups:QUEUE)\n"
      "  -r, --raw           the raw route of the same queue: the bytes as the printer takes them\n"
      "  -n COPIES, -#COPIES copies of each file\n"
      "  -t TITLE            the jobs' title, instead of each file's name\n"
      "  -o NAME=VALUE       an option for the print server (repeatable), as lp -o takes it\n"
      "  -m MODE             print mode 0-3 (0 raw, 1 pages, 2 and 3 also squeeze blank lines)\n"
      "  --header, --no-header  the boxed page header on or off\n"
      "  --line-numbers      number the lines\n"
      "  --pages=FIRST-LAST  print these pages only (FIRST-, -LAST or one page as well)\n"
      "  --help, --version   this text, or the version\n"
      "\n"
      "In a terminal it shows its status window and Esc stops the job; without one, nothing\n"
      "waits. A file that cannot be read is told on standard error as 'qmcl: FILE: REASON' and\n"
      "the others still print. Exit status: 0 all printed (or stopped with Esc), 1 a file could\n"
      "not be read, 2 a usage error or the printer was not ready or failed.\n"
      "\n",
      to);
  writeEnvironmentHelp(to);
  std::fputs("See qmcl(1) and quillmark(1).\n", to);
}

// Standard output was written and flushed without a failure (a full disk, /dev/full).
int outputStatus() {
  // The flush comes first because buffered text may fail only when it is written out; ferror then
  // also catches a write that failed earlier.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "qmcl: cannot write the output: %s\n", std::strerror(errno));
    return 1;
  }
  return 0;
}

// `format` must hold exactly one %s, which `what` fills. The status is returned so that callers
// can report and leave in one statement.
int usageError(const char* format, const char* what) {
  std::fputs("qmcl: ", stderr);
  std::fprintf(stderr, format, what);
  std::fputs("\nTry 'qmcl --help' for more information.\n", stderr);
  return qmclUsageStatus;
}

// A whole decimal number from `low` to `high`; false for anything else.
bool numberIn(const char* text, unsigned long low, unsigned long high, unsigned long* value) {
  // strtoul itself would take leading blanks and a sign, and would turn "-1" into a huge number;
  // this test stops those and the empty text.
  if (text[0] < '0' || text[0] > '9') return false;
  char* end = nullptr;
  errno = 0;
  const unsigned long v = std::strtoul(text, &end, 10);
  // `*end` refuses trailing characters as in "12x", errno a number too large for the type. `value`
  // is untouched on failure.
  if (errno != 0 || *end != 0 || v < low || v > high) return false;
  *value = v;
  return true;
}

// FIRST-LAST, FIRST-, -LAST or one page.
bool takePages(const char* text, QmclRequest& request) {
  const char* dash = std::strchr(text, '-');
  // Without a dash both ends are the same text, so "5" becomes 5 to 5. An empty end keeps its
  // default: "3-" gives 3 to 65535, "-7" gives 1 to 7. In "2-3-4" the second part is "3-4", which
  // numberIn refuses.
  std::string first = dash ? std::string(text, dash) : std::string(text);
  std::string last = dash ? std::string(dash + 1) : first;
  unsigned long a = 1, b = 0xFFFF;
  if (first.empty() && last.empty()) return false;
  if (!first.empty() && !numberIn(first.c_str(), 1, 0xFFFF, &a)) return false;
  if (!last.empty() && !numberIn(last.c_str(), 1, 0xFFFF, &b)) return false;
  if (a > b) return false;
  // Written only after every check, so a refused range leaves the request as it was.
  request.pageRange = true;
  request.firstPage = static_cast<uint16_t>(a);
  request.lastPage = static_cast<uint16_t>(b);
  return true;
}

// The option letters that take a value, attached (-n2, -dlaser) or as the next argument.
bool takesValue(char letter) { return std::strchr("dPntmo#", letter) != nullptr; }

// One option with its value; 0, or the exit status of a usage error.
int takeValue(char letter, const char* value, QmclRequest& request) {
  unsigned long n = 0;
  switch (letter) {
    case 'd':
    case 'P':
      if (value[0] == 0) return usageError("option '-%s' needs a queue name", letter == 'd' ? "d" : "P");
      request.queue = value;
      return 0;
    case 'n':
    case '#':
      if (!numberIn(value, 1, 9999, &n))
        return usageError("copies must be a number from 1 to 9999, not '%s'", value);
      request.copies = static_cast<uint16_t>(n);
      return 0;
    case 't':
      request.title = value;
      return 0;
    case 'm':
      if (!numberIn(value, 0, 3, &n)) return usageError("the print mode must be 0, 1, 2 or 3, not '%s'", value);
      // Zero is a real mode, so a negative value is what means "not given" when the request is
      // applied.
      request.mode = static_cast<int8_t>(n);
      return 0;
    case 'o':
      if (value[0] == 0 || value[0] == '=')
        return usageError("option '-o' needs NAME=VALUE, not '%s'", value);
      request.cupsOptions.push_back(value);
      return 0;
  }
  return 0;
}

}  // namespace

int qmclOptions(int argc, const char* const* argv, QmclRequest& request) {
  request = QmclRequest{};
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    // A lone "-" counts as a file, which also keeps an empty option letter away from takesValue,
    // where strchr would match the string's terminator.
    if (optionsEnded || a[0] != '-' || a[1] == 0) {
      request.files.push_back(a);
      continue;
    }
    if (std::strcmp(a, "--") == 0) {
      optionsEnded = true;
    } else if (std::strcmp(a, "--help") == 0) {
      writeUsage(stdout);
      return outputStatus();
    } else if (std::strcmp(a, "--version") == 0) {
      std::printf("qmcl (%s)\n", kVersionLine);
      return outputStatus();
    } else if (std::strcmp(a, "--raw") == 0 || std::strcmp(a, "-r") == 0) {
      request.raw = true;
    } else if (std::strcmp(a, "--header") == 0) {
      request.header = 1;
    } else if (std::strcmp(a, "--no-header") == 0) {
      request.header = 0;
    } else if (std::strcmp(a, "--line-numbers") == 0) {
      request.lineNumbers = true;
    } else if (std::strncmp(a, "--pages=", 8) == 0 || std::strcmp(a, "--pages") == 0) {
      // The separate form takes the next word even if it starts with a dash, so "--pages -7"
      // works; ++i keeps that word from being read again as an option.
      const char* value = a[7] == '=' ? a + 8 : (i + 1 < argc ? argv[++i] : nullptr);
      if (!value) return usageError("option '%s' needs FIRST-LAST", a);
      if (!takePages(value, request)) return usageError("pages must be FIRST-LAST, numbers from 1, not '%s'", value);
    } else if (a[1] != '-' && takesValue(a[1])) {
      // "-n2" and "-n 2" both yield "2".
      const char* value = a[2] != 0 ? a + 2 : (i + 1 < argc ? argv[++i] : nullptr);
      if (!value) {
        const char name[3] = {'-', a[1], 0};
        return usageError("option '%s' needs a value", name);
      }
      if (const int status = takeValue(a[1], value, request)) return status;
    } else {
      return usageError("unknown option '%s'", a);
    }
  }
  // Checked after the loop, so --help and --version need no file.
  if (request.files.empty()) return usageError("%s", "no file named");
  return -1;
}
