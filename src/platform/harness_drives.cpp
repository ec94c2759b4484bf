// Harness drives: host directories mapped as DOS drives for tests, file dates set by hand, and
// injected write faults.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <ctime>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/dos_files.h"
#include "platform/dos_internal.h"
#include "platform/harness.h"
#include "platform/host_paths.h"

using namespace dosfs;

namespace {

// Keeps host directories mapped as DOS drives in the shared state() and lists the temporary ones,
// which harnessResetDrives deletes. The first mapping turns harness mode on; later mappings find
// it on and add to the drives already there. The drive mapped last becomes the current one until
// harnessSelectStart picks another with its directory. harnessHostPath leads back from a DOS path
// to the host file, whose date harnessSetFileTime can then set.
std::vector<std::string>& tempDrives() {
  static std::vector<std::string> dirs;
  return dirs;
}

void removeTempDrives() {
  for (const std::string& d : tempDrives()) hostfs::removeTree(d);
  tempDrives().clear();
}

// Only the first call resets, so mapping C and then D does not run resetAll() in between. The
// flags are set after the reset so that it cannot undo them.
void enterHarnessMode() {
  State& s = state();
  if (!s.harness) {
    resetAll();
    s.initialised = true;
    s.harness = true;
  }
}

}  // namespace

void harnessResetDrives() {
  resetAll();
  removeTempDrives();
  state().initialised = true;
  state().harness = true;
}

void harnessMapDrive(char letter, const std::string& hostDir) {
  if (letter >= 'a' && letter <= 'z') letter = char(letter - 'a' + 'A');
  if (letter < 'A' || letter > 'Z') throw std::runtime_error("harnessMapDrive: bad letter");
  enterHarnessMode();
  std::string root;
  if (!hostfs::realPath(hostDir, &root)) root = hostDir;
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  Drive& d = state().drives[letter - 'A'];
  // A fresh Drive drops what an earlier mapping of the same letter left in the other fields.
  d = Drive();
  d.mapped = true;
  d.root = root;
  state().current = letter - 'A';
}

void harnessSelectStart(char letter, const std::string& dosDir) {
  if (letter >= 'a' && letter <= 'z') letter = char(letter - 'a' + 'A');
  ensureDrives();
  if (letter < 'A' || letter > 'Z' || !state().drives[letter - 'A'].mapped)
    throw std::runtime_error(std::string("harnessSelectStart: drive not mapped: ") + letter);
  state().current = letter - 'A';
  // An empty dosDir means the root: 'c' with "" gives "C:\". The drive is already current if the
  // change of directory throws.
  std::string path = std::string(1, letter) + ":" + (dosDir.empty() ? "\\" : dosDir);
  if (dosChangeDir(path.c_str()) != dosOk)
    throw std::runtime_error("harnessSelectStart: no such directory: " + path);
}

std::string harnessMapTempDrive(char letter) {
  static bool hooked = false;
  if (!hooked) {
    std::atexit(removeTempDrives);
    hooked = true;
  }
  const char* base = std::getenv("TMPDIR");
  std::string templ = std::string(base && *base ? base : "/tmp") + "/qm-drive-XXXXXX";
  // mkdtemp writes the chosen name over the X's, so it needs a writable buffer ending in a null
  // byte.
  std::vector<char> name(templ.begin(), templ.end());
  name.push_back('\0');
  if (!mkdtemp(name.data())) throw std::runtime_error("harnessMapTempDrive: mkdtemp failed");
  std::string dir;
  if (!hostfs::realPath(name.data(), &dir)) dir = name.data();
  tempDrives().push_back(dir);
  harnessMapDrive(letter, dir);
  return dir;
}

std::string harnessHostPath(const char* dosPath) {
  Resolved r;
  std::string typed;
  if (resolvePath(dosPath, &r, &typed) != dosOk) return "";
  if (r.isRoot) return state().drives[r.drive].root;
  // The last part need not exist: if it was not found, the name as typed is joined to the host
  // parent.
  return joinHost(r.hostParent(), {r.lastFound ? r.last : typed});
}

void harnessSetFileTime(const std::string& hostPath, int year, int month, int day, int hour,
                        int minute, int second) {
  struct tm lt = {};
  lt.tm_year = year - 1900;
  lt.tm_mon = month - 1;
  lt.tm_mday = day;
  lt.tm_hour = hour;
  lt.tm_min = minute;
  lt.tm_sec = second;
  // With -1, mktime itself works out whether daylight saving applies to this local time.
  lt.tm_isdst = -1;
  struct timespec ts[2];
  ts[0].tv_sec = ts[1].tv_sec = mktime(&lt);
  ts[0].tv_nsec = ts[1].tv_nsec = 0;
  if (hostfs::utimens(hostPath, ts) != 0)
    throw std::runtime_error("harnessSetFileTime: cannot set " + hostPath);
}

void harnessFailWritesAfter(long bytes, bool diskFull) {
  writeBudget = bytes < 0 ? -1 : bytes;
  writeFaultFull = diskFull;
}
