// Drives, DOS paths and directories on the host.
//
// QUILDRIVES maps letters to host directories ("C=/;D=/mnt/data", default "C=/"). Each drive
// keeps its own current directory, held as host names below the drive's root, so that a path is
// never resolved above the root ("\.." at a root stays there). A typed component is resolved in
// its directory as the exact host name, else a host name that differs only in case, else an
// 8.3 alias. A path that starts with '/' is a host path, taken through the drive whose root is
// its longest prefix.
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/dos_files.h"
#include "platform/dos_internal.h"
#include "platform/host_paths.h"

namespace dosfs {

State& state() {
  static State s;
  return s;
}

namespace {

std::string canonical(const std::string& hostDir) {
  std::string p = hostDir.empty() ? std::string("/") : hostDir;
  std::string real;
  if (hostfs::realPath(p, &real)) return real;
  if (p[0] != '/') {
    std::string cwd;
    if (hostfs::workingDir(&cwd)) p = cwd + "/" + p;
  }
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return p;
}

std::vector<std::string> splitHost(const std::string& rel) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < rel.size()) {
    size_t j = rel.find('/', i);
    if (j == std::string::npos) j = rel.size();
    if (j > i) out.push_back(rel.substr(i, j - i));
    i = j + 1;
  }
  return out;
}

// The 8.3 names of host components below a root; false when one cannot be found. The first
// `knownCount` of them are `known` already (a name keeps its 8.3 name for the whole run), so a
// deep directory's own parents are not read again for each step down or up.
bool shortComponents(const std::string& root, const std::vector<std::string>& comps,
                     std::vector<std::string>* shorts, const std::vector<std::string>* known = nullptr,
                     size_t knownCount = 0) {
  shorts->clear();
  std::string dir = root;
  for (size_t k = 0; k < comps.size(); ++k) {
    const std::string& c = comps[k];
    if (known && k < knownCount) {
      shorts->push_back((*known)[k]);
    } else {
      char sn[13];
      if (!shortNameOf(dir, c, sn)) return false;
      shorts->push_back(sn);
    }
    dir = joinHost(dir, {c});
  }
  return true;
}

// How many leading components of `comps` the drive's current directory shares, with their 8.3
// names known.
size_t sharedWithCurrent(const Drive& d, const std::vector<std::string>& comps) {
  if (d.cwdShort.size() != d.cwd.size()) return 0;
  size_t k = 0;
  while (k < comps.size() && k < d.cwd.size() && comps[k] == d.cwd[k]) ++k;
  return k;
}

// Makes `drive` current at the host directory `cwdHost` when it lies below the drive's root,
// however deep.
void placeStart(int drive, const std::string& cwdHost) {
  Drive& d = state().drives[drive];
  std::string rel;
  if (d.root == "/") rel = cwdHost;
  else if (cwdHost.size() > d.root.size()) rel = cwdHost.substr(d.root.size());
  std::vector<std::string> comps = splitHost(rel);
  d.cwd.clear();
  d.cwdShort.clear();
  std::string dir = d.root;
  for (const std::string& c : comps) {
    // A part's 8.3 name comes from reading its parent: a parent that cannot be read leaves the
    // working directory without a name on the drive, which the start tells.
    int err = 0;
    std::shared_ptr<DirCache> cache = dirCache(dir, &err);
    const int k = cache ? cache->findHost(c) : -1;
    if (k < 0) {
      state().startProblem =
          std::string("the working directory cannot be found: ") + std::strerror(cache ? ENOENT : err ? err : EACCES);
      break;
    }
    d.cwd.push_back(c);
    d.cwdShort.push_back(cache->entries[size_t(k)].shortName);
    dir = joinHost(dir, {c});
  }
  state().current = drive;
}

bool underRoot(const std::string& root, const std::string& path) {
  if (root == "/") return path.size() >= 1 && path[0] == '/';
  return path == root || (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
                          path[root.size()] == '/');
}

