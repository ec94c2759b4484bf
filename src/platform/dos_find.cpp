// Find first / find next over a directory's 8.3 names.
//
// The search state lives in a small table; the find transfer area's reserved bytes name the slot,
// so several searches with their own transfer areas may run side by side. A search walks a
// snapshot of the directory's cache: "." and ".." first (in a subdirectory), then the entries in
// 8.3-name order. Each matching entry is looked up on the host when it is returned, so its
// attributes, size and date are those of that moment.
//
// A search with wildcards is how the program lists a directory: the file each entry it returns
// stands for (FileIdentity) is kept for the directory listed last, so that a later delete,
// rename or overwrite of that name acts only on the very file that was listed.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "platform/dos_files.h"
#include "platform/dos_internal.h"
#include "platform/host_paths.h"

namespace dosfs {

namespace {

constexpr int kSearches = 16;
constexpr uint8_t kMagic[4] = {'Q', 'F', 'N', 'D'};

struct Search {
  bool active = false;
  uint32_t generation = 0;
  std::shared_ptr<DirCache> dir;
  std::string hostDir;
  std::string parentHostDir;  // for ".."
  int dirFd = -1;
  char pattern[11];
  uint16_t mask = 0;
  long position = 0;          // -2 ".", -1 "..", then entries
  bool single = false;        // a name without wildcards: one entry
  std::string singleHost;
};

Search searches[kSearches];

// The directory listed last: the snapshot of its names that the listing walked, whose entries
// hold the file each was listed for.
struct Listing {
  std::shared_ptr<DirCache> dir;
  bool refused = false;  // an act on a listed name found another file there
};
Listing listing;

// A listing starts on `dir`. The directory pass and the file pass of one listing may walk two
// snapshots (the directory changed between them): what the first noted is carried over.
void startListing(const std::shared_ptr<DirCache>& dir) {
  if (listing.dir && listing.dir != dir && listing.dir->hostPath == dir->hostPath) {
    const std::vector<DirEntry>& from = listing.dir->entries;
    std::vector<DirEntry>& to = dir->entries;
    for (size_t i = 0, j = 0; i < from.size() && j < to.size();) {
      int order = std::strcmp(from[i].shortName, to[j].shortName);
      if (order < 0) {
        ++i;
      } else if (order > 0) {
        ++j;
      } else {
        if (from[i].listed && !to[j].listed) {
          to[j].listed = true;
          to[j].listedAs = from[i].listedAs;
        }
        ++i;
        ++j;
      }
    }
  }
  listing.dir = dir;
}

void noteListed(const Search& s, DirEntry& e, const struct stat& st) {
  if (s.dir != listing.dir) return;
  e.listed = true;
  e.listedAs = identityOf(st);
}

uint32_t nextGeneration = 1;
int nextSlot = 0;
FindData defaultDta;
FindData* currentDta = &defaultDta;

void release(Search& s) {
  if (s.dirFd >= 0) close(s.dirFd);
  s = Search();
}

// The FCB form of a pattern: 8 + 3 characters, '*' filling its part with '?'.
void patternFcb(const std::string& upper, char out[11]) {
  std::memset(out, ' ', 11);
  size_t i = 0;
  for (int pos = 0; i < upper.size() && upper[i] != '.'; ++i) {
    if (upper[i] == '*') {
      while (pos < 8) out[pos++] = '?';
      while (i < upper.size() && upper[i] != '.') ++i;
      break;
    }
    if (pos < 8) out[pos++] = upper[i];
  }
  if (i < upper.size() && upper[i] == '.') {
    ++i;
    for (int pos = 8; i < upper.size(); ++i) {
      if (upper[i] == '*') {
        while (pos < 11) out[pos++] = '?';
        break;
      }
      if (upper[i] == '.') break;
      if (pos < 11) out[pos++] = upper[i];
    }
  }
}

void nameFcb(const char* name, char out[11]) {
  std::memset(out, ' ', 11);
  if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) {
    std::memcpy(out, name, std::strlen(name));
    return;
  }
  const char* dot = std::strchr(name, '.');
  size_t baseLen = dot ? size_t(dot - name) : std::strlen(name);
  std::memcpy(out, name, baseLen < 8 ? baseLen : 8);
  if (dot) {
    size_t extLen = std::strlen(dot + 1);
    std::memcpy(out + 8, dot + 1, extLen < 3 ? extLen : 3);
  }
}

bool fcbMatch(const char pattern[11], const char* name) {
  char n[11];
  nameFcb(name, n);
  for (int k = 0; k < 11; ++k)
    if (pattern[k] != '?' && pattern[k] != n[k]) return false;
  return true;
}

bool maskAllows(uint8_t attr, uint16_t mask) {
  return (attr & (dosAttrHidden | dosAttrSystem | dosAttrDirectory) & ~mask) == 0;
}

void fill(FindData* dta, const char* shortName, uint8_t attr, const struct stat& st) {
  dta->attribute = attr;
  packHostTime(st.st_mtime, &dta->time, &dta->date);
  uint64_t size = (attr & dosAttrDirectory) || !S_ISREG(st.st_mode) ? 0 : uint64_t(st.st_size);
  dta->size = uint32_t(size & 0xFFFFFFFFu);
  dta->size64 = size;
  size_t n = std::strlen(shortName);
  if (n > 12) n = 12;
  std::memcpy(dta->name, shortName, n);
  dta->name[n] = '\0';
}

void stamp(FindData* dta, int slot, uint32_t generation) {
  std::memcpy(dta->reserved, kMagic, 4);
  dta->reserved[4] = uint8_t(slot);
  std::memcpy(dta->reserved + 5, &generation, 4);
}

Search* searchOf(const FindData* dta) {
  if (std::memcmp(dta->reserved, kMagic, 4) != 0) return nullptr;
  int slot = dta->reserved[4];
  uint32_t generation;
  std::memcpy(&generation, dta->reserved + 5, 4);
  if (slot >= kSearches) return nullptr;
  Search& s = searches[slot];
  if (!s.active || s.generation != generation) return nullptr;
  return &s;
}

uint16_t step(Search& s, FindData* dta) {
  struct stat st;
  uint8_t attr;
  if (s.single) {
    if (s.position++ == 0 &&
        hostAttributes(-1, s.hostDir.c_str(), s.singleHost, s.dir->readOnlyFs, &attr, &st) &&
        maskAllows(attr, s.mask)) {
      char sn[13];
      int k = s.dir->findHost(s.singleHost);
      if (k >= 0) std::memcpy(sn, s.dir->entries[size_t(k)].shortName, 13);
      else std::strcpy(sn, "_");
      fill(dta, sn, attr, st);
      return dosOk;
    }
    release(s);
    return dosErrNoMoreFiles;
  }
  while (s.position < 0) {
    const char* name = s.position == -2 ? "." : "..";
    const std::string& dir = s.position == -2 ? s.hostDir : s.parentHostDir;
    ++s.position;
    if (fcbMatch(s.pattern, name) && hostfs::stat(dir, &st) == 0) {
      attr = dosAttrDirectory;
      if (maskAllows(attr, s.mask)) {
        fill(dta, name, attr, st);
        return dosOk;
      }
    }
  }
  std::vector<DirEntry>& entries = s.dir->entries;
  while (size_t(s.position) < entries.size()) {
    DirEntry& e = entries[size_t(s.position++)];
    if (!fcbMatch(s.pattern, e.shortName)) continue;
    if ((s.mask & dosFindNamesOnly) && e.type == DT_REG) {
      // A plain file, as the directory's reading saw it; the file it stands for is noted when
      // its name is first looked up (drawn on the page). Directories are looked up at once.
      attr = e.host[0] == '.' ? dosAttrHidden : 0;
      if (!maskAllows(attr, s.mask)) continue;
      dta->attribute = attr;
      dta->time = 0;
      dta->date = 0;
      dta->size = 0;
      dta->size64 = 0;
      const size_t n = std::strlen(e.shortName);
      std::memcpy(dta->name, e.shortName, n + 1);
      return dosOk;
    }
    if (!hostAttributes(s.dirFd, s.hostDir.c_str(), e.host, s.dir->readOnlyFs, &attr, &st))
      continue;  // gone since the directory was read
    if (!maskAllows(attr, s.mask)) continue;
    noteListed(s, e, st);
    fill(dta, e.shortName, attr, st);
    return dosOk;
  }
  release(s);
  return dosErrNoMoreFiles;
}

}  // namespace

