/*
 * Parses the command line before the terminal is set up. Arguments are taken from left to right,
 * and the first --help, --version or error settles the exit status at once. Otherwise the one path
 * given, if any, is resolved into startPlace, which start-up and the command loop read later.
 */
#include "shell/options.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/dos_files.h"
#include "settings/usage.h"
#include "shell/quillmark.h"

namespace {

void writeUsage(std::FILE* to) {
  std::fputs(
      "Usage: quillmark [DIR | FILE]\n"
      "       quillmark --help | --version\n"
      "A full-screen text-mode browser that finds text files and prints them: view, mark and\n"
      "print files with page headers, line numbers and the printer's codes, redirect cleaned\n"
      "copies into files, copy, move, delete and rename. It starts in DIR, or in FILE's\n"
      "directory with the cursor on FILE, or else in the current directory, in a terminal of\n"
      "at least 80x25. Keys: H or F1 in the program.\n"
      "\n",
      to);
  writeEnvironmentHelp(to);
  std::fputs("See quillmark(1) and qmcl(1).\n", to);
}

int outputStatus() {
  // Output is buffered, so a failed write, as on a full disk, may show only at the flush; ferror
  // catches an earlier one.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "quillmark: cannot write the output: %s\n", std::strerror(errno));
    return 1;
  }
  return 0;
}

// The format must hold exactly one %s, which takes what.
int usageError(const char* format, const char* what) {
  std::fputs("quillmark: ", stderr);
  std::fprintf(stderr, format, what);
  std::fputs("\nTry 'quillmark --help' for more information.\n", stderr);
  return 2;
}

}  // namespace

int quillmarkOptions(int argc, const char* const* argv) {
  // Clears any earlier place, so without a path the run starts in the current directory.
  startPlace = StartPlace{};
  const char* path = nullptr;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    // A lone "-" and an empty argument count as paths; after "--" so does "-x".
    if (optionsEnded || a[0] != '-' || a[1] == 0) {
      if (path) return usageError("more than one place to start: '%s'", a);
      path = a;
    } else if (std::strcmp(a, "--") == 0) {
      optionsEnded = true;
    } else if (std::strcmp(a, "--help") == 0) {
      writeUsage(stdout);
      return outputStatus();
    } else if (std::strcmp(a, "--version") == 0) {
      std::printf("%s\n", kVersionLine);
      return outputStatus();
    } else {
      return usageError("unknown option '%s'", a);
    }
  }
  // Without a path, startPlace stays empty.
  if (!path) return -1;
  const char* reason = "";
  if (dosStartPlace(path, &startPlace.dir, &startPlace.file, &reason) != dosOk) {
    std::fprintf(stderr, "quillmark: %s: %s\n", path, reason);
    return 2;
  }
  return -1;
}
