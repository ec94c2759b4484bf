// File handles: open, create, read, write, seek, close and the file's date and time.
//
// Handles 0-4 are the DOS standard handles; file handles start at 5. Only regular files are
// opened (a pipe or a device named by accident would block or do harm), except by dosOpenStream,
// which reads a pipe or device named on purpose. Offsets are 64-bit.
// A full disk makes a write return a short count with code 0, as DOS does.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/dos_files.h"
#include "platform/dos_internal.h"
#include "platform/host_paths.h"
#include "platform/temp_files.h"

namespace dosfs {

long writeBudget = -1;
bool writeFaultFull = true;

namespace {

struct Handle {
  int fd = -1;
  uint8_t mode = 0;
  // A handle of dosCreateBeside: the new content's hidden file, and the file it is to replace.
  std::string besideTemp;
  std::string besideTarget;
  std::string besideDir;  // the directory whose 8.3 names change
  bool targetExisted = false;
  FileIdentity targetId;
  // The directory that holds the target (and the new content), opened once: the target and the
  // new content are named at it, so no link swapped into the path later is followed.
  int dirFd = -1;
  std::string targetBase;
  std::string tempBase;
  int tempNote = -1;  // the hidden file's note for the signal handlers (temp_files.h)
};

Handle handles[kFileHandles];

Handle* handleOf(uint16_t h) {
  if (h < kFirstFileHandle || h >= kFirstFileHandle + kFileHandles) return nullptr;
  Handle& e = handles[h - kFirstFileHandle];
  return e.fd >= 0 ? &e : nullptr;
}

uint16_t allocate(int fd, uint8_t mode, uint16_t* handle) {
  for (int k = 0; k < kFileHandles; ++k) {
    if (handles[k].fd < 0) {
      handles[k].fd = fd;
      handles[k].mode = mode;
      *handle = uint16_t(kFirstFileHandle + k);
      return dosOk;
    }
  }
  close(fd);
  return dosErrTooManyOpen;
}

// Opens a regular file without blocking on a pipe or device that took its place.
int openRegular(const std::string& host, int flags, uint16_t* err) {
  int fd = hostfs::open(host, flags | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) {
    *err = errnoToDos(errno, dosErrFileNotFound);
    return -1;
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    *err = dosErrAccessDenied;
    return -1;
  }
  int fl = fcntl(fd, F_GETFL);
  if (fl >= 0) fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
  return fd;
}

// Closes a handle; the new content of a handle that was never committed is dropped.
int release(Handle& h) {
  int rc = close(h.fd);
  if (!h.besideTemp.empty()) {
    if (h.dirFd >= 0) unlinkat(h.dirFd, h.tempBase.c_str(), 0);
    else hostfs::unlink(h.besideTemp);
  }
  tempFileForget(h.tempNote);
  if (h.dirFd >= 0) close(h.dirFd);
  h = Handle();
  return rc;
}

}  // namespace

void closeAllHandles() {
  for (Handle& h : handles)
    if (h.fd >= 0) release(h);
}

}  // namespace dosfs

using namespace dosfs;

uint16_t dosOpen(const char* path, uint8_t mode, uint16_t* handle) {
  *handle = 0;
  mode &= 0x07;  // the sharing and inheritance bits have no host meaning
  if (mode > 2) return dosErrInvalidFunction;  // not an access code DOS knows
  Resolved r;
  uint16_t rc = resolveExisting(path, &r);
  if (rc) return rc;
  if (r.isRoot || r.trailingSeparator) return failWith(dosErrAccessDenied, "Is a directory");
  std::string host = r.hostPath();
  struct stat st;
  if (hostfs::stat(host, &st) != 0) return errnoToDos(errno, dosErrFileNotFound);
  if (!S_ISREG(st.st_mode)) return notRegular(st);
  int flags = mode == 0 ? O_RDONLY : mode == 1 ? O_WRONLY : O_RDWR;
  uint16_t err = 0;
  int fd = openRegular(host, flags, &err);
  if (fd < 0) return err;
  return allocate(fd, mode, handle);
}