// The components of an absolute host path, lexically cleaned: no empty or "." components, and
// ".." drops the one before. Both '/' and '\\' separate, as in a DOS path.
std::vector<std::string> cleanHostComponents(const std::string& path) {
  std::vector<std::string> comps;
  size_t i = 0;
  while (i < path.size()) {
    size_t j = path.find_first_of("/\\", i);
    if (j == std::string::npos) j = path.size();
    std::string c = path.substr(i, j - i);
    i = j + 1;
    if (c.empty() || c == ".") continue;
    if (c == "..") {
      if (!comps.empty()) comps.pop_back();
      continue;
    }
    comps.push_back(c);
  }
  return comps;
}

// The drive whose root is the longest prefix of a clean host path; -1 when none holds it.
int driveHolding(const std::string& path) {
  int best = -1;
  for (int k = 0; k < kDriveCount; ++k) {
    const Drive& d = state().drives[k];
    if (!d.mapped || !underRoot(d.root, path)) continue;
    if (best < 0 || d.root.size() > state().drives[best].root.size()) best = k;
  }
  return best;
}

// The reason for a host path that no drive holds.
constexpr char kOnNoDrive[] = "Outside every drive";

// A host path as a drive and the components below its root: through the drive that holds it,
// else through the real place of its deepest existing directory (reached by a link). False when
// no drive holds it.
bool hostPathOnDrive(const std::string& path, int* drive, std::vector<std::string>* below) {
  std::vector<std::string> comps = cleanHostComponents(path);
  std::string clean = joinHost("/", comps);
  int best = driveHolding(clean);
  if (best < 0) {
    for (size_t keep = comps.size(); keep > 0 && best < 0; --keep) {
      std::string place;
      if (!hostfs::realPath(joinHost("/", std::vector<std::string>(comps.begin(), comps.begin() + long(keep))),
                            &place))
        continue;
      for (size_t k = keep; k < comps.size(); ++k) place = joinHost(place, {comps[k]});
      best = driveHolding(place);
      if (best >= 0) clean = place;
    }
  }
  if (best < 0) return false;
  const std::string& root = state().drives[best].root;
  *drive = best;
  *below = splitHost(root == "/" ? clean : clean.substr(root.size()));
  return true;
}

}  // namespace

std::string joinHost(const std::string& root, const std::vector<std::string>& comps) {
  std::string p = root;
  for (const std::string& c : comps) {
    if (p.empty() || p.back() != '/') p.push_back('/');
    p += c;
  }
  return p;
}

std::string Resolved::hostParent() const { return joinHost(state().drives[drive].root, parent); }

std::string Resolved::hostPath() const {
  if (isRoot) return state().drives[drive].root;
  return joinHost(hostParent(), {last});
}

// The drives' state as before the first mapping, open handles aside.
void resetDriveState() {
  clearSearches();
  clearCaches();
  State& s = state();
  for (Drive& d : s.drives) d = Drive();
  s.current = 2;
  s.initialised = false;
  s.harness = false;
  writeBudget = -1;
}

void resetAll() {
  closeAllHandles();
  resetDriveState();
}

void loadDrivesFromEnvironment(bool closeHandles) {
  if (closeHandles) resetAll();
  else resetDriveState();
  State& s = state();
  s.initialised = true;
  const char* spec = std::getenv("QUILDRIVES");
  std::string text = spec ? spec : "";
  size_t i = 0;
  while (i <= text.size()) {
    size_t j = text.find(';', i);
    if (j == std::string::npos) j = text.size();
    std::string item = text.substr(i, j - i);
    i = j + 1;
    size_t b = item.find_first_not_of(" \t");
    if (b == std::string::npos) continue;
    item = item.substr(b);
    if (item.size() < 3 || item[1] != '=') continue;
    char letter = item[0];
    if (letter >= 'a' && letter <= 'z') letter = char(letter - 'a' + 'A');
    if (letter < 'A' || letter > 'Z') continue;
    std::string dir = item.substr(2);
    while (!dir.empty() && (dir.back() == ' ' || dir.back() == '\t')) dir.pop_back();
    if (dir.empty()) continue;
    Drive& d = s.drives[letter - 'A'];
    d.mapped = true;
    d.root = canonical(dir);
  }
  bool any = false;
  for (const Drive& d : s.drives) any = any || d.mapped;
  if (!any) {
    s.drives[2].mapped = true;
    s.drives[2].root.assign(1, '/');
  }
  // Start where the user started: the drive whose root is the longest prefix of the working
  // directory; else C:, else the first mapped drive, at its root.
  std::string here;
  s.startProblem.clear();
  if (!hostfs::workingDir(&here)) {
    s.startProblem = std::string("the working directory cannot be found: ") + std::strerror(errno);
    here.clear();
  }
  int best = -1;
  for (int k = 0; k < kDriveCount; ++k) {
    const Drive& d = s.drives[k];
    if (!d.mapped || here.empty() || !underRoot(d.root, here)) continue;
    if (best < 0 || d.root.size() > s.drives[best].root.size()) best = k;
  }
  if (best >= 0) {
    placeStart(best, here);
    return;
  }
  s.current = s.drives[2].mapped ? 2 : 0;
  while (!s.drives[s.current].mapped) ++s.current;
}

