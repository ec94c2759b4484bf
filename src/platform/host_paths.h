// Host calls on paths of any length. The kernel takes at most PATH_MAX - 1 bytes of path in one
// call; a longer path is walked from its start in pieces that fit, each piece opened as a
// directory handle (O_PATH), and the call is made at the handle of the last directory on the way.
// Links on the way are followed as the kernel follows them. A path that fits is passed as it is,
// so the common case costs one length check. Only src/platform/ includes this.
#pragma once
#include <dirent.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/types.h>

#include <string>

namespace hostfs {

// True when the kernel takes the path in one call.
bool fits(const std::string& path);

// The directory handle and name that a *at call takes for a path: AT_FDCWD and the path itself
// when it fits, else a handle of the directory that holds the last part and that part.
class At {
 public:
  explicit At(const std::string& path);
  ~At();
  At(const At&) = delete;
  At& operator=(const At&) = delete;
  bool ok() const { return ok_; }  // false: errno tells why a directory on the way failed
  int dir() const { return dir_; }
  const char* name() const { return name_.c_str(); }

 private:
  int dir_;
  bool ok_ = true;
  bool owned_ = false;
  std::string name_;
};

// An O_PATH handle of a directory (links followed); -1 with errno.
int openDirHandle(const std::string& path);
int open(const std::string& path, int flags, mode_t mode = 0);
int stat(const std::string& path, struct stat* st);
int lstat(const std::string& path, struct stat* st);
int access(const std::string& path, int mode);
int mkdir(const std::string& path, mode_t mode);
int rmdir(const std::string& path);
int unlink(const std::string& path);
int chmod(const std::string& path, mode_t mode);
int rename(const std::string& from, const std::string& to);
int renameNoReplace(const std::string& from, const std::string& to);
int statvfs(const std::string& path, struct statvfs* v);
int utimens(const std::string& path, const struct timespec ts[2]);
DIR* opendir(const std::string& path);
// The text of a link; false with errno.
bool readLink(const std::string& path, std::string* text);
// The canonical absolute path (every link resolved, no "." or ".."), of any length; false with
// errno when a part is missing or cannot be read.
bool realPath(const std::string& path, std::string* out);
// Removes a directory and everything below it, however deep, holding two handles at a time;
// links are removed, never followed. Best effort: what cannot be removed stays.
void removeTree(const std::string& path);
// The working directory, of any length; false with errno (EACCES when a directory above it
// cannot be read, ENOENT when it was removed).
bool workingDir(std::string* out);

}  // namespace hostfs