uint16_t dosOpenStream(const char* path, uint16_t* handle) {
  *handle = 0;
  Resolved r;
  uint16_t rc = resolveExisting(path, &r);
  if (rc) return rc;
  if (r.isRoot || r.trailingSeparator) return dosErrAccessDenied;
  std::string host = r.hostPath();
  struct stat st;
  if (hostfs::stat(host, &st) != 0) return errnoToDos(errno, dosErrFileNotFound);
  if (S_ISREG(st.st_mode)) return dosOpen(path, 0, handle);
  if (!S_ISFIFO(st.st_mode) && !S_ISCHR(st.st_mode)) return dosErrAccessDenied;
  // A pipe waits here for its writer, as any reader of a named pipe does.
  int fd;
  do fd = hostfs::open(host, O_RDONLY | O_NOCTTY | O_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) return errnoToDos(errno, dosErrFileNotFound);
  // A terminal is the keyboard's: its keys are not read as text.
  if (fstat(fd, &st) != 0 || !(S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode)) || isatty(fd)) {
    close(fd);
    return dosErrAccessDenied;
  }
  return allocate(fd, 0, handle);
}

bool dosHostPathIsFile(const char* hostPath) {
  struct stat st;
  return hostfs::stat(hostPath, &st) == 0 && !S_ISDIR(st.st_mode);
}

uint16_t dosOpenHostStream(const char* hostPath, uint16_t* handle, FileStamp* stamp, const char** reason) {
  *handle = 0;
  *stamp = FileStamp{};
  *reason = "";
  const bool standardInput = std::strcmp(hostPath, "-") == 0;
  int fd;
  if (standardInput) {
    fd = fcntl(0, F_DUPFD_CLOEXEC, 0);
  } else {
    // A pipe waits here for its writer, as any reader of a named pipe does.
    do fd = hostfs::open(hostPath, O_RDONLY | O_NOCTTY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
  }
  if (fd < 0) {
    const uint16_t rc = errnoToDos(errno, dosErrFileNotFound);
    *reason = strerror(errno);
    return rc;
  }
  struct stat st;
  if (fstat(fd, &st) != 0) {
    *reason = strerror(errno);
    close(fd);
    return dosErrAccessDenied;
  }
  const char* refused = nullptr;
  if (S_ISDIR(st.st_mode)) refused = strerror(EISDIR);
  else if (isatty(fd)) refused = "a terminal is not read as a file";
  else if (!S_ISREG(st.st_mode) && !S_ISFIFO(st.st_mode) && !S_ISCHR(st.st_mode))
    refused = "not a file, a pipe or a character device";
  if (refused) {
    *reason = refused;
    close(fd);
    return dosErrAccessDenied;
  }
  if (S_ISREG(st.st_mode)) {
    uint16_t time = 0, date = 0;
    packHostTime(st.st_mtime, &time, &date);
    *stamp = decodeFileStamp(date, time);
  }
  return allocate(fd, 0, handle);
}

uint16_t dosCreate(const char* path, uint8_t attribute, uint16_t* handle) {
  *handle = 0;
  if (attribute & (dosAttrVolume | dosAttrDirectory)) return dosErrAccessDenied;
  Resolved r;
  std::string typed;
  uint16_t rc = resolvePath(path, &r, &typed);
  if (rc) return rc;
  if (r.isRoot || r.lastIsDots || r.trailingSeparator) return dosErrAccessDenied;
  std::string parent = r.hostParent();
  uint16_t err = 0;
  int fd;
  if (r.lastFound) {
    std::string host = r.hostPath();
    struct stat st;
    if (hostfs::stat(host, &st) == 0 && !S_ISREG(st.st_mode)) return dosErrAccessDenied;
    uint8_t attr = 0;
    if (hostAttributes(-1, parent.c_str(), r.last, false, &attr, &st) && (attr & dosAttrReadOnly))
      return dosErrAccessDenied;  // DOS never truncates a read-only file
    if (uint16_t changed = checkListed(parent, r.last)) return changed;
    fd = openRegular(host, O_RDWR | O_TRUNC, &err);
  } else {
    if (!validNewName(typed)) return failWith(dosErrPathNotFound, "Not a valid name");
    std::string host = joinHost(parent, {typed});
    fd = openRegular(host, O_RDWR | O_CREAT | O_EXCL, &err);
    if (fd >= 0 && (attribute & dosAttrReadOnly)) {
      struct stat st;
      if (fstat(fd, &st) == 0) fchmod(fd, st.st_mode & ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH));
    }
    if (fd < 0 && err == dosErrFileNotFound) err = dosErrPathNotFound;
  }
  invalidateDir(parent);
  if (fd < 0) return err;
  return allocate(fd, 2, handle);
}