void ensureDrives() {
  // The first mapping finds no handle of the drives open; a host file opened before it
  // (dosOpenHostStream maps no drive) stays open.
  if (!state().initialised) loadDrivesFromEnvironment(false);
}

uint8_t driveCount() {
  int highest = 0;
  for (int k = 0; k < kDriveCount; ++k)
    if (state().drives[k].mapped) highest = k + 1;
  return uint8_t(highest);
}

bool holdsCurrentDir(const std::string& hostPath, bool exactOnly) {
  for (const Drive& d : state().drives) {
    if (!d.mapped) continue;
    std::string cur = joinHost(d.root, d.cwd);
    if (cur == hostPath) return true;
    if (!exactOnly && underRoot(hostPath, cur)) return true;
  }
  return false;
}

bool validNewName(const std::string& typed) {
  if (typed.empty() || typed == "." || typed == ".." || typed.size() > 255) return false;
  for (unsigned char c : typed) {
    if (c < 0x20 || c == 0x7F) return false;
    if (std::strchr("*?\"<>|:", c) && c != 0) return false;
  }
  return true;
}

namespace {

struct Parsed {
  int drive = -1;
  bool absolute = false;
  bool trailingSeparator = false;
  std::vector<std::string> comps;
};

uint16_t parse(const char* dosPath, Parsed* p) {
  ensureDrives();
  if (!dosPath) return dosErrPathNotFound;
  std::string s(dosPath);
  p->drive = state().current;
  if (!s.empty() && s[0] == '/') {
    // A host path: the components below the root of the drive that holds it.
    if (!hostPathOnDrive(s, &p->drive, &p->comps)) return failWith(dosErrPathNotFound, kOnNoDrive);
    p->absolute = true;
    p->trailingSeparator = s.size() > 1 && (s.back() == '/' || s.back() == '\\');
    return dosOk;
  }
  if (s.size() >= 2 && s[1] == ':') {
    char l = s[0];
    if (l >= 'a' && l <= 'z') l = char(l - 'a' + 'A');
    if (l < 'A' || l > 'Z') return dosErrInvalidDrive;
    p->drive = l - 'A';
    s = s.substr(2);
  }
  if (p->drive < 0 || p->drive >= kDriveCount || !state().drives[p->drive].mapped)
    return dosErrInvalidDrive;
  if (s.empty() && std::strlen(dosPath) == 0) return dosErrPathNotFound;
  auto sep = [](char c) { return c == '\\' || c == '/'; };
  p->absolute = !s.empty() && sep(s[0]);
  p->trailingSeparator = s.size() > 1 && sep(s.back());
  size_t i = 0;
  while (i < s.size()) {
    size_t j = i;
    while (j < s.size() && !sep(s[j])) ++j;
    if (j > i) p->comps.push_back(s.substr(i, j - i));
    i = j + 1;
  }
  return dosOk;
}

// The reason for a directory missing on the way, in the spelling of the path given
// ("\TEMP: No such directory"): the path up to its part `missing` (an index of p.comps).
std::string missingDirectory(const char* dosPath, const Parsed& p, const Drive& d,
                             const std::vector<std::string>& found, size_t missing) {
  std::string shown;
  if (dosPath[0] == '/') {
    shown = joinHost(joinHost(d.root, found), {p.comps[missing]});
  } else {
    const char* end = dosPath + std::strlen(dosPath);
    const char* at = (end - dosPath >= 2 && dosPath[1] == ':') ? dosPath + 2 : dosPath;
    const char* stop = end;
    for (size_t part = 0; at < end;) {
      while (at < end && (*at == '\\' || *at == '/')) ++at;
      const char* start = at;
      while (at < end && *at != '\\' && *at != '/') ++at;
      if (at > start && part++ == missing) {
        stop = at;
        break;
      }
    }
    shown.assign(dosPath, stop);
  }
  return shown + ": No such directory";
}

// Finds `typed` in the host directory; `*missing` tells a missing entry from an unreadable
// directory.
uint16_t findIn(const std::string& hostDir, const std::string& typed, std::string* host, bool* found) {
  int err = 0;
  std::shared_ptr<DirCache> c = dirCache(hostDir, &err);
  if (c) {
    *found = lookupName(*c, typed, host);
    return dosOk;
  }
  if (err == EACCES) {  // a directory we may pass through but not read: exact names only
    struct stat st;
    *found = hostfs::lstat(joinHost(hostDir, {typed}), &st) == 0;
    if (*found) *host = typed;
    return dosOk;
  }
  return errnoToDos(err, dosErrPathNotFound);
}

// A current directory that another program removed becomes its nearest existing parent on the
// same drive, the root at worst. One that exists but cannot be entered stays.
void settleCurrentDir(Drive& d) {
  while (!d.cwd.empty()) {
    struct stat st;
    if (hostfs::stat(joinHost(d.root, d.cwd), &st) == 0) {
      if (S_ISDIR(st.st_mode)) return;
    } else if (errno != ENOENT && errno != ENOTDIR) {
      return;
    }
    d.cwd.pop_back();
    if (d.cwdShort.size() > d.cwd.size()) d.cwdShort.resize(d.cwd.size());
  }
}

}  // namespace

