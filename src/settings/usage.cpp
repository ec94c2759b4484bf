/*
 * Supplies the version line, the environment part of the help text, and the check of QUILCHARSET.
 * The help is written in pieces to the stream the caller gives, and ends with the settings
 * directory, worked out afresh from the environment. That step rewrites the shared settingsPath
 * and its two flags.
 */
#include "settings/usage.h"

#include <cstring>

#include "platform/printer.h"
#include "platform/text_charset.h"
#include "settings/settings_file.h"

#ifndef QM_VERSION
#define QM_VERSION "0"
#endif

const char kVersionLine[] = "quillmark " QM_VERSION;

void writeEnvironmentHelp(std::FILE* to) {
  std::fputs(
      "Environment:\n"
      "  QUILDATA     directory of the settings file; QUILDATA=. the current directory\n"
      "  QUILDRIVES   DOS drive letters mapped to host directories, e.g. C=/;D=/mnt/data\n"
      "               (default C=/)\n",
      to);
  std::fputs(kPrinterRoutesHelp, to);
  std::fputs(
      "  QUILCHARSET  encoding of text files: auto, cp437 or utf-8 (default auto)\n"
      "  NO_COLOR     when set, the screen is shown as on a monochrome display\n",
      to);
  std::fputs(kPrintServerHelp, to);
  // Not locateSettingsFile, which would also take a key and empty the keyboard buffer.
  buildSettingsPath();
  if (settingsPathTooLong) {
    // Refused whole, as the programs refuse it: never cut to name another directory.
    std::fprintf(to,
                 "Settings: none: QUILDATA is longer than %zu bytes and is refused;\n"
                 "          the built-in settings are used and none are saved\n",
                 kSettingsDirectoryMost);
    return;
  }
  // The directory without the file name and without the separator before it.
  size_t n = std::strlen(settingsPath) - 10;
  // Both file names have 10 characters, so n now counts the directory and its separator.
  // "/home/ann/cfg/quil58.dat" gives 14, then 13 here; for "/quil58.dat" n is 1 and the root's own
  // slash stays.
  if (n > 1 && (settingsPath[n - 1] == '/' || settingsPath[n - 1] == '\\')) --n;
  std::fputs("Settings: ", to);
  if (n == 0) std::fputs("the current directory", to);
  else std::fwrite(settingsPath, 1, n, to);
  std::fputs(settingsInConfigHome ? " (made at the first save if missing)\n" : "\n", to);
  std::fputs("          quil58.dat, or quil58.mon on a monochrome display\n", to);
}

bool charsetSettingAccepted(const char* program) {
  const char* value = charsetSettingUnknown();
  // Null means there is nothing to complain about.
  if (value == nullptr) return true;
  std::fprintf(stderr, "%s: QUILCHARSET=%s: not auto, cp437 or utf-8\n", program, value);
  return false;
}
