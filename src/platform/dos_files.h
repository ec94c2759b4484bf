// DOS drive, directory and file services on the host file system.
//
// Paths are written as DOS writes them: backslash-separated ('/' accepted too), an optional
// "X:" drive prefix, "." and "..", relative to the drive's current directory unless they start
// with a separator; nothing resolves above a drive's root. A path that starts with '/' is a host
// path ("/home/ann/notes.txt"): it resolves through the drive whose root is its longest prefix,
// and one that no drive holds is a missing directory (3). The program sees upper-case 8.3 names
// only: host names that are not valid 8.3 names show as deterministic aliases (MYREPO~1.TXT).
// Drives come from QUILDRIVES ("C=/;D=/mnt/data", default "C=/"), read by the first call; the
// program starts on the drive whose root is the longest prefix of the working directory, in that
// directory, however deep. Paths are as long as the host allows. The headless harness maps
// its own drives instead (harness.h). Every call returns a DOS error code (0 = success) mapped
// from errno. Attributes: 0x10 directory; 0x01 a file the user may not write; 0x02 a name that
// starts with '.'; 0x04 anything neither a regular file nor a directory, and dangling links.
// Links are followed.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

enum : uint16_t {
  dosOk = 0,
  dosErrInvalidFunction = 1,
  dosErrFileNotFound = 2,
  dosErrPathNotFound = 3,
  dosErrTooManyOpen = 4,
  dosErrAccessDenied = 5,
  dosErrInvalidHandle = 6,
  dosErrInvalidDrive = 15,
  dosErrCurrentDirectory = 16,  // removing the current directory
  dosErrNotSameDevice = 17,     // rename across drives
  dosErrNoMoreFiles = 18,
  dosErrWriteProtect = 19,
  dosErrNotReady = 21,
  dosErrWriteFault = 29,
  dosErrReadFault = 30,
  dosErrGeneralFailure = 31,
  dosErrFileExists = 80,
};

// File attributes.
enum : uint8_t {
  dosAttrReadOnly = 0x01,
  dosAttrHidden = 0x02,
  dosAttrSystem = 0x04,
  dosAttrVolume = 0x08,
  dosAttrDirectory = 0x10,
  dosAttrArchive = 0x20,
};

// A current directory has no length limit; dosMaxDir is the longest that the fixed-size form of
// dosGetCurrentDir gives (a longer one is refused there, never cut).
constexpr size_t dosMaxDir = 4095;
// Room for a path of the host's own limit: drive, directory, one host name and a NUL.
constexpr size_t dosPathRoom = 3 + dosMaxDir + 1 + 255 + 1;

// Drives: 0 = A:, 1 = B:, 2 = C: ...
uint8_t dosGetDrive();
// Selects the drive when it is mapped (an unmapped letter leaves the current one); returns the
// number of drives (the number of the highest mapped letter).
uint8_t dosSelectDrive(uint8_t drive);
// Current directory of a drive (0 = default, 1 = A: ...), without drive letter or leading
// backslash ("" at the root), of any length.
uint16_t dosGetCurrentDir(uint8_t drive, std::string* out);
// The same in a fixed buffer: 3 when it is longer than dosMaxDir characters.
uint16_t dosGetCurrentDir(uint8_t drive, char (&out)[dosMaxDir + 1]);
uint16_t dosChangeDir(const char* path);
uint16_t dosMakeDir(const char* path);
uint16_t dosRemoveDir(const char* path);
// Free bytes of a drive (0 = default, 1 = A: ...), taken where the drive's current directory
// lies (it may be another mount than the drive's root).
uint16_t dosFreeSpace(uint8_t drive, uint64_t* freeBytes);
// Free bytes where a path lies (the directory of a file that does not exist yet).
uint16_t dosFreeSpaceAt(const char* path, uint64_t* freeBytes);
// A host path ("/home/ann/.config/quillmark") written as a DOS path on the drive whose root is
// its longest prefix ("C:\home\ann\.config\quillmark"; host names are kept, the resolver
// finds them exactly). 3 when no drive holds it or the result does not fit `outSize`.
uint16_t dosFromHostPath(const char* hostPath, char* out, size_t outSize);
uint16_t dosFromHostPath(const char* hostPath, std::string* out);
// Where a program told to start at a host path starts: `typed` (relative to the working
// directory) when it is a directory, or the directory of the file it names, as a DOS path on its
// drive as dosFromHostPath writes it ("C:\home\ann\docs"); `name` the file's host name as typed
// ("" for a directory). 2 or 3 when the path does not exist or lies on no drive, with `reason`
// in the system's words ("No such file or directory") or naming QUILDRIVES.
uint16_t dosStartPlace(const char* typed, std::string* dir, std::string* name, const char** reason);
// Maps the drives from QUILDRIVES again and starts where the working directory is (the first
// DOS call does this by itself; the harness maps its own drives instead).
void dosMapDrivesFromEnvironment();
// Why the drives could not start where the working directory is ("the working directory cannot
// be found: Permission denied"), or "" when they did (or the directory lies on no drive).
const char* dosStartProblem();

