/*
 * Works out the settings directory from the environment, and creates a directory path open to its
 * owner alone. A failed mkdir leaves its errno in madeError, which hostMakeDirectoryReason turns
 * into text; each new attempt clears it first.
 */
#include "platform/config_home.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/host_paths.h"

namespace {

bool isAbsolute(const char* p) { return p != nullptr && p[0] == '/'; }

bool isDirectory(const std::string& p) {
  struct stat st;
  return hostfs::stat(p, &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

bool hostConfigHome(char* out, size_t size) {
  if (size == 0) return false;
  out[0] = 0;
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  const char* home = std::getenv("HOME");
  const bool fromXdg = isAbsolute(xdg);
  if (!fromXdg && !isAbsolute(home)) return false;
  // A HOME of "/home/u/" gives "/home/u/.config/quillmark"; a relative XDG_CONFIG_HOME is passed
  // over in favour of HOME.
  std::string dir = fromXdg ? xdg : home;
  while (!dir.empty() && dir.back() == '/') dir.pop_back();
  dir += fromXdg ? "/quillmark" : "/.config/quillmark";
  // The extra byte is the NUL; a path that does not fit leaves out as an empty string.
  if (dir.size() + 1 > size) return false;
  std::memcpy(out, dir.c_str(), dir.size() + 1);
  return true;
}

namespace {
int madeError = 0;  // why the last hostMakePrivateDirectory failed (errno)
}  // namespace

const char* hostMakeDirectoryReason() { return madeError ? std::strerror(madeError) : ""; }

bool hostMakePrivateDirectory(const char* path, size_t length) {
  madeError = 0;
  const std::string dir(path, length);
  if (dir.empty()) return false;
  if (isDirectory(dir)) return true;
  errno = 0;
  // Each missing directory from the top down.
  for (size_t slash = dir.find('/', 1);; slash = dir.find('/', slash + 1)) {
    // For "/a/b" this is "/a" first, then, with slash at npos, the whole path.
    const std::string part = dir.substr(0, slash);
    if (hostfs::mkdir(part, 0700) == 0) {
      // Whatever the umask took away, only the owner may look in.
      hostfs::chmod(part, 0700);
    } else if (errno != EEXIST) {
      madeError = errno;
      return false;
    }
    if (slash == std::string::npos) break;
  }
  // EEXIST also comes for a plain file of that name, so this test decides whether a directory
  // really stands there.
  if (isDirectory(dir)) return true;
  madeError = ENOTDIR;
  return false;
}
