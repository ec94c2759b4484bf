// Preloaded into a program under test: holds the program inside one system call, so that a test
// can act while the program is in the middle of what that call belongs to (a copy, a flush).
// QM_HOLD_CALL names the call ("fsync" or "copy_file_range"); the first such call makes the file
// QM_HOLD_MARK (to tell the test that the program is there) and sleeps for up to 20 s (a signal
// cuts the sleep short) before it goes on.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

bool held = false;

void holdAt(const char* call) {
  const char* wanted = std::getenv("QM_HOLD_CALL");
  if (held || wanted == nullptr || std::strcmp(wanted, call) != 0) return;
  held = true;
  if (const char* mark = std::getenv("QM_HOLD_MARK")) {
    const int fd = open(mark, O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    if (fd >= 0) close(fd);
  }
  timespec t{20, 0};
  nanosleep(&t, nullptr);
}

template <typename F>
F next(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int fsync(int fd) {
  holdAt("fsync");
  static auto real = next<int (*)(int)>("fsync");
  return real(fd);
}

extern "C" ssize_t copy_file_range(int in, off_t* inAt, int out, off_t* outAt, size_t length,
                                   unsigned int flags) {
  holdAt("copy_file_range");
  static auto real = next<ssize_t (*)(int, off_t*, int, off_t*, size_t, unsigned int)>("copy_file_range");
  return real(in, inAt, out, outAt, length, flags);
}