// The find transfer area: the DOS layout (43 bytes), then the full 64-bit size.
struct FindData {
  uint8_t reserved[21];  // search state, owned by the platform
  uint8_t attribute;
  uint16_t time;         // packed DOS time of the last write
  uint16_t date;         // packed DOS date of the last write
  uint32_t size;         // low 32 bits of the size
  char name[13];         // NAME.EXT, NUL-terminated; bytes after the NUL are left as they were
  uint64_t size64;
};
void dosSetDta(FindData* dta);
// Wildcards (*, ?) match DOS-style against the 8.3 name. Normal files always match; the mask adds
// directories (0x10), hidden (0x02) and system (0x04) entries. 18 when nothing (more) matches.
// With dosFindNamesOnly in the mask a wildcard search over a large directory looks no plain file
// up: its attribute comes from the directory's reading (read-only is not told), its size, date
// and time are 0. Directories, links and entries of unknown type are looked up as ever.
constexpr uint16_t dosFindNamesOnly = 0x100;
uint16_t dosFindFirst(const char* spec, uint16_t attributeMask);
uint16_t dosFindNext();
// A search with wildcards lists a directory. Until the next listing, a delete, rename or
// overwrite of a listed name in the directory listed last is refused with 2 when the name no
// longer stands for the file it was listed for (FileIdentity): the file was replaced
// behind the program's back. True once after such a refusal: the listing is out of date.
bool dosListedFileChanged();

// What tells one host file from another, also from a file made later under an inode that a
// removed file freed: device, inode, size and the inode's change time to the nanosecond.
struct FileIdentity {
  uint64_t dev = 0, ino = 0, size = 0;
  int64_t changedSec = 0, changedNsec = 0;
  bool known = false;
};

// Handles (5 and up; 0-4 are the standard handles). Open modes: 0 read, 1 write, 2 read and
// write (the sharing bits are ignored). Only regular files open: anything else gives 5.
uint16_t dosOpen(const char* path, uint8_t mode, uint16_t* handle);
// Opens for reading once from start to end: a regular file as dosOpen does, or a pipe or a
// character device (a named pipe, /dev/stdin as a pipe, /dev/null), which has no size, no date
// and no seek (dosReadAhead gives 0 on it). A named pipe without a writer blocks until one
// opens it. A terminal, a socket or a block device gives 5.
uint16_t dosOpenStream(const char* path, uint16_t* handle);
// A host path opened as it is, relative to the program's working directory and not through the
// drives, reading no directory; "-" is standard input. As dosOpenStream it takes a regular file, a
// pipe or a character device (not a terminal) and reads it once from start to end. `stamp`: a
// regular file's last write (valid 0 for anything else). `reason`: why it failed, in the
// system's words ("No such file or directory", "Permission denied", "Is a directory").
struct FileStamp;
// True when a host path (as dosOpenHostStream takes it) names something that is not a
// directory; no directory is read.
bool dosHostPathIsFile(const char* hostPath);
uint16_t dosOpenHostStream(const char* hostPath, uint16_t* handle, FileStamp* stamp, const char** reason);
// Creates or truncates; the new name is made exactly as typed.
uint16_t dosCreate(const char* path, uint8_t attribute, uint16_t* handle);
uint16_t dosRead(uint16_t handle, void* buffer, uint16_t count, uint16_t* got);
// Reads what follows the handle's position without moving it (0 bytes at the end or on error).
uint16_t dosReadAhead(uint16_t handle, void* buffer, uint16_t count);
// A full disk gives a short count with code 0, as DOS does.
uint16_t dosWrite(uint16_t handle, const void* buffer, uint16_t count, uint16_t* written);
// Closes the handle; the new content of a dosCreateBeside handle is dropped unless committed.
uint16_t dosClose(uint16_t handle);
// The file an overwrite of `path` would replace (a link followed), as it is now: its identity,
// and its name to show the user: the path from its drive's root ("C:\TEMP\OUT.TXT", host names
// kept), or its host path when no drive holds it (a link that leads out of every drive). 2 or 3
// when there is none; 5 when it is not a regular file.
uint16_t dosIdentifyFile(const char* path, FileIdentity* id, std::string* shown);
// The same with the name in a fixed buffer, cut to shownSize - 1 characters.
uint16_t dosIdentifyFile(const char* path, FileIdentity* id, char* shown, size_t shownSize);
// A new content for `path`, made beside it: the handle writes a hidden new file in the same
// directory, and `path` stays as it was until dosCommitFile puts the complete new file in its
// place in one step. A failed write, or a close without the commit, leaves `path` untouched (and
// a new name absent). An existing file keeps its permissions; a link is followed. 5 when the file
// exists and may not be written or is not a regular file, 3 when the directory is missing.
// With `asked` (what dosIdentifyFile gave when the user was asked about the file) the file
// replaced is that very file or none: a name that leads elsewhere now (the file replaced, or a
// link put in its place or changed) is refused with 2 and the listing is out of date
// (dosListedFileChanged). The file is found and later replaced at its directory's handle, so a
// link swapped in meanwhile is itself replaced, never followed.
uint16_t dosCreateBeside(const char* path, uint16_t* handle, const FileIdentity* asked = nullptr);
// Flushes the new content to the disk and puts it in the place of the file; the handle is closed
// either way. 29 (or the host's reason as a DOS code) when it could not be made whole, 5 when the
// file to replace is no longer the file it was when the handle was made (or a new name is taken
// meanwhile, also by a link); then nothing is replaced. Without `flush` the content is not waited for on the disk
// (as a plain close): a copy of a large file keeps the speed of a copy that writes in place.
uint16_t dosCommitFile(uint16_t handle, bool flush = true);
// Copies up to `count` bytes from one handle's position to the other's (in the kernel where the
// host can). sourceEnded is set when the source ran out; a shorter count without it is a full
// disk, with code 0 as for dosWrite.
uint16_t dosCopyBytes(uint16_t from, uint16_t to, uint64_t count, uint64_t* copied, bool* sourceEnded);
// whence: 0 from the start, 1 from the current position, 2 from the end.
uint16_t dosSeek(uint16_t handle, int64_t offset, uint8_t whence, uint64_t* position);
uint16_t dosGetFileTime(uint16_t handle, uint16_t* time, uint16_t* date);
uint16_t dosSetFileTime(uint16_t handle, uint16_t time, uint16_t date);
// A file's last-write date and time, decoded from the packed form. `valid` is 0 when the stamp
// could not be read.
struct FileStamp {
  uint16_t year;
  uint8_t month;
  uint8_t day;
  uint8_t hour;
  uint8_t minute;
  uint8_t valid;
};
// Opens the file, takes its stamp and closes it again.
FileStamp readFileStamp(const char* fileName);
// Packed date: day bits 0-4, month bits 5-8, year-1980 bits 9-15; time: minute bits 5-10, hour 11-15.
FileStamp decodeFileStamp(uint16_t packedDate, uint16_t packedTime);

