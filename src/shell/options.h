// quillmark's command line: an optional directory or file to start at, --help and --version.
#pragma once

// -1: run the program (startPlace set when a path was given). Otherwise the exit status: --help
// and --version written on standard output (0, or 1 when it cannot be written); an unknown
// option, more than one path, or a path that does not exist or lies on no drive: the reason on
// standard error (2), before anything is drawn.
int quillmarkOptions(int argc, const char* const* argv);