uint16_t resolvePath(const char* dosPath, Resolved* out, std::string* lastTyped) {
  Parsed p;
  uint16_t rc = parse(dosPath, &p);
  if (rc) return rc;
  settleCurrentDir(state().drives[p.drive]);
  const Drive& d = state().drives[p.drive];
  *out = Resolved();
  out->drive = p.drive;
  out->trailingSeparator = p.trailingSeparator;
  std::vector<std::string> comps = p.absolute ? std::vector<std::string>() : d.cwd;
  // An absolute path through the current directory (as the program writes one from the current
  // directory it shows) takes the current directory's own parts, found already, but its last.
  size_t first = 0;
  if (p.absolute && d.cwdShort.size() == d.cwd.size()) {
    while (first + 1 < p.comps.size() && first < d.cwd.size() &&
           (p.comps[first] == d.cwdShort[first] || p.comps[first] == d.cwd[first]))
      comps.push_back(d.cwd[first++]);
  }
  for (size_t k = first; k < p.comps.size(); ++k) {
    const std::string& t = p.comps[k];
    bool lastOne = k + 1 == p.comps.size();
    if (t == ".") {
      if (lastOne) out->lastIsDots = true;
      continue;
    }
    if (t == "..") {
      if (!comps.empty()) comps.pop_back();
      if (lastOne) out->lastIsDots = true;
      continue;
    }
    std::string host;
    bool found = false;
    rc = findIn(joinHost(d.root, comps), t, &host, &found);
    if (rc) return rc;
    if (!found && t.size() > NAME_MAX) {
      // A name the file system cannot hold is refused in the system's own words ("File name
      // too long"), not as a missing file or directory.
      struct stat st;
      if (lstat(joinHost(joinHost(d.root, comps), {t}).c_str(), &st) != 0 && errno == ENAMETOOLONG)
        return errnoToDos(ENAMETOOLONG, dosErrPathNotFound);
    }
    if (!lastOne) {
      if (!found) return failWith(dosErrPathNotFound, missingDirectory(dosPath, p, d, comps, k));
      comps.push_back(host);
      continue;
    }
    if (lastTyped) *lastTyped = t;
    out->parent = comps;
    out->last = found ? host : t;
    out->lastFound = found;
    return dosOk;
  }
  // The path ends in a directory named by position: the root, ".", ".." or the current one.
  if (lastTyped) lastTyped->clear();
  if (comps.empty()) {
    out->isRoot = true;
    out->lastFound = true;
    return dosOk;
  }
  out->last = comps.back();
  comps.pop_back();
  out->parent = comps;
  out->lastFound = true;
  return dosOk;
}