uint16_t dosReadAhead(uint16_t handle, void* buffer, uint16_t count) {
  Handle* h = handleOf(handle);
  if (!h || h->mode == 1) return 0;
  const off_t at = lseek(h->fd, 0, SEEK_CUR);
  if (at < 0) return 0;
  ssize_t n;
  do n = pread(h->fd, buffer, count, at);
  while (n < 0 && errno == EINTR);
  return n > 0 ? uint16_t(n) : 0;
}

uint16_t dosRead(uint16_t handle, void* buffer, uint16_t count, uint16_t* got) {
  *got = 0;
  Handle* h = handleOf(handle);
  if (!h) return dosErrInvalidHandle;
  if (h->mode == 1) return dosErrAccessDenied;
  uint8_t* p = static_cast<uint8_t*>(buffer);
  size_t done = 0;
  while (done < count) {
    ssize_t n = read(h->fd, p + done, count - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (done) break;
      return errno == EIO ? uint16_t(dosErrReadFault) : errnoToDos(errno);
    }
    if (n == 0) break;
    done += size_t(n);
  }
  *got = uint16_t(done);
  return dosOk;
}

uint16_t dosWrite(uint16_t handle, const void* buffer, uint16_t count, uint16_t* written) {
  *written = 0;
  Handle* h = handleOf(handle);
  if (!h) return dosErrInvalidHandle;
  if (h->mode == 0) return dosErrAccessDenied;
  if (count == 0) {  // DOS: a write of nothing sets the file's length to the position
    off_t pos = lseek(h->fd, 0, SEEK_CUR);
    if (pos < 0 || ftruncate(h->fd, pos) != 0) return errnoToDos(errno);
    return dosOk;
  }
  size_t allowed = count;
  bool fault = false;
  if (writeBudget >= 0 && long(allowed) > writeBudget) {
    allowed = size_t(writeBudget);
    fault = true;
  }
  const uint8_t* p = static_cast<const uint8_t*>(buffer);
  size_t done = 0;
  while (done < allowed) {
    ssize_t n = write(h->fd, p + done, allowed - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == ENOSPC
#ifdef EDQUOT
          || errno == EDQUOT
#endif
      )
        break;  // the disk is full: the short count tells it
      if (done) break;
      return errno == EIO ? uint16_t(dosErrWriteFault) : errnoToDos(errno);
    }
    done += size_t(n);
  }
  if (writeBudget >= 0) writeBudget -= long(done);
  *written = uint16_t(done);
  if (fault && !writeFaultFull && done == 0) return dosErrWriteFault;
  return dosOk;
}

uint16_t dosCopyBytes(uint16_t from, uint16_t to, uint64_t count, uint64_t* copied, bool* sourceEnded) {
  *copied = 0;
  *sourceEnded = false;
  Handle* in = handleOf(from);
  Handle* out = handleOf(to);
  if (!in || !out) return dosErrInvalidHandle;
  if (in->mode == 1 || out->mode == 0) return dosErrAccessDenied;
  // The kernel copies without the bytes passing through the program, unless injected write
  // faults are being counted or the host cannot (another file system, an old kernel).
  bool kernelCopy = writeBudget < 0;
  while (*copied < count) {
    const uint64_t want = count - *copied;
    if (kernelCopy) {
      const size_t chunk = want > (size_t{1} << 30) ? (size_t{1} << 30) : size_t(want);
      const ssize_t n = copy_file_range(in->fd, nullptr, out->fd, nullptr, chunk, 0);
      if (n > 0) {
        *copied += uint64_t(n);
        continue;
      }
      if (n == 0) {
        // Some files (those of /proc and /sys) report nothing to the kernel copy: a first step
        // that copies nothing is asked again through plain reads.
        if (*copied == 0) {
          kernelCopy = false;
          continue;
        }
        *sourceEnded = true;
        return dosOk;
      }
      if (errno == EINTR) continue;
      if (errno == ENOSPC
#ifdef EDQUOT
          || errno == EDQUOT
#endif
      )
        return dosOk;  // the disk is full: the short count tells it
      if (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP || errno == EBADF) {
        kernelCopy = false;
        continue;
      }
      return errno == EIO ? uint16_t(dosErrWriteFault) : errnoToDos(errno);
    }
    static uint8_t buffer[1 << 16];
    const uint16_t block = want > sizeof buffer - 1 ? uint16_t(sizeof buffer - 1) : uint16_t(want);
    uint16_t got = 0;
    uint16_t rc = dosRead(from, buffer, block, &got);
    if (rc) return rc;
    if (got == 0) {
      *sourceEnded = true;
      return dosOk;
    }
    uint16_t written = 0;
    rc = dosWrite(to, buffer, got, &written);
    *copied += written;
    if (rc) return rc;
    if (written < got) return dosOk;
  }
  return dosOk;
}