void clearSearches() {
  for (Search& s : searches) release(s);
  currentDta = &defaultDta;
  listing = Listing();
}

void noteLookedUp(const std::string& hostDir, const std::string& host, const struct stat& st) {
  if (!listing.dir || hostDir != listing.dir->hostPath) return;
  int k = listing.dir->findHost(host);
  if (k < 0) return;
  DirEntry& e = listing.dir->entries[size_t(k)];
  if (e.listed) return;
  e.listed = true;
  e.listedAs = identityOf(st);
}

void noteListingOutOfDate() { listing.refused = true; }

uint16_t checkListed(const std::string& hostDir, const std::string& host) {
  if (!listing.dir || hostDir != listing.dir->hostPath) return dosOk;
  char shortName[13];
  if (!shortNameOf(hostDir, host, shortName)) return dosOk;
  int k = listing.dir->findShort(shortName);
  if (k < 0) return dosOk;  // a name that came after the listing
  const DirEntry& e = listing.dir->entries[size_t(k)];
  if (!e.listed) return dosOk;
  const std::string path = joinHost(hostDir, {host});
  struct stat st;
  if (hostfs::stat(path, &st) != 0 && hostfs::lstat(path, &st) != 0) return dosOk;
  if (sameIdentity(identityOf(st), e.listedAs)) return dosOk;
  listing.refused = true;
  return failWith(dosErrFileNotFound, "Replaced since the list was read");
}

}  // namespace dosfs

