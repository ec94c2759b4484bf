// Directory entries: delete, rename, attributes, and whether two names are the same file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/dos_files.h"
#include "platform/dos_internal.h"
#include "platform/host_paths.h"

using namespace dosfs;

namespace {

// Renames without ever replacing an existing host entry.
int renameNoReplace(const std::string& from, const std::string& to) {
#ifdef RENAME_NOREPLACE
  // With this call the host checks and renames in one step. EINVAL and ENOSYS mean that the kernel
  // or the file system cannot do that, so the check below takes over; any other error is final and
  // goes to the caller in errno.
  if (hostfs::renameNoReplace(from, to) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return -1;
#endif
  // lstat rather than stat, so that a dangling link counts as a taken name too; a plain rename
  // would replace it.
  struct stat st;
  if (hostfs::lstat(to, &st) == 0) {
    errno = EEXIST;
    return -1;
  }
  return hostfs::rename(from, to);
}

}  // namespace

uint16_t dosDelete(const char* path) {
  Resolved r;
  uint16_t rc = resolveExisting(path, &r);
  if (rc) return rc;
  if (r.isRoot || r.lastIsDots || r.trailingSeparator) return failWith(dosErrAccessDenied, "Is a directory");
  std::string parent = r.hostParent();
  uint8_t attr;
  struct stat st;
  // The attributes follow a link while unlink removes the link itself: a link to a directory or to
  // a read-only file is refused here, and a dangling link gets the system attribute and can be
  // deleted.
  if (!hostAttributes(-1, parent.c_str(), r.last, false, &attr, &st))
    return errnoToDos(errno, dosErrFileNotFound);
  if (attr & dosAttrDirectory) return failWith(dosErrAccessDenied, "Is a directory");
  if (attr & dosAttrReadOnly) return failWith(dosErrAccessDenied, "Read-only file");
  if (uint16_t changed = checkListed(parent, r.last)) return changed;
  if (hostfs::unlink(r.hostPath()) != 0) return errnoToDos(errno, dosErrFileNotFound);
  invalidateDir(parent);
  return dosOk;
}

uint16_t dosRename(const char* oldPath, const char* newPath) {
  Resolved from;
  uint16_t rc = resolveExisting(oldPath, &from);
  if (rc) return rc;
  if (from.isRoot || from.lastIsDots) return dosErrAccessDenied;
  Resolved to;
  std::string typed;
  // The target may be absent, so this is resolvePath and not resolveExisting; lastFound tells the
  // two cases apart, and `typed` keeps the new name in the user's spelling.
  rc = resolvePath(newPath, &to, &typed);
  if (rc == dosErrInvalidDrive) return dosErrNotSameDevice;
  if (rc) return rc;
  // This compares drive letters only. Two mounts under one drive pass here, and the host's EXDEV
  // then becomes the same error code through errnoToDos.
  if (to.drive != from.drive) return dosErrNotSameDevice;
  if (to.isRoot || to.lastIsDots) return dosErrAccessDenied;
  std::string fromHost = from.hostPath();
  struct stat a;
  if (hostfs::lstat(fromHost, &a) != 0) return errnoToDos(errno, dosErrFileNotFound);
  if (uint16_t changed = checkListed(from.hostParent(), from.last)) return changed;
  if (to.lastFound) {
    // Another entry has the name: refused. The same entry under another spelling is a change of
    // case (or of nothing) and is made with the name as typed.
    struct stat b;
    // Device and inode alone are not enough: hard links in two directories share both, so the
    // parent directory must match as well.
    if (hostfs::lstat(to.hostPath(), &b) != 0 || a.st_dev != b.st_dev || a.st_ino != b.st_ino ||
        to.hostParent() != from.hostParent())
      return failWith(dosErrAccessDenied, "File exists");
  }
  if (!validNewName(typed)) return failWith(dosErrPathNotFound, "Not a valid name");
  if (S_ISDIR(a.st_mode) && holdsCurrentDir(fromHost, false))
    return failWith(dosErrAccessDenied, "It is the current directory of a drive");
  std::string toHost = joinHost(to.hostParent(), {typed});
  if (toHost == fromHost) return dosOk;
  // For readme.txt to README.TXT the name found is the source itself. Where the file system
  // ignores case, a rename that refuses existing names would reject that change.
  int res = to.lastFound ? hostfs::rename(fromHost, toHost)
                         : renameNoReplace(fromHost, toHost);
  if (res != 0) return errnoToDos(errno, dosErrPathNotFound);
  invalidateDir(from.hostParent());
  invalidateDir(to.hostParent());
  return dosOk;
}

// Only a path that does not resolve gives an error. Past that point the result is dosOk even when
// the rename fails, and the copy then simply keeps the name it has.
uint16_t dosTakeHostName(const char* copyPath, const char* sourcePath) {
  Resolved source;
  uint16_t rc = resolveExisting(sourcePath, &source);
  if (rc) return rc;
  Resolved copy;
  rc = resolveExisting(copyPath, &copy);
  if (rc) return rc;
  if (source.isRoot || copy.isRoot || source.lastIsDots || copy.lastIsDots) return dosOk;
  if (copy.last == source.last) return dosOk;
  const std::string wanted = joinHost(copy.hostParent(), {source.last});
  // Only into a free name: an entry that already has it is never replaced.
  if (renameNoReplace(copy.hostPath(), wanted) != 0) return dosOk;
  invalidateDir(copy.hostParent());
  return dosOk;
}

uint16_t dosGetAttributes(const char* path, uint16_t* attribute) {
  *attribute = 0;
  Resolved r;
  uint16_t rc = resolveExisting(path, &r);
  if (rc) return rc;
  if (r.isRoot) {
    *attribute = dosAttrDirectory;
    return dosOk;
  }
  std::string parent = r.hostParent();
  std::shared_ptr<DirCache> c = dirCache(parent);
  uint8_t attr;
  struct stat st;
  // Without a cached directory the file system counts as writable, and read-only comes from the
  // permission bits alone.
  if (!hostAttributes(-1, parent.c_str(), r.last, c && c->readOnlyFs, &attr, &st))
    return errnoToDos(errno, dosErrFileNotFound);
  if (!r.lastIsDots) noteLookedUp(parent, r.last, st);
  if (r.lastIsDots) attr &= uint8_t(~dosAttrHidden);
  *attribute = attr;
  return dosOk;
}

uint16_t dosSetAttributes(const char* path, uint16_t attribute) {
  Resolved r;
  uint16_t rc = resolveExisting(path, &r);
  if (rc) return rc;
  // Tested before the file is looked at, so handing a directory's own 0x10 back is refused, while
  // 0 on a directory succeeds below and changes nothing.
  if (attribute & (dosAttrVolume | dosAttrDirectory)) return dosErrAccessDenied;
  std::string host = r.hostPath();
  struct stat st;
  if (hostfs::stat(host, &st) != 0) return errnoToDos(errno, dosErrFileNotFound);
  if (!S_ISREG(st.st_mode)) return S_ISDIR(st.st_mode) ? dosOk : dosErrAccessDenied;
  // Read-only is the file's write permission; hidden, system and archive have no host form.
  const mode_t writeBits = S_IWUSR | S_IWGRP | S_IWOTH;
  mode_t mode = st.st_mode & 07777;
  if (attribute & dosAttrReadOnly) {
    mode &= ~writeBits;
  } else if ((mode & S_IWUSR) == 0) {
    // The mask can only be read by setting it, so it is put back at once. With a mask of 022, mode
    // 0444 becomes 0644; with 002 it becomes 0664. The owner's bit is added even if the mask
    // excludes it, or the file would stay read-only.
    mode_t mask = umask(0);
    umask(mask);
    mode |= writeBits & ~mask;
    mode |= S_IWUSR;
  }
  if (mode != (st.st_mode & 07777) && hostfs::chmod(host, mode) != 0)
    return errnoToDos(errno, dosErrFileNotFound);
  if (!r.isRoot) invalidateDir(r.hostParent());
  return dosOk;
}

bool dosSameFile(const char* pathA, const char* pathB) {
  Resolved a, b;
  if (resolveExisting(pathA, &a) != dosOk || resolveExisting(pathB, &b) != dosOk) return false;
  struct stat sa, sb;
  // stat follows links, so a link and its target are the same file. False also covers a path that
  // cannot be resolved or read, so it does not prove that the files differ.
  if (hostfs::stat(a.hostPath(), &sa) != 0 || hostfs::stat(b.hostPath(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}
