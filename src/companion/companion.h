// qmcl: prints one file named on the command line with the settings quillmark stored.
#pragma once
#include <cstdint>

#include "platform/dos_files.h"

// Exit statuses: the file was printed (or the user stopped it with Esc), the file was not found
// or could not be read, the printer was not ready or failed.
enum : int { companionPrinted = 0, companionFileNotFound = 1, companionPrinterFailed = 2 };

extern char fileName[dosPathRoom];

// The file name from the command line: the arguments joined with blanks, every blank removed; a
// single argument that names an existing file stands as it is. Names of any length the host
// allows are taken.
void takeFileName(int argc, const char* const* argv);
// Prints fileName on an already started platform. `interactive`: windows are shown and Esc is
// polled; otherwise the messages go to standard error and nothing waits for a key.
int runCompanion(bool interactive);
// The program: starts the terminal when standard output is one.
int qmclMain(int argc, const char* const* argv);
