// qmcl: prints the files named on the command line with the settings quillmark stored.
#pragma once
#include <cstdint>
#include <string>

#include "companion/options.h"
#include "platform/dos_files.h"

// Exit statuses: every file was printed (or the user stopped the job with Esc), a file was not
// found or could not be read, the printer was not ready or failed. companionStopped is one file's
// end by Esc, which ends the run as printed.
enum : int { companionPrinted = 0, companionFileNotFound = 1, companionPrinterFailed = 2, companionStopped = 3 };

// The file being printed.
// Room for a file name of any length the command line can carry (the longest argument a started
// program gets is 131,072 bytes), also one deeper than the host's own path limit.
constexpr size_t kFileNameRoom = 131072 + 1;
extern char fileName[kFileNameRoom];
// In a terminal the messages of the files that could not be printed ("qmcl: FILE: REASON"),
// written to standard error once the terminal is given back.
extern std::string companionMessages;

// The PC's rule where it cannot surprise: when no word of the command line names a file (and
// none is "-") but the words joined with their blanks removed do, that is the one file.
void takeFileNames(QmclRequest& request);
// Prints fileName as one job on an already started platform, with the request's overrides.
// `interactive`: windows are shown and Esc is polled; otherwise the messages go to standard error.
// `mayWait`: an error box may wait for a key (nothing follows it).
int runCompanion(const QmclRequest& request, bool interactive, bool mayWait);
// Prints each file of the request in order; a file that cannot be read is told and skipped.
// Stops at a printer failure (2) or an Esc; otherwise 1 when a file could not be read.
int runCompanionFiles(const QmclRequest& request, bool interactive);
// The program: starts the terminal when standard input and output are one.
int qmclMain(QmclRequest& request);