uint16_t dosDelete(const char* path);
uint16_t dosRename(const char* oldPath, const char* newPath);
// A new copy made under the source's 8.3 name takes the source's own host name ("My Report.txt"
// for MYREPO~1.TXT, "readme.txt" for README.TXT) when that name is free in the copy's directory.
uint16_t dosTakeHostName(const char* copyPath, const char* sourcePath);
uint16_t dosGetAttributes(const char* path, uint16_t* attribute);

// A host name as the screen and the printer show it, in code page 437: each character the page
// lacks, each control character and each byte that is not UTF-8 becomes the small square 0xFE.
// `out` is cut to outSize - 1 characters.
void dosShowHostName(const char* hostName, char* out, size_t outSize);
// The host name of an existing entry (the last part of the path) as it is on disk, shown as by
// dosShowHostName ("" for a drive's root); 2 or 3 when there is none. `aliased` is set when the
// listing shows the entry under a generated alias (MYREPO~1.TXT, or README~1.TXT for a second
// "readme.txt") rather than as itself.
uint16_t dosHostName(const char* path, char* out, size_t outSize, bool* aliased);
// The same names as plain-text print queues get them: UTF-8, with the small square (U+25A0) for
// each control character and each byte that is not UTF-8, never cut inside a character.
void dosTextHostName(const char* hostName, char* out, size_t outSize);
uint16_t dosTextHostNameOf(const char* path, char* out, size_t outSize, bool* aliased);
// True when every part of a typed path is a valid 8.3 name in any case (a drive, "." and ".."
// aside): such a path reads the same in 8.3 names.
bool dosAll83(const char* path);
uint16_t dosSetAttributes(const char* path, uint16_t attribute);

// True when both paths lead to the same file or directory on the host (device and inode).
bool dosSameFile(const char* pathA, const char* pathB);
// True when the open handle and the path are the same host file.
bool dosHandleIsFile(uint16_t handle, const char* path);

// The environment as a DOS environment block: NAME=value strings, each NUL-terminated, then an
// empty string.
const uint8_t* dosEnvironmentBlock(size_t* length);

// The host's reason for the last service call that failed with `code`, in its own words
// ("Permission denied", "Is a directory", "Read-only file system"), or naming the directory missing
// on the way ("\TEMP: No such directory"); when the last failure gave another code (or none
// came), the code's own words ("Access denied").
const char* dosReasonFor(uint16_t code);

// The critical-error handler: on DOS the hook that answers every hardware error with "fail" so
// the failing call returns an error code. On POSIX every failing call already returns one, so
// installing it does nothing; it stays the named place where that rule lives.
void criticalErrorHandler();

// DOS date and time packing: date ((year-1980)&0x7F)<<9 | month<<5 | day; time hour<<11 | minute<<5 | second/2.
uint16_t dosPackDate(unsigned year, unsigned month, unsigned day);
uint16_t dosPackTime(unsigned hour, unsigned minute, unsigned second);
