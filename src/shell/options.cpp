/*
 * Decides from the arguments whether the program runs at all. The result is either -1 to go on or
 * an exit status, which main returns without touching the terminal. The same usage text serves
 * help and errors; only the stream differs.
 */
#include "shell/options.h"

#include <cstdio>
#include <cstring>

#include "settings/usage.h"

namespace {

void writeUsage(std::FILE* to) {
  std::fputs(
      "Usage: quillmark\n"
      "       quillmark --help | --version\n"
      "A full-screen text-mode browser that finds text files and prints them: view, mark and\n"
      "print files with page headers, line numbers and the printer's codes, redirect cleaned\n"
      "copies into files, copy, move, delete and rename. It takes no arguments: start it in\n"
      "the directory to browse, in a terminal of at least 80x25. Keys: H or F1 in the program.\n"
      "\n",
      to);
  writeEnvironmentHelp(to);
  std::fputs("See quillmark(1) and qmcl(1).\n", to);
}

}  // namespace

int quillmarkOptions(int argc, const char* const* argv) {
  if (argc <= 1) return -1;
  // An option counts only when it stands alone; with a second argument it falls through to the
  // error below.
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    writeUsage(stdout);
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("%s\n", kVersionLine);
    return 0;
  }
  std::fprintf(stderr, "quillmark: unexpected argument '%s'\n", argv[1]);
  writeUsage(stderr);
  return 2;
}
