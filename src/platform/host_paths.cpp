// Host calls on paths of any length: see host_paths.h.
#include "platform/host_paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <set>
#include <vector>

namespace hostfs {

namespace {

// Each path becomes a directory handle and a name through At, and the thin wrappers make one *at
// call with the pair, returning -1 if the handle could not be opened. walkDir opens the handle for
// a path that is too long, and quietClose drops handles without losing the errno of the call that
// failed. removeTree and realPath instead move from directory to directory by handle, one name at
// a time, so the depth they reach is not bound by the length of a path.
constexpr int kDirFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;

// Closes a handle without touching errno.
void quietClose(int fd) {
  if (fd < 0 || fd == AT_FDCWD) return;
  const int saved = errno;
  ::close(fd);
  errno = saved;
}

// Opens `path` relative to `base` as a directory handle, in pieces the kernel takes.
int walkDir(int base, const std::string& path) {
  // `base` belongs to the caller. The tests of cur against base below keep it open and close only
  // the handles opened here.
  int cur = base;
  size_t at = 0;
  while (path.size() - at >= size_t(PATH_MAX)) {
    // The search starts so that a piece has at most PATH_MAX - 2 bytes, which leaves room for its
    // null byte. With a PATH_MAX of 4096 and at 0, the last slash considered is at index 4094.
    // Finding none means that a single name is longer than a piece.
    size_t cut = path.rfind('/', at + size_t(PATH_MAX) - 2);
    if (cut == std::string::npos || cut < at) {
      quietClose(cur == base ? -1 : cur);
      errno = ENAMETOOLONG;
      return -1;
    }
    // The piece keeps its leading '/' when it is the path's root.
    std::string piece = cut > at ? path.substr(at, cut - at) : std::string(at == 0 ? "/" : ".");
    int next = ::openat(cur, piece.c_str(), kDirFlags);
    if (cur != base) quietClose(cur);
    if (next < 0) return -1;
    cur = next;
    at = cut + 1;
  }
  std::string rest = path.substr(at);
  // Nothing is left when the cut fell on a trailing slash; "." then reopens the directory already
  // reached.
  if (rest.empty()) rest = ".";
  int fd = ::openat(cur, rest.c_str(), kDirFlags);
  if (cur != base) quietClose(cur);
  return fd;
}

}  // namespace

// PATH_MAX counts the terminating null byte, so a path of exactly PATH_MAX bytes does not fit.
bool fits(const std::string& path) { return path.size() < size_t(PATH_MAX); }

At::At(const std::string& path) : dir_(AT_FDCWD) {
  if (fits(path)) {
    name_ = path;
    return;
  }
  // A long path is split at its last slash once trailing ones are gone: a path of the form "/a/b/"
  // gives the parent "/a" and the name "b/".
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  const size_t slash = p.rfind('/');
  std::string parent = slash == std::string::npos ? "." : (slash == 0 ? "/" : p.substr(0, slash));
  name_ = slash == std::string::npos ? p : p.substr(slash + 1);
  if (p.size() != path.size()) name_ += '/';  // a trailing separator still asks for a directory
  dir_ = walkDir(AT_FDCWD, parent);
  // owned_ stays false here, so the destructor has nothing to close and callers must test ok()
  // before using the pair.
  if (dir_ < 0) {
    ok_ = false;
    dir_ = AT_FDCWD;
    return;
  }
  owned_ = true;
}

At::~At() {
  if (owned_) quietClose(dir_);
}

int openDirHandle(const std::string& path) {
  if (fits(path)) return ::open(path.c_str(), kDirFlags);
  return walkDir(AT_FDCWD, path);
}

// The new descriptor outlives the At, whose directory handle is closed on return. That close keeps
// errno, so the caller sees why openat failed.
int open(const std::string& path, int flags, mode_t mode) {
  At at(path);
  return at.ok() ? ::openat(at.dir(), at.name(), flags, mode) : -1;
}

int stat(const std::string& path, struct stat* st) {
  At at(path);
  return at.ok() ? ::fstatat(at.dir(), at.name(), st, 0) : -1;
}

int lstat(const std::string& path, struct stat* st) {
  At at(path);
  return at.ok() ? ::fstatat(at.dir(), at.name(), st, AT_SYMLINK_NOFOLLOW) : -1;
}

int access(const std::string& path, int mode) {
  At at(path);
  return at.ok() ? ::faccessat(at.dir(), at.name(), mode, 0) : -1;
}

int mkdir(const std::string& path, mode_t mode) {
  At at(path);
  return at.ok() ? ::mkdirat(at.dir(), at.name(), mode) : -1;
}

int rmdir(const std::string& path) {
  At at(path);
  return at.ok() ? ::unlinkat(at.dir(), at.name(), AT_REMOVEDIR) : -1;
}

int unlink(const std::string& path) {
  At at(path);
  return at.ok() ? ::unlinkat(at.dir(), at.name(), 0) : -1;
}

int chmod(const std::string& path, mode_t mode) {
  At at(path);
  return at.ok() ? ::fchmodat(at.dir(), at.name(), mode, 0) : -1;
}

int rename(const std::string& from, const std::string& to) {
  At a(from), b(to);
  if (!a.ok() || !b.ok()) return -1;
  return ::renameat(a.dir(), a.name(), b.dir(), b.name());
}

// The kernel checks and renames in one step: an existing `to` gives EEXIST, with no gap in which
// another process could create it. A file system without support for the flag gives EINVAL.
int renameNoReplace(const std::string& from, const std::string& to) {
  At a(from), b(to);
  if (!a.ok() || !b.ok()) return -1;
  return ::renameat2(a.dir(), a.name(), b.dir(), b.name(), RENAME_NOREPLACE);
}

int statvfs(const std::string& path, struct statvfs* v) {
  if (fits(path)) return ::statvfs(path.c_str(), v);
  // statvfs has no *at form, so a long path needs a handle of its own, and must therefore name a
  // directory.
  const int fd = openDirHandle(path);
  if (fd < 0) return -1;
  const int rc = ::fstatvfs(fd, v);
  quietClose(fd);
  return rc;
}

int utimens(const std::string& path, const struct timespec ts[2]) {
  At at(path);
  return at.ok() ? ::utimensat(at.dir(), at.name(), ts, 0) : -1;
}

DIR* opendir(const std::string& path) {
  if (fits(path)) return ::opendir(path.c_str());
  At at(path);
  if (!at.ok()) return nullptr;
  // An O_PATH handle cannot be listed, so the directory is opened again for reading.
  const int fd = ::openat(at.dir(), at.name(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  // On success the stream owns fd and closedir closes it; only after a failure is it still ours to
  // close.
  DIR* d = ::fdopendir(fd);
  if (!d) quietClose(fd);
  return d;
}

bool readLink(const std::string& path, std::string* text) {
  At at(path);
  if (!at.ok()) return false;
  std::vector<char> buf(256);
  // readlinkat cuts a long text without an error, so a full buffer may mean a cut one. A text of
  // 256 bytes fills the first buffer and is read again with 512.
  for (;;) {
    const ssize_t n = ::readlinkat(at.dir(), at.name(), buf.data(), buf.size());
    if (n < 0) return false;
    if (size_t(n) < buf.size()) {
      text->assign(buf.data(), size_t(n));
      return true;
    }
    buf.resize(buf.size() * 2);
  }
}

void removeTree(const std::string& path) {
  const int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
  // O_NOFOLLOW makes a link fail to open, and O_DIRECTORY a plain file, so either is simply
  // unlinked.
  int fd = open(path, flags);
  if (fd < 0) {
    unlink(path);
    return;
  }
  std::vector<std::string> below;             // the names walked down from `path`
  // It holds one set more than `below` has names, as the first set belongs to `path` itself. Both
  // must grow and shrink together.
  std::vector<std::set<std::string>> skipped;  // per level: subdirectories that stay
  skipped.emplace_back();
  for (;;) {
    // Clears what the directory holds but its subdirectories, and goes into one of them.
    std::string into;
    // The listing gets a handle of its own because closedir closes it, while fd is still needed.
    // Opening anew also starts each round at the first entry.
    const int listFd = ::openat(fd, ".", flags);
    DIR* d = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
    // A directory that cannot be listed is treated as empty; if it does hold something, its
    // removal fails and it is skipped.
    if (!d) quietClose(listFd);
    while (d) {
      struct dirent* e = ::readdir(d);
      if (!e) break;
      const std::string name = e->d_name;
      if (name == "." || name == "..") continue;
      struct stat st;
      if (::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
      if (!S_ISDIR(st.st_mode)) ::unlinkat(fd, name.c_str(), 0);
      else if (into.empty() && !skipped.back().count(name)) into = name;
    }
    if (d) ::closedir(d);
    if (!into.empty()) {
      const int child = ::openat(fd, into.c_str(), flags);
      if (child >= 0) {
        quietClose(fd);
        fd = child;
        below.push_back(into);
        skipped.emplace_back();
      } else {
        // Without this note the next round would choose the same subdirectory again and never end.
        skipped.back().insert(into);
      }
      continue;
    }
    // The directory is as empty as it gets: up, and remove it there.
    if (below.empty()) break;
    const int up = ::openat(fd, "..", flags);
    quietClose(fd);
    if (up < 0) return;
    fd = up;
    skipped.pop_back();
    // The child's set is already popped, so back() is the parent's. For a/b below `path`, b is
    // removed from a, a is listed again, and then a is removed from `path`.
    if (::unlinkat(fd, below.back().c_str(), AT_REMOVEDIR) != 0) skipped.back().insert(below.back());
    below.pop_back();
  }
  quietClose(fd);
  rmdir(path);
}

bool workingDir(std::string* out) {
  // The C library names a working directory of any length: past the kernel's limit it walks up
  // through "..", matching device and inode in each parent.
  char* p = ::getcwd(nullptr, 0);
  if (!p) return false;
  *out = p;
  std::free(p);
  if (out->empty() || (*out)[0] != '/') {  // "(unreachable)": a directory outside this root
    errno = ENOENT;
    return false;
  }
  return true;
}

bool realPath(const std::string& path, std::string* out) {
  if (fits(path)) {
    char* p = ::realpath(path.c_str(), nullptr);
    if (p) {
      *out = p;
      std::free(p);
      return true;
    }
    // A path that fits can still resolve to one that does not, so this error alone leads on to the
    // walk by parts.
    if (errno != ENAMETOOLONG) return false;
  }
  // Resolved part by part: each directory reached is held open, each link read and its text put
  // in front of what is left.
  std::deque<std::string> left;
  // Empty parts are dropped, so "a//b/" puts a and b in front, in that order.
  auto pushFront = [&left](const std::string& text) {
    std::vector<std::string> parts;
    size_t i = 0;
    while (i <= text.size()) {
      size_t j = text.find('/', i);
      if (j == std::string::npos) j = text.size();
      if (j > i) parts.push_back(text.substr(i, j - i));
      i = j + 1;
    }
    left.insert(left.begin(), parts.begin(), parts.end());
  };
  std::vector<std::string> done;
  if (path.empty() || path[0] != '/') {
    std::string here;
    if (!workingDir(&here)) return false;
    // The working directory is pushed second so that it ends up first: "/home" and "x" leave home,
    // x.
    pushFront(path);
    pushFront(here);
  } else {
    pushFront(path);
  }
  auto joined = [&done]() {
    std::string s;
    for (const std::string& c : done) s += "/" + c;
    return s.empty() ? std::string("/") : s;
  };
  int dir = ::open("/", kDirFlags);
  if (dir < 0) return false;
  int hops = 0;
  while (!left.empty()) {
    const std::string c = left.front();
    left.pop_front();
    if (c == ".") continue;
    if (c == "..") {
      // At the root ".." stays at the root. Elsewhere the parent is reopened by name, which works
      // because `done` holds no links.
      if (!done.empty()) {
        done.pop_back();
        const int up = openDirHandle(joined());
        quietClose(dir);
        if (up < 0) return false;
        dir = up;
      }
      continue;
    }
    struct stat st;
    if (::fstatat(dir, c.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      quietClose(dir);
      return false;
    }
    if (S_ISLNK(st.st_mode)) {
      // The count covers the whole path, so links that point at each other end with ELOOP at the
      // 41st.
      if (++hops > 40) {
        quietClose(dir);
        errno = ELOOP;
        return false;
      }
      std::vector<char> buf(size_t(st.st_size > 0 ? st.st_size : 255) + 1);
      const ssize_t n = ::readlinkat(dir, c.c_str(), buf.data(), buf.size());
      if (n < 0) {
        quietClose(dir);
        return false;
      }
      const std::string text(buf.data(), size_t(n));
      // An absolute link starts over at the root. A relative one goes on from the directory
      // holding it: with "/a/l/x" and l pointing to "../b", `done` is a and `left` becomes "..",
      // b, x, which gives "/b/x".
      if (!text.empty() && text[0] == '/') {
        done.clear();
        quietClose(dir);
        dir = ::open("/", kDirFlags);
        if (dir < 0) return false;
      }
      pushFront(text);
      continue;
    }
    done.push_back(c);
    if (!S_ISDIR(st.st_mode)) {
      if (!left.empty()) {
        quietClose(dir);
        errno = ENOTDIR;
        return false;
      }
      break;
    }
    // O_NOFOLLOW makes the open fail if a link has taken the directory's place since fstatat
    // looked at it.
    const int next = ::openat(dir, c.c_str(), kDirFlags | O_NOFOLLOW);
    quietClose(dir);
    if (next < 0) return false;
    dir = next;
  }
  quietClose(dir);
  *out = joined();
  return true;
}

}  // namespace hostfs