using namespace dosfs;

void dosSetDta(FindData* dta) { currentDta = dta ? dta : &defaultDta; }

uint16_t dosFindFirst(const char* spec, uint16_t attributeMask) {
  FindData* dta = currentDta;
  if (Search* old = searchOf(dta)) release(*old);
  Resolved r;
  std::string typed;
  uint16_t rc = resolvePath(spec, &r, &typed);
  if (rc) return rc;
  if (typed.empty()) return dosErrNoMoreFiles;  // a directory named by position only
  std::string hostDir = r.hostParent();
  int err = 0;
  std::shared_ptr<DirCache> dir = dirCache(hostDir, &err);
  if (!dir) return errnoToDos(err, dosErrPathNotFound);
  int slot = nextSlot;
  nextSlot = (nextSlot + 1) % kSearches;
  Search& s = searches[slot];
  release(s);
  s.active = true;
  s.generation = nextGeneration++;
  s.dir = dir;
  s.hostDir = hostDir;
  s.mask = attributeMask;
  bool wild = typed.find_first_of("*?") != std::string::npos;
  if (!wild) {
    if (!r.lastFound) {
      release(s);
      return dosErrNoMoreFiles;
    }
    s.single = true;
    s.singleHost = r.last;
  } else {
    patternFcb(asciiUpper(typed), s.pattern);
    startListing(dir);
    s.dirFd = hostfs::open(hostDir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (r.parent.empty()) {
      s.position = 0;  // a drive's root has no "." and ".."
    } else {
      s.position = -2;
      std::vector<std::string> up(r.parent.begin(), r.parent.end() - 1);
      s.parentHostDir = joinHost(state().drives[r.drive].root, up);
    }
  }
  stamp(dta, slot, s.generation);
  return step(s, dta);
}

uint16_t dosFindNext() {
  FindData* dta = currentDta;
  Search* s = searchOf(dta);
  if (!s) return dosErrNoMoreFiles;
  return step(*s, dta);
}

bool dosListedFileChanged() {
  bool refused = listing.refused;
  listing.refused = false;
  return refused;
}
