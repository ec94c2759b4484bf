// Shared state of the DOS services on the host: drives, the per-directory 8.3 name caches, open
// handles and searches. Only src/platform/dos_*.cpp and harness_drives.cpp include this.
#pragma once
#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/dos_files.h"

namespace dosfs {

constexpr int kDriveCount = 26;
constexpr int kMaxDosDir = int(dosMaxDir);  // longest current directory, without drive and leading '\'
constexpr int kFirstFileHandle = 5; // 0-4 are the DOS standard handles
constexpr int kFileHandles = 20;

// One host directory seen through 8.3 names.
struct DirEntry {
  std::string host;    // the host name, exactly
  char shortName[13];  // upper-case NAME.EXT, NUL-terminated
  bool listed = false; // a listing returned it, for the file below
  FileIdentity listedAs;  // when listed
  uint8_t type = 0;    // the entry's type as the directory's reading gave it (DT_*; 0 unknown)
};

struct DirCache {
  std::string hostPath;
  dev_t dev = 0;
  ino_t ino = 0;
  timespec mtime{};
  bool readOnlyFs = false;
  bool racy = false;  // read so soon after a change that a later one may carry the same stamp
  std::vector<DirEntry> entries;                        // sorted by short name
  // Open-addressing indexes into `entries`: each slot holds the key's hash (high half) and the
  // entry's index + 1 (low half); 0 is an empty slot.
  std::vector<uint64_t> byHost;   // exact host name
  std::vector<uint64_t> byUpper;  // ASCII upper-cased host name; the first in natural order
  int findShort(const char* shortName) const;  // binary search, -1 when absent
  int findHost(const std::string& host) const; // -1 when absent
  int findFolded(const std::string& name) const;  // any case; -1 when absent
};

struct Drive {
  bool mapped = false;
  std::string root;                 // canonical host directory, no trailing '/' (except "/")
  std::vector<std::string> cwd;     // current directory as host components below the root
  std::vector<std::string> cwdShort;// the same as 8.3 names (kept for components that vanish)
};

struct State {
  bool initialised = false;         // drives set up (from QUILDRIVES or by the harness)
  bool harness = false;             // drives come from harnessMapDrive
  Drive drives[kDriveCount];
  int current = 2;                  // C:
  std::string startProblem;         // why the working directory could not be found
};

State& state();
void ensureDrives();
// Reads QUILDRIVES and the working directory (the terminal mode).
void loadDrivesFromEnvironment(bool closeHandles = true);
void resetAll();                    // drives, handles, searches, caches

// Drive count: the number of the highest mapped letter.
uint8_t driveCount();

// A DOS path taken apart and resolved on the host.
struct Resolved {
  int drive = -1;
  std::vector<std::string> parent;  // host components of the containing directory
  std::string last;                 // the last component as resolved (host name) or as typed
  bool lastFound = false;           // `last` names an existing entry
  bool isRoot = false;              // the path is the drive's root itself
  bool trailingSeparator = false;   // the typed path ended in '\' or '/'
  bool lastIsDots = false;          // the last component was "." or ".."
  std::string hostParent() const;
  std::string hostPath() const;
};

// Resolves every component but the last, and the last when it exists. Returns 0, 15 (drive),
// 3 (a directory on the way is missing or not a directory).
uint16_t resolvePath(const char* dosPath, Resolved* out, std::string* lastTyped = nullptr);
// Resolves a path to an existing entry: 2 when only the last component is missing.
uint16_t resolveExisting(const char* dosPath, Resolved* out);

std::string joinHost(const std::string& root, const std::vector<std::string>& comps);

// Directory caches. The 8.3 names they give stay with their host names for the whole run
// (until clearCaches).
std::shared_ptr<DirCache> dirCache(const std::string& hostDir, int* err = nullptr);
void invalidateDir(const std::string& hostDir);
void clearCaches();
// The host name of `typed` in the directory: exact, else case-insensitive, else an alias.
bool lookupName(const DirCache& dir, const std::string& typed, std::string* host);
// The 8.3 name of a host entry (as the directory cache shows it); false when absent.
bool shortNameOf(const std::string& hostDir, const std::string& host, char out[13]);

// A name a new file or directory may get: not empty, not "." or "..", no control characters,
// no wildcards and none of  " < > | :
bool validNewName(const std::string& typed);

// 8.3 names.
bool isValid83(const std::string& upper);
std::string asciiUpper(const std::string& s);
// Gives every host name of one directory its 8.3 name (plain or alias), in the order of
// `sortedHosts`; out[i] belongs to sortedHosts[i]. A non-empty remembered[i] is the name
// sortedHosts[i] was given before and keeps; the reserved names are given to no one.
void makeShortNames(const std::vector<std::string>& sortedHosts, std::vector<std::string>* out,
                    const std::vector<std::string>* remembered = nullptr,
                    const std::vector<std::string>* reserved = nullptr);

// Attributes of a host entry: `st` is filled from stat (or lstat for a dangling link).
bool hostAttributes(int dirFd, const char* hostDir, const std::string& name, bool readOnlyFs,
                    uint8_t* attr, struct stat* st);
uint8_t attributesFromStat(const std::string& name, bool statOk, const struct stat& st,
                           bool readOnlyFs);

inline FileIdentity identityOf(const struct stat& st) {
  FileIdentity id;
  id.dev = uint64_t(st.st_dev);
  id.ino = uint64_t(st.st_ino);
  id.size = uint64_t(st.st_size);
  id.changedSec = int64_t(st.st_ctim.tv_sec);
  id.changedNsec = int64_t(st.st_ctim.tv_nsec);
  id.known = true;
  return id;
}
inline bool sameIdentity(const FileIdentity& a, const FileIdentity& b) {
  return a.known && b.known && a.dev == b.dev && a.ino == b.ino && a.size == b.size &&
         a.changedSec == b.changedSec && a.changedNsec == b.changedNsec;
}

// Errors. Each failure is noted with its reason for dosReasonFor: errnoToDos notes the host's
// words for errno, failWith the words given.
uint16_t errnoToDos(int e, uint16_t notFound = 2);
uint16_t failWith(uint16_t code, const std::string& reason);
// The reason noted for `code` since the last forgetFailure, or null.
const char* notedReason(uint16_t code);
void forgetFailure();
// The reason for a file that is not a regular one: "Is a directory" or "Not a regular file".
uint16_t notRegular(const struct stat& st);

// A delete, rename or overwrite of `host` in `hostDir`: 2 when the directory is the one listed
// last and the name was listed for another file than the one it names now (the listing is then
// out of date: dosListedFileChanged tells it), else 0.
uint16_t checkListed(const std::string& hostDir, const std::string& host);
// An act found that a name no longer leads to the file it was shown for: the listing is out of
// date (dosListedFileChanged tells it once).
void noteListingOutOfDate();
// A name of the directory listed last, looked up: a listing that took names only (a plain file
// looked nothing up) notes here the file the name stands for, when it has not yet.
void noteLookedUp(const std::string& hostDir, const std::string& host, const struct stat& st);

// Handles and searches.
void closeAllHandles();
void clearSearches();
// Write fault injected by the harness: <0 never, else the bytes that still succeed.
extern long writeBudget;
extern bool writeFaultFull;

// Date packing of a host time.
void packHostTime(time_t t, uint16_t* time, uint16_t* date);

// True when the host path is the current directory of some drive or lies above one.
bool holdsCurrentDir(const std::string& hostPath, bool exactOnly);

}  // namespace dosfs