uint16_t resolveExisting(const char* dosPath, Resolved* out) {
  uint16_t rc = resolvePath(dosPath, out);
  if (rc) return rc;
  if (!out->lastFound) return failWith(dosErrFileNotFound, "No such file or directory");
  return dosOk;
}

}  // namespace dosfs

using namespace dosfs;

uint8_t dosGetDrive() {
  ensureDrives();
  return uint8_t(state().current);
}

uint8_t dosSelectDrive(uint8_t drive) {
  ensureDrives();
  if (drive < kDriveCount && state().drives[drive].mapped) state().current = drive;
  return driveCount();
}

namespace {

// 0 = default drive, 1 = A: ... → drive index, or -1 when the drive is not mapped.
int driveOf(uint8_t drive) {
  ensureDrives();
  int k = drive == 0 ? state().current : drive - 1;
  if (k < 0 || k >= kDriveCount || !state().drives[k].mapped) return -1;
  return k;
}

}  // namespace

uint16_t dosGetCurrentDir(uint8_t drive, std::string* out) {
  out->clear();
  int k = driveOf(drive);
  if (k < 0) return dosErrInvalidDrive;
  Drive& d = state().drives[k];
  settleCurrentDir(d);
  std::vector<std::string> shorts;
  if (d.cwdShort.size() != d.cwd.size() && shortComponents(d.root, d.cwd, &shorts)) d.cwdShort = shorts;
  out->clear();
  for (const std::string& s : d.cwdShort) {
    if (!out->empty()) out->push_back('\\');
    *out += s;
  }
  return dosOk;
}

uint16_t dosGetCurrentDir(uint8_t drive, char (&out)[dosMaxDir + 1]) {
  out[0] = '\0';
  std::string text;
  const uint16_t rc = dosGetCurrentDir(drive, &text);
  if (rc) return rc;
  if (text.size() > dosMaxDir)
    return failWith(dosErrPathNotFound, "The current directory is longer than " + std::to_string(dosMaxDir) +
                                            " characters");
  std::memcpy(out, text.c_str(), text.size() + 1);
  return dosOk;
}

uint16_t dosChangeDir(const char* path) {
  Resolved r;
  uint16_t rc = resolveExisting(path, &r);
  if (rc == dosErrFileNotFound) return failWith(dosErrPathNotFound, std::string(path) + ": No such directory");
  if (rc) return rc;
  std::string host = r.hostPath();
  struct stat st;
  if (hostfs::stat(host, &st) != 0) return errnoToDos(errno, dosErrPathNotFound);
  if (!S_ISDIR(st.st_mode)) return failWith(dosErrPathNotFound, "Not a directory");
  if (hostfs::access(host, R_OK | X_OK) != 0) return errnoToDos(errno == ENOENT ? EACCES : errno);
  Drive& d = state().drives[r.drive];
  std::vector<std::string> comps = r.parent;
  if (!r.isRoot) comps.push_back(r.last);
  std::vector<std::string> shorts;
  if (!shortComponents(d.root, comps, &shorts, &d.cwdShort, sharedWithCurrent(d, comps))) return dosErrPathNotFound;
  d.cwd = comps;
  d.cwdShort = shorts;
  return dosOk;
}

uint16_t dosMakeDir(const char* path) {
  Resolved r;
  std::string typed;
  uint16_t rc = resolvePath(path, &r, &typed);
  if (rc) return rc;
  if (r.isRoot || r.lastIsDots || r.lastFound) return failWith(dosErrAccessDenied, "File exists");
  if (!validNewName(typed)) return failWith(dosErrPathNotFound, "Not a valid name");
  std::string parent = r.hostParent();
  std::string host = joinHost(parent, {typed});
  if (hostfs::mkdir(host, 0777) != 0) return errnoToDos(errno, dosErrPathNotFound);
  invalidateDir(parent);
  return dosOk;
}