uint16_t dosClose(uint16_t handle) {
  if (handle < kFirstFileHandle) return dosOk;  // the standard handles stay open
  Handle* h = handleOf(handle);
  if (!h) return dosErrInvalidHandle;
  int rc = release(*h);
  return rc == 0 || errno == EINTR ? uint16_t(dosOk) : errnoToDos(errno);
}

namespace {

// The entry `base` at the directory handle, links not followed.
bool entryAt(int dirFd, const std::string& base, struct stat* st) {
  return fstatat(dirFd, base.c_str(), st, AT_SYMLINK_NOFOLLOW) == 0;
}

// Renames the new content over the target at the directory handle; a new name is never made
// over an entry that appeared meanwhile.
int renameAt(int dirFd, const std::string& from, const std::string& to, bool replace) {
  if (replace) return renameat(dirFd, from.c_str(), dirFd, to.c_str());
#ifdef RENAME_NOREPLACE
  if (renameat2(dirFd, from.c_str(), dirFd, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return -1;
#endif
  struct stat st;
  if (entryAt(dirFd, to, &st)) {
    errno = EEXIST;
    return -1;
  }
  return renameat(dirFd, from.c_str(), dirFd, to.c_str());
}

}  // namespace

uint16_t dosIdentifyFile(const char* path, FileIdentity* id, char* shown, size_t shownSize) {
  if (shown && shownSize) shown[0] = 0;
  std::string text;
  const uint16_t rc = dosIdentifyFile(path, id, shown && shownSize ? &text : nullptr);
  if (rc) return rc;
  if (shown && shownSize) {
    const size_t n = text.size() < shownSize - 1 ? text.size() : shownSize - 1;
    text.copy(shown, n);
    shown[n] = 0;
  }
  return dosOk;
}

uint16_t dosIdentifyFile(const char* path, FileIdentity* id, std::string* shown) {
  *id = FileIdentity();
  if (shown) shown->clear();
  Resolved r;
  uint16_t rc = resolveExisting(path, &r);
  if (rc) return rc;
  if (r.isRoot || r.lastIsDots) return dosErrAccessDenied;
  const std::string host = r.hostPath();
  struct stat st;
  if (hostfs::stat(host, &st) != 0) return errnoToDos(errno, dosErrFileNotFound);
  if (!S_ISREG(st.st_mode)) return dosErrAccessDenied;
  *id = identityOf(st);
  if (shown) {
    std::string file;
    if (!hostfs::realPath(host, &file)) file = host;
    if (dosFromHostPath(file.c_str(), shown) != dosOk) *shown = file;
  }
  return dosOk;
}

uint16_t dosCreateBeside(const char* path, uint16_t* handle, const FileIdentity* asked) {
  *handle = 0;
  Resolved r;
  std::string typed;
  uint16_t rc = resolvePath(path, &r, &typed);
  if (rc) return rc;
  if (r.isRoot || r.lastIsDots || r.trailingSeparator) return dosErrAccessDenied;
  const std::string parent = r.hostParent();
  Handle made;
  made.besideDir = parent;
  mode_t mode;
  if (asked && !r.lastFound) {
    // The file asked about went away meanwhile.
    noteListingOutOfDate();
    return dosErrFileNotFound;
  }
  if (r.lastFound) {
    std::string target = r.hostPath();
    struct stat st;
    if (hostfs::stat(target, &st) != 0) return errnoToDos(errno, dosErrFileNotFound);
    if (!S_ISREG(st.st_mode)) return notRegular(st);
    uint8_t attr = 0;
    struct stat ignored;
    if (hostAttributes(-1, parent.c_str(), r.last, false, &attr, &ignored) && (attr & dosAttrReadOnly))
      return failWith(dosErrAccessDenied, "Read-only file");  // DOS never overwrites a read-only file
    if (uint16_t changed = checkListed(parent, r.last)) return changed;
    // A link is followed: the file it names gets the new content, the link stays.
    std::string real;
    if (hostfs::realPath(target, &real)) target = real;
    made.besideTarget = target;
    made.targetExisted = true;
    mode = st.st_mode & 07777;
  } else {
    if (!validNewName(typed)) return failWith(dosErrPathNotFound, "Not a valid name");
    made.besideTarget = joinHost(parent, {typed});
    mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  const size_t slash = made.besideTarget.rfind('/');
  const std::string dir = slash == 0 ? std::string("/") : made.besideTarget.substr(0, slash);
  made.targetBase = made.besideTarget.substr(slash + 1);
  made.dirFd = hostfs::open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (made.dirFd < 0) return errnoToDos(errno, dosErrPathNotFound);
  if (made.targetExisted) {
    // What the directory holds under the name now is the file found above, and the file asked
    // about: a regular file, not a link put there since.
    struct stat st;
    if (!entryAt(made.dirFd, made.targetBase, &st) || !S_ISREG(st.st_mode) ||
        (asked && !sameIdentity(identityOf(st), *asked))) {
      close(made.dirFd);
      noteListingOutOfDate();
      return failWith(dosErrFileNotFound, "Replaced since the question was asked");
    }
    made.targetId = identityOf(st);
  }
  // The hidden name fits the host's name limit also beside a name of 255 bytes.
  constexpr size_t kNameMax = 255;
  constexpr size_t kHiddenExtra = 8;  // "." and ".XXXXXX"
  std::string temp = made.besideTarget.substr(0, slash + 1) + "." +
                     made.targetBase.substr(0, kNameMax - kHiddenExtra) + ".XXXXXX";
  int fd = tempFileMake(temp.data(), made.dirFd, slash + 1, &made.tempNote);
  if (fd < 0) {
    const uint16_t err = errnoToDos(errno, dosErrPathNotFound);
    close(made.dirFd);
    return err;
  }
  made.besideTemp = temp;
  made.tempBase = temp.substr(slash + 1);
  made.fd = fd;
  made.mode = 2;
  {
    // The new file is the one at the directory handle (the directory was not swapped meanwhile).
    struct stat a, b;
    if (fstat(fd, &a) != 0 || !entryAt(made.dirFd, made.tempBase, &b) || a.st_dev != b.st_dev ||
        a.st_ino != b.st_ino) {
      close(fd);
      unlinkat(made.dirFd, made.tempBase.c_str(), 0);
      tempFileForget(made.tempNote);
      close(made.dirFd);
      return dosErrPathNotFound;
    }
  }
  if (fchmod(fd, mode) != 0) {
    // A file system without modes still takes the bytes.
  }
  for (int k = 0; k < kFileHandles; ++k) {
    if (handles[k].fd < 0) {
      handles[k] = made;
      *handle = uint16_t(kFirstFileHandle + k);
      return dosOk;
    }
  }
  release(made);
  return dosErrTooManyOpen;
}

uint16_t dosCommitFile(uint16_t handle, bool flush) {
  Handle* h = handleOf(handle);
  if (!h) return dosErrInvalidHandle;
  if (h->besideTemp.empty()) return dosClose(handle);
  uint16_t rc = dosOk;
  if (flush && fsync(h->fd) != 0) rc = errno == EIO ? uint16_t(dosErrWriteFault) : errnoToDos(errno);
  const int fd = h->fd;
  h->fd = -1;
  if (close(fd) != 0 && errno != EINTR && rc == dosOk) rc = dosErrWriteFault;
  const std::string target = h->besideTarget;
  const std::string namesDir = h->besideDir;
  if (rc == dosOk && h->targetExisted) {
    // The file to be replaced is still the one it was when the handle was made.
    struct stat st;
    if (!entryAt(h->dirFd, h->targetBase, &st) || !S_ISREG(st.st_mode) ||
        !sameIdentity(identityOf(st), h->targetId))
      rc = failWith(dosErrAccessDenied, "Replaced while the new content was written");
  }
  if (rc == dosOk && renameAt(h->dirFd, h->tempBase, h->targetBase, h->targetExisted) != 0)
    rc = errno == EEXIST ? uint16_t(dosErrAccessDenied) : errnoToDos(errno, dosErrPathNotFound);
  if (rc == dosOk) {
    h->besideTemp.clear();
    if (flush) fsync(h->dirFd);
    const std::string dir = target.substr(0, target.rfind('/') + 1);
    invalidateDir(dir.size() > 1 ? dir.substr(0, dir.size() - 1) : dir);
    invalidateDir(namesDir);
  } else {
    unlinkat(h->dirFd, h->tempBase.c_str(), 0);
  }
  tempFileForget(h->tempNote);
  if (h->dirFd >= 0) close(h->dirFd);
  *h = Handle();
  return rc;
}

uint16_t dosSeek(uint16_t handle, int64_t offset, uint8_t whence, uint64_t* position) {
  if (position) *position = 0;
  Handle* h = handleOf(handle);
  if (!h) return dosErrInvalidHandle;
  if (whence > 2) return dosErrInvalidFunction;
  int w = whence == 0 ? SEEK_SET : whence == 1 ? SEEK_CUR : SEEK_END;
  off_t pos = lseek(h->fd, off_t(offset), w);
  if (pos < 0) return errno == EINVAL ? uint16_t(dosErrInvalidFunction) : errnoToDos(errno);
  if (position) *position = uint64_t(pos);
  return dosOk;
}

uint16_t dosGetFileTime(uint16_t handle, uint16_t* time, uint16_t* date) {
  *time = 0;
  *date = 0;
  Handle* h = handleOf(handle);
  if (!h) return dosErrInvalidHandle;
  struct stat st;
  if (fstat(h->fd, &st) != 0) return errnoToDos(errno);
  packHostTime(st.st_mtime, time, date);
  return dosOk;
}

uint16_t dosSetFileTime(uint16_t handle, uint16_t time, uint16_t date) {
  Handle* h = handleOf(handle);
  if (!h) return dosErrInvalidHandle;
  struct tm lt = {};
  lt.tm_year = int((date >> 9) & 0x7F) + 80;
  lt.tm_mon = int((date >> 5) & 0x0F) - 1;
  lt.tm_mday = int(date & 0x1F);
  lt.tm_hour = int((time >> 11) & 0x1F);
  lt.tm_min = int((time >> 5) & 0x3F);
  lt.tm_sec = int(time & 0x1F) * 2;
  lt.tm_isdst = -1;
  time_t t = mktime(&lt);
  if (t == time_t(-1)) return dosErrInvalidFunction;
  struct timespec ts[2];
  ts[0].tv_sec = 0;
  ts[0].tv_nsec = UTIME_OMIT;  // the access time stays
  ts[1].tv_sec = t;
  ts[1].tv_nsec = 0;
  if (futimens(h->fd, ts) != 0) return errnoToDos(errno);
  return dosOk;
}

FileStamp decodeFileStamp(uint16_t packedDate, uint16_t packedTime) {
  FileStamp s{};
  s.day = static_cast<uint8_t>(packedDate & 0x1F);
  s.month = static_cast<uint8_t>((packedDate >> 5) & 0x0F);
  s.year = static_cast<uint16_t>((packedDate >> 9) + 1980);
  s.minute = static_cast<uint8_t>((packedTime >> 5) & 0x3F);
  s.hour = static_cast<uint8_t>(packedTime >> 11);
  s.valid = 1;
  return s;
}

FileStamp readFileStamp(const char* fileName) {
  FileStamp s{};
  uint16_t handle = 0;
  if (dosOpen(fileName, 0, &handle) != dosOk) return s;
  uint16_t time = 0, date = 0;
  const bool ok = dosGetFileTime(handle, &time, &date) == dosOk;
  dosClose(handle);
  if (ok) s = decodeFileStamp(date, time);
  return s;
}

bool dosHandleIsFile(uint16_t handle, const char* path) {
  Handle* h = handleOf(handle);
  if (!h) return false;
  Resolved r;
  if (resolveExisting(path, &r) != dosOk) return false;
  struct stat a, b;
  if (fstat(h->fd, &a) != 0 || hostfs::stat(r.hostPath(), &b) != 0) return false;
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}
