#include "platform/temp_files.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <csignal>
#include <cstring>
#include <initializer_list>

namespace {

// Room for every note made before it is needed: a handler may not allocate. A path that does not
// fit is noted by its directory handle only when it has one.
constexpr int kSlots = 8;
constexpr size_t kPathRoom = 8192;

struct Note {
  volatile sig_atomic_t used;
  int dirFd;
  char path[kPathRoom];  // the name in dirFd, or the whole path
};
Note notes[kSlots];

// The signals that end the program with a clean-up.
void blockEnding(sigset_t* old) {
  sigset_t set;
  sigemptyset(&set);
  for (int s : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) sigaddset(&set, s);
  sigprocmask(SIG_BLOCK, &set, old);
}

// mkostemp at a directory handle: the name's trailing "XXXXXX" filled in place.
int makeAt(int dirFd, char* name) {
  const size_t length = std::strlen(name);
  if (length < 6) {
    errno = EINVAL;
    return -1;
  }
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  static uint64_t mix = uint64_t(getpid()) * 0x9E3779B97F4A7C15ull;
  for (int attempt = 0; attempt < 1000; ++attempt) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    mix = mix * 6364136223846793005ull + uint64_t(now.tv_nsec) + uint64_t(attempt) + 1442695040888963407ull;
    uint64_t bits = mix >> 16;
    for (size_t k = length - 6; k < length; ++k) {
      name[k] = kLetters[bits % 62];
      bits /= 62;
    }
    const int fd = openat(dirFd, name, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

}  // namespace

int tempFileMake(char* pathTemplate, int dirFd, size_t nameAt, int* slot) {
  *slot = -1;
  sigset_t old;
  blockEnding(&old);
  const int fd = dirFd >= 0 ? makeAt(dirFd, pathTemplate + nameAt) : mkostemp(pathTemplate, O_CLOEXEC);
  const int made = errno;
  if (fd >= 0) {
    const char* noted = dirFd >= 0 ? pathTemplate + nameAt : pathTemplate;
    const size_t length = std::strlen(noted);
    for (int k = 0; k < kSlots && length < kPathRoom; ++k) {
      if (notes[k].used) continue;
      notes[k].dirFd = dirFd;
      std::memcpy(notes[k].path, noted, length + 1);
      notes[k].used = 1;
      *slot = k;
      break;
    }
  }
  sigprocmask(SIG_SETMASK, &old, nullptr);
  errno = made;
  return fd;
}

void tempFileForget(int slot) {
  if (slot >= 0 && slot < kSlots) notes[slot].used = 0;
}

void tempFilesRemoveNow() {
  const int saved = errno;
  for (Note& n : notes) {
    if (!n.used) continue;
    if (n.dirFd >= 0) unlinkat(n.dirFd, n.path, 0);
    else unlink(n.path);
    n.used = 0;
  }
  errno = saved;
}