uint16_t dosRemoveDir(const char* path) {
  Resolved r;
  uint16_t rc = resolveExisting(path, &r);
  if (rc == dosErrFileNotFound) return dosErrPathNotFound;
  if (rc) return rc;
  if (r.isRoot) return dosErrAccessDenied;
  std::string host = r.hostPath();
  struct stat st;
  if (hostfs::lstat(host, &st) != 0 || !S_ISDIR(st.st_mode))
    return failWith(dosErrPathNotFound, "Not a directory");
  if (holdsCurrentDir(host, true))
    return failWith(dosErrCurrentDirectory, "It is the current directory of a drive");
  if (checkListed(r.hostParent(), r.last)) return dosErrPathNotFound;
  if (hostfs::rmdir(host) != 0) return errnoToDos(errno, dosErrPathNotFound);
  invalidateDir(r.hostParent());
  invalidateDir(host);
  return dosOk;
}

uint16_t dosFreeSpace(uint8_t drive, uint64_t* freeBytes) {
  *freeBytes = 0;
  int k = driveOf(drive);
  if (k < 0) return dosErrInvalidDrive;
  const Drive& d = state().drives[k];
  struct statvfs v;
  // The drive's current directory may lie on another mount than its root.
  if (hostfs::statvfs(joinHost(d.root, d.cwd), &v) != 0 && hostfs::statvfs(d.root, &v) != 0)
    return errnoToDos(errno, dosErrPathNotFound);
  *freeBytes = uint64_t(v.f_bavail) * uint64_t(v.f_frsize);
  return dosOk;
}

uint16_t dosFreeSpaceAt(const char* path, uint64_t* freeBytes) {
  *freeBytes = 0;
  Resolved r;
  uint16_t rc = resolvePath(path, &r);
  if (rc) return rc;
  std::string host = r.lastFound ? r.hostPath() : r.hostParent();
  struct statvfs v;
  if (hostfs::statvfs(host, &v) != 0) return errnoToDos(errno, dosErrPathNotFound);
  *freeBytes = uint64_t(v.f_bavail) * uint64_t(v.f_frsize);
  return dosOk;
}

void dosMapDrivesFromEnvironment() { loadDrivesFromEnvironment(); }

uint16_t dosFromHostPath(const char* hostPath, std::string* out) {
  ensureDrives();
  out->clear();
  if (!hostPath || hostPath[0] != '/') return dosErrPathNotFound;
  int drive = -1;
  std::vector<std::string> below;
  if (!hostPathOnDrive(hostPath, &drive, &below)) return failWith(dosErrPathNotFound, kOnNoDrive);
  std::string dos = std::string(1, char('A' + drive)) + ":\\";
  for (const std::string& c : below) {
    if (dos.back() != '\\') dos.push_back('\\');
    dos += c;
  }
  *out = dos;
  return dosOk;
}

uint16_t dosFromHostPath(const char* hostPath, char* out, size_t outSize) {
  if (outSize) out[0] = '\0';
  std::string dos;
  const uint16_t rc = dosFromHostPath(hostPath, &dos);
  if (rc) return rc;
  if (dos.size() + 1 > outSize) return dosErrPathNotFound;
  std::memcpy(out, dos.c_str(), dos.size() + 1);
  return dosOk;
}

const char* dosStartProblem() {
  ensureDrives();
  return state().startProblem.c_str();
}

uint16_t dosStartPlace(const char* typed, std::string* dir, std::string* name, const char** reason) {
  *reason = "";
  dir->clear();
  name->clear();
  struct stat st;
  if (hostfs::stat(typed, &st) != 0) {
    *reason = strerror(errno);
    return errnoToDos(errno, dosErrPathNotFound);
  }
  // A file's own name is kept as typed (a link stays the link), its directory made absolute.
  std::string parent = typed, last;
  if (!S_ISDIR(st.st_mode)) {
    while (parent.size() > 1 && parent.back() == '/') parent.pop_back();
    const size_t slash = parent.rfind('/');
    last = slash == std::string::npos ? parent : parent.substr(slash + 1);
    parent = slash == std::string::npos ? "." : (slash == 0 ? "/" : parent.substr(0, slash));
  }
  std::string real;
  if (!hostfs::realPath(parent, &real)) {
    *reason = strerror(errno);
    return errnoToDos(errno, dosErrPathNotFound);
  }
  const uint16_t rc = dosFromHostPath(real.c_str(), dir);
  if (rc != dosOk) {
    *reason = "not on a drive of QUILDRIVES";
    return rc;
  }
  *name = last;
  return dosOk;
}
