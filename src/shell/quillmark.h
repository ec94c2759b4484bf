// quillmark: start-up, the command loop and shutdown.
#pragma once
#include <cstdint>
#include <string>

#include "platform/dos_files.h"

// Where the run starts when the command line names a place: the directory as a DOS path
// ("C:\home\ann\docs"), and the host name of a file in it to put the cursor on ("" for none).
// An empty `dir`: the working directory, as ever.
struct StartPlace {
  std::string dir;
  std::string file;
};
extern StartPlace startPlace;

// The program: "quillmark: needs a terminal" and 1 when standard input or output is not a
// terminal; otherwise the terminal is set up, the run made, the terminal restored, and the exit
// code returned.
int quillmarkMain();

// One run on a platform that is already started (the terminal or the headless harness): start-up,
// the command loop until Y in the Quit menu, shutdown. Returns the exit code: 0 after Quit; 1 when
// no directory could be read, not even the root of the start drive (the run then still ends
// through the shutdown, and shellStopMessage says why), and 1 when the settings could not be
// written at the end (settingsSaveError says why).
int runQuillmark();

// Why the last run ended early, for standard error once the terminal is restored; empty after a
// normal end.
extern char shellStopMessage[96];

// The disk-full box after a copy or move: rows 1-3, columns 1-78 in the current colour.
void diskFullBox();
