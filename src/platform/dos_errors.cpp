// DOS error codes from errno, DOS date and time packing, file attributes from the host's file
// types and permissions, and the environment as a DOS environment block.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/dos_files.h"
#include "platform/dos_internal.h"
#include "platform/host_paths.h"

extern char** environ;

namespace dosfs {

namespace {

// The code is kept with its reason so that notedReason can refuse a reason that belongs to a
// different code.
struct Failure {
  uint16_t code = dosOk;
  std::string reason;
};

Failure& lastFailure() {
  static Failure f;
  return f;
}

// ENOENT has no fixed code: the caller passes the one that fits, file not found for a source or
// path not found for the target of a rename. EEXIST counts as access denied, not as
// dosErrFileExists.
uint16_t codeOf(int e, uint16_t notFound) {
  switch (e) {
    case 0: return dosOk;
    case ENOENT: return notFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return dosErrPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case EEXIST:
    case ENOTEMPTY:
    case EISDIR:
    case EBUSY:
    case ETXTBSY:
    case EINVAL: return dosErrAccessDenied;
    case EMFILE:
    case ENFILE: return dosErrTooManyOpen;
    case EBADF: return dosErrInvalidHandle;
    case EXDEV: return dosErrNotSameDevice;
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
      return dosErrWriteFault;
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM: return dosErrNotReady;
    default: return dosErrGeneralFailure;
  }
}

}  // namespace

// Returns the code it was given, so a caller can note the reason and return in one statement.
// dosOk leaves the noted failure as it was.
uint16_t failWith(uint16_t code, const std::string& reason) {
  if (code != dosOk) {
    lastFailure().code = code;
    lastFailure().reason = reason;
  }
  return code;
}

// The pointer leads into the noted failure itself and holds only until the next failure is noted
// or forgetFailure runs.
const char* notedReason(uint16_t code) {
  const Failure& f = lastFailure();
  return code != dosOk && f.code == code && !f.reason.empty() ? f.reason.c_str() : nullptr;
}

void forgetFailure() { lastFailure() = Failure(); }

uint16_t errnoToDos(int e, uint16_t notFound) {
  const uint16_t code = codeOf(e, notFound);
  return code == dosOk ? code : failWith(code, std::strerror(e));
}

uint16_t notRegular(const struct stat& st) {
  return failWith(dosErrAccessDenied, S_ISDIR(st.st_mode) ? "Is a directory" : "Not a regular file");
}

// tm_year counts from 1900, so 80 is 1980 and 207 is 2107. Times outside that range are clamped to
// its ends, because dosPackDate would wrap them: 2108 would pack as 1980.
void packHostTime(time_t t, uint16_t* time, uint16_t* date) {
  struct tm lt;
  if (!localtime_r(&t, &lt) || lt.tm_year < 80) {
    *date = dosPackDate(1980, 1, 1);
    *time = 0;
    return;
  }
  if (lt.tm_year > 207) {  // the packed year ends at 2107
    *date = dosPackDate(2107, 12, 31);
    *time = dosPackTime(23, 59, 58);
    return;
  }
  *date = dosPackDate(unsigned(lt.tm_year + 1900), unsigned(lt.tm_mon + 1), unsigned(lt.tm_mday));
  *time = dosPackTime(unsigned(lt.tm_hour), unsigned(lt.tm_min), unsigned(lt.tm_sec));
}

namespace {

// The group list is read once and kept for the whole run. The effective group is compared
// separately, since getgroups need not include it.
bool inGroup(gid_t g) {
  static std::vector<gid_t> groups;
  static bool loaded = false;
  if (!loaded) {
    int n = getgroups(0, nullptr);
    if (n > 0) {
      groups.resize(size_t(n));
      n = getgroups(n, groups.data());
      // The second call may return fewer groups than the first announced, or -1; the list is cut
      // to what really arrived.
      groups.resize(n > 0 ? size_t(n) : 0);
    }
    loaded = true;
  }
  if (g == getegid()) return true;
  for (gid_t x : groups)
    if (x == g) return true;
  return false;
}

// Whether the user may write the file, from its permission bits. The superuser, who may write
// anything, still sees a file without any write bit as read-only, as the file's owner meant it.
bool userMayWrite(const struct stat& st) {
  static const uid_t u = geteuid();  // the program never changes its user
  if (u == 0) return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
  // The first class that fits decides alone, as in the host's own permission check: with mode 0464
  // the owner sees a read-only file although the group may write it.
  if (st.st_uid == u) return (st.st_mode & S_IWUSR) != 0;
  if (inGroup(st.st_gid)) return (st.st_mode & S_IWGRP) != 0;
  return (st.st_mode & S_IWOTH) != 0;
}

}  // namespace

uint8_t attributesFromStat(const std::string& name, bool statOk, const struct stat& st,
                           bool readOnlyFs) {
  uint8_t a = 0;
  if (!statOk) a = dosAttrSystem;  // a dangling link
  else if (S_ISDIR(st.st_mode)) a = dosAttrDirectory;
  else if (S_ISREG(st.st_mode)) a = (readOnlyFs || !userMayWrite(st)) ? dosAttrReadOnly : 0;
  else a = dosAttrSystem;          // devices, pipes, sockets
  // Hidden is added to whatever the type gave, so a directory named .config gets 0x10 | 0x02 =
  // 0x12. "." and ".." are not hidden names.
  if (!name.empty() && name[0] == '.' && name != "." && name != "..") a |= dosAttrHidden;
  return a;
}

// Tries the link's target first, then the link itself, so a dangling link still counts as an entry
// and `st` then describes the link. `hostDir` is used only when `dirFd` is negative. On false
// `attr` is not set, and errno comes from the second lookup.
bool hostAttributes(int dirFd, const char* hostDir, const std::string& name, bool readOnlyFs,
                    uint8_t* attr, struct stat* st) {
  bool ok;
  if (dirFd >= 0) {
    ok = fstatat(dirFd, name.c_str(), st, 0) == 0;
    if (!ok && fstatat(dirFd, name.c_str(), st, AT_SYMLINK_NOFOLLOW) != 0) return false;
  } else {
    std::string p = joinHost(hostDir, {name});
    ok = hostfs::stat(p, st) == 0;
    if (!ok && hostfs::lstat(p, st) != 0) return false;
  }
  *attr = attributesFromStat(name, ok, *st, readOnlyFs);
  return true;
}

}  // namespace dosfs

