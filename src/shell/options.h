// quillmark's command line: it takes no arguments, only --help and --version.
#pragma once

// -1: no arguments, run the program. Otherwise the exit status after handling them: --help
// prints the usage and --version the version on standard output (0); anything else prints the
// usage on standard error (2).
int quillmarkOptions(int argc, const char* const* argv);
