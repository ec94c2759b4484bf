// Small files read whole and replaced whole, never left half-written.
//
// A path is either a DOS path (resolved through the drives like every other DOS service) or a
// host path: one that starts with '/' names the host file directly, whatever the drives map,
// with '\' counting as a separator too (so "/home/ann/cfg\quil58.dat" is
// /home/ann/cfg/quil58.dat). Both calls return DOS error codes.
#pragma once
#include <cstdint>

// True when `path` is taken as a host path.
bool dosIsHostPath(const char* path);

// Opens the regular file read-only, reads up to `count` bytes from its start into `buffer` and
// closes it. `*got` is the count read. 2/3 when the file or its directory is missing, 5 when the
// name is not a regular file or may not be read.
uint16_t dosReadFileStart(const char* path, void* buffer, uint16_t count, uint16_t* got);

// Makes `count` bytes the whole content of the file. The bytes go into a temporary file in the
// same directory, which is flushed to the disk and then renamed over the old file in one step:
// until the new content is complete and on the disk the old file stays whole, and a failure
// (full disk, I/O error) leaves it untouched and removes the temporary file. A symbolic link is
// followed (the file it names is replaced, the link stays); an existing file keeps its
// permissions. Refused with 5 when the file exists and may not be written (DOS never truncates a
// read-only file) or is not a regular file; 3 when the directory is missing; 29 when the write
// failed or was short.
uint16_t dosReplaceFile(const char* path, const void* data, uint16_t count);
// After a dosReplaceFile that failed: the file it was to replace (the host path where it is
// known, else the path as given) and the host's reason in its own words ("No space left on
// device"). Empty after a success.
const char* dosReplaceFailedPath();
const char* dosReplaceFailedReason();
