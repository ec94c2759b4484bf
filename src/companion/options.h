// qmcl's options: --help and --version, taken only when no file has that name.
#pragma once

// -1: print the file the arguments name. Otherwise the exit status: --help prints the usage and
// --version the version on standard output (0); no argument at all without a terminal prints the
// usage on standard error (1; with a terminal the "File not found." box is shown as ever).
int qmclOptions(int argc, const char* const* argv, bool terminal);