// The fields are masked, not checked, so the caller must keep them in range. 15 March 2024 gives
// 44 << 9 | 3 << 5 | 15 = 0x586F.
uint16_t dosPackDate(unsigned year, unsigned month, unsigned day) {
  return uint16_t((((year - 1980) & 0x7F) << 9) | ((month & 0x0F) << 5) | (day & 0x1F));
}

// Five bits are left for the seconds, so they are stored halved and an odd second is lost:
// 13:45:31 packs as 0x6DAF and reads back as 13:45:30.
uint16_t dosPackTime(unsigned hour, unsigned minute, unsigned second) {
  return uint16_t(((hour & 0x1F) << 11) | ((minute & 0x3F) << 5) | ((second / 2) & 0x1F));
}

// Built anew on each call in one static buffer, so a block returned earlier must not be used after
// the next call.
const uint8_t* dosEnvironmentBlock(size_t* length) {
  static std::vector<uint8_t> block;
  block.clear();
  for (char** e = environ; e && *e; ++e) {
    size_t n = std::strlen(*e);
    if (n == 0) continue;  // an empty string would end the block early
    block.insert(block.end(), *e, *e + n);
    block.push_back(0);
  }
  // This zero is the closing empty string: A=1 and B=2 make 4 + 4 + 1 = 9 bytes, and an empty
  // environment is this single byte.
  block.push_back(0);
  if (length) *length = block.size();
  return block.data();
}

// The host's own words come first, if the last noted failure had this very code; otherwise the
// fixed text for the code is given, so the result is never null.
const char* dosReasonFor(uint16_t code) {
  if (const char* noted = dosfs::notedReason(code)) return noted;
  switch (code) {
    case dosOk: return "";
    case dosErrFileNotFound: return "File not found";
    case dosErrPathNotFound: return "Path not found";
    case dosErrTooManyOpen: return "Too many open files";
    case dosErrAccessDenied: return "Access denied";
    case dosErrInvalidDrive: return "Invalid drive";
    case dosErrCurrentDirectory: return "It is a current directory";
    case dosErrNotSameDevice: return "Not the same drive";
    case dosErrWriteProtect: return "Write protected";
    case dosErrNotReady: return "Drive not ready";
    case dosErrWriteFault: return "Write fault";
    case dosErrReadFault: return "Read fault";
    case dosErrFileExists: return "File exists";
    default: return "General failure";
  }
}

void criticalErrorHandler() {}
