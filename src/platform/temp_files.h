// The hidden files that new contents are written into (".NAME.XXXXXX" beside the file they are to
// replace), kept track of while they exist, so that a signal that ends the program removes them
// before it ends.
#pragma once
#include <cstddef>

// Makes a hidden file from `pathTemplate` (ending in "XXXXXX", filled in place) as mkostemp does,
// and notes it: with dirFd >= 0 by `nameInDir` (the file's name in that directory, taken from the
// filled template, and the file is made there: the whole path may be longer than the host takes
// in one call), else by the path. No ending signal comes between the making and the note.
// Returns the file's descriptor (or -1 with errno set) and the note's number in *slot (-1 when the
// notes are full: the file is then made but not tracked).
int tempFileMake(char* pathTemplate, int dirFd, size_t nameAt, int* slot);
// The file is gone or has its final name: the note is dropped.
void tempFileForget(int slot);
// From a signal handler (async-signal-safe): removes every hidden file noted.
void tempFilesRemoveNow();
