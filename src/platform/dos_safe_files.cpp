// Whole-file reads and the replace-by-rename write of small files (the settings file).
//
// A host path (it starts with '/') is used as the host names it, '\' taken as '/'; any other path
// is a DOS path and is resolved through the drives. The write goes to a hidden temporary file in
// the target's directory (".NAME.XXXXXX"), is flushed with fsync and only then renamed over the
// target, so the old file is complete until the rename and the rename itself is atomic.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/dos_files.h"
#include "platform/dos_internal.h"
#include "platform/host_paths.h"
#include "platform/safe_files.h"
#include "platform/temp_files.h"

using namespace dosfs;

namespace {

std::string hostForm(const char* path) {
  std::string p(path);
  for (char& c : p)
    if (c == '\\') c = '/';
  return p;
}

// The directory part of a host path ("/" for a file at the root).
std::string directoryOf(const std::string& hostPath) {
  size_t slash = hostPath.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return hostPath.substr(0, slash);
}

std::string nameOf(const std::string& hostPath) {
  size_t slash = hostPath.rfind('/');
  return slash == std::string::npos ? hostPath : hostPath.substr(slash + 1);
}

// The host file a path names for writing; `*cacheDir` is the directory whose 8.3 names change.
uint16_t writeTarget(const char* path, std::string* target, std::string* cacheDir) {
  if (dosIsHostPath(path)) {
    *target = hostForm(path);
    if (target->back() == '/') return dosErrAccessDenied;
  } else {
    Resolved r;
    std::string typed;
    uint16_t rc = resolvePath(path, &r, &typed);
    if (rc) return rc;
    if (r.isRoot || r.lastIsDots || r.trailingSeparator) return dosErrAccessDenied;
    if (r.lastFound) {
      *target = r.hostPath();
    } else {
      if (!validNewName(typed)) return failWith(dosErrPathNotFound, "Not a valid name");
      *target = joinHost(r.hostParent(), {typed});
    }
  }
  *cacheDir = directoryOf(*target);
  // A link to the settings kept elsewhere stays a link: the file it names is replaced, or made
  // when the link names a file that does not exist yet (each link of a chain followed in turn).
  struct stat st;
  for (int hops = 0; hops < 40 && hostfs::lstat(*target, &st) == 0 && S_ISLNK(st.st_mode); ++hops) {
    std::string resolved;
    if (hostfs::realPath(*target, &resolved)) {
      *target = resolved;
      break;
    }
    std::string link;
    if (!hostfs::readLink(*target, &link) || link.empty()) break;
    *target = link[0] == '/' ? link : directoryOf(*target) + "/" + link;
  }
  return dosOk;
}

// Writes all bytes, as the DOS write does under an injected fault: the harness's write budget
// lets only so many bytes through.
bool writeAll(int fd, const uint8_t* p, size_t count) {
  size_t allowed = count;
  if (writeBudget >= 0 && long(allowed) > writeBudget) allowed = size_t(writeBudget);
  size_t done = 0;
  errno = 0;
  while (done < allowed) {
    ssize_t n = write(fd, p + done, allowed - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    done += size_t(n);
  }
  if (writeBudget >= 0) writeBudget -= long(done);
  if (done < count && errno == 0) errno = ENOSPC;  // a short write: the disk is full
  return done == count;
}

// Why the last replace failed: the host file and the host's own words.
std::string failedPath;
std::string failedReason;

// Records a failure of the replace of `path` (a host path once known) and returns `code`. `e` is
// the host's error; 0 takes the error that the DOS code stands for.
uint16_t failed(const std::string& path, int e, uint16_t code, const char* reason = nullptr) {
  if (e == 0) e = code == dosErrPathNotFound || code == dosErrFileNotFound ? ENOENT
                  : code == dosErrAccessDenied                            ? EACCES
                                                                          : EIO;
  failedPath = path;
  failedReason = reason ? reason : std::strerror(e);
  return code;
}

}  // namespace

const char* dosReplaceFailedPath() { return failedPath.c_str(); }
const char* dosReplaceFailedReason() { return failedReason.c_str(); }

bool dosIsHostPath(const char* path) { return path && path[0] == '/'; }

uint16_t dosReadFileStart(const char* path, void* buffer, uint16_t count, uint16_t* got) {
  *got = 0;
  std::string host;
  if (dosIsHostPath(path)) {
    host = hostForm(path);
  } else {
    Resolved r;
    uint16_t rc = resolveExisting(path, &r);
    if (rc) return rc;
    if (r.isRoot || r.trailingSeparator) return dosErrAccessDenied;
    host = r.hostPath();
  }
  // Not blocking on a pipe or device that took the file's place.
  int fd = hostfs::open(host, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errnoToDos(errno, dosErrFileNotFound);
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return dosErrAccessDenied;
  }
  uint8_t* p = static_cast<uint8_t*>(buffer);
  size_t done = 0;
  uint16_t rc = dosOk;
  while (done < count) {
    ssize_t n = read(fd, p + done, count - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (!done) rc = errno == EIO ? uint16_t(dosErrReadFault) : errnoToDos(errno);
      break;
    }
    if (n == 0) break;
    done += size_t(n);
  }
  close(fd);
  *got = uint16_t(done);
  return rc;
}

uint16_t dosReplaceFile(const char* path, const void* data, uint16_t count) {
  failedPath.clear();
  failedReason.clear();
  if (!path || !path[0]) return failed("", ENOENT, dosErrPathNotFound);
  std::string target, cacheDir;
  forgetFailure();
  uint16_t rc = writeTarget(path, &target, &cacheDir);
  // The lookup's own reason where it gave one ("DIR: No such directory").
  if (rc) return failed(dosIsHostPath(path) ? hostForm(path) : std::string(path), 0, rc, notedReason(rc));
  std::string dir = directoryOf(target);

  struct stat st;
  mode_t mode;
  if (hostfs::stat(target, &st) == 0) {
    if (!S_ISREG(st.st_mode)) return failed(target, S_ISDIR(st.st_mode) ? EISDIR : 0, dosErrAccessDenied,
                                            S_ISDIR(st.st_mode) ? nullptr : "Not a regular file");
    if (hostfs::access(target, W_OK) != 0) return failed(target, errno, errnoToDos(errno));
    mode = st.st_mode & 07777;
  } else {
    if (errno != ENOENT) return failed(target, errno, errnoToDos(errno, dosErrPathNotFound));
    struct stat ds;
    if (hostfs::stat(dir, &ds) != 0) {
      // The directory that is missing, not the file it would hold.
      const int e = errno;
      const std::string why = dir + ": No such directory";
      return failed(target, e, dosErrPathNotFound, e == ENOENT ? why.c_str() : nullptr);
    }
    if (!S_ISDIR(ds.st_mode)) return failed(target, ENOTDIR, dosErrPathNotFound);
    mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }

  // The hidden file is made, and later renamed, at the directory's handle: the directory's path
  // may be longer than the host takes in one call.
  const int dfd = hostfs::open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0) return failed(target, errno, errnoToDos(errno, dosErrPathNotFound));
  const std::string base = nameOf(target);
  std::string temp = dir + (dir == "/" ? "." : "/.") + base + ".XXXXXX";
  const size_t tempAt = temp.size() - base.size() - 8;
  int note = -1;
  int fd = tempFileMake(temp.data(), dfd, tempAt, &note);
  if (fd < 0) {
    const int e = errno;
    close(dfd);
    return failed(target, e, errnoToDos(e, dosErrPathNotFound));
  }
  const std::string tempBase = temp.substr(tempAt);
  if (fchmod(fd, mode) != 0) {
    // A file system without modes still takes the bytes.
  }
  bool ok = writeAll(fd, static_cast<const uint8_t*>(data), count);
  ok = ok && fsync(fd) == 0;
  int e = ok ? 0 : errno;
  if (close(fd) != 0 && ok) {
    ok = false;
    e = errno;
  }
  if (!ok) {
    unlinkat(dfd, tempBase.c_str(), 0);
    tempFileForget(note);
    close(dfd);
    return failed(target, e, dosErrWriteFault);
  }
  if (renameat(dfd, tempBase.c_str(), dfd, base.c_str()) != 0) {
    e = errno;
    unlinkat(dfd, tempBase.c_str(), 0);
    tempFileForget(note);
    close(dfd);
    return failed(target, e, errnoToDos(e, dosErrPathNotFound));
  }
  tempFileForget(note);
  // The new name is on the disk too, not only the bytes.
  fsync(dfd);
  close(dfd);
  invalidateDir(cacheDir);
  invalidateDir(dir);
  return dosOk;
}
