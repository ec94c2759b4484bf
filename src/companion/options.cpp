/*
 * Decides, before any printing, whether the command line asks for help or the version or names a
 * file to print. A result of -1 hands the run on, while 0 or 1 is already the exit status. The
 * file lookup comes before the option words, so a file called --help is printed.
 */
#include "companion/options.h"

#include <cstdio>
#include <cstring>

#include "platform/dos_files.h"
#include "settings/usage.h"

namespace {

void writeUsage(std::FILE* to) {
  std::fputs(
      "Usage: qmcl FILE\n"
      "       qmcl --help | --version\n"
      "Prints FILE with the print settings quillmark stored: print mode, page header, box\n"
      "characters, control-character filter, page length and the printer's codes. In a\n"
      "terminal it shows its status window and Esc stops the job; without one, messages go to\n"
      "standard error. Exit status: 0 printed (or stopped), 1 file not found or unreadable,\n"
      "2 printer not ready or failed.\n"
      "\n",
      to);
  writeEnvironmentHelp(to);
  std::fputs("See qmcl(1) and quillmark(1).\n", to);
}

// A file (not a directory) of that name, as qmcl would print it.
bool fileExists(const char* name) {
  uint16_t attribute = 0;
  return dosGetAttributes(name, &attribute) == dosOk && (attribute & dosAttrDirectory) == 0;
}

}  // namespace

int qmclOptions(int argc, const char* const* argv, bool terminal) {
  if (argc <= 1) {
    if (terminal) return -1;
    std::fputs("qmcl: no file named\n", stderr);
    writeUsage(stderr);
    return 1;
  }
  // Two or more arguments skip the option words, because takeFileName joins them into one name:
  // "my file" becomes "myfile".
  if (argc != 2 || fileExists(argv[1])) return -1;
  if (std::strcmp(argv[1], "--help") == 0) {
    writeUsage(stdout);
    return 0;
  }
  if (std::strcmp(argv[1], "--version") == 0) {
    std::printf("qmcl (%s)\n", kVersionLine);
    return 0;
  }
  return -1;
}
