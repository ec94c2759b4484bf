// The scratch directory of one fuzzing process: in memory where the host has it, inside
// QM_FUZZ_SCRATCH when the runner names one (it removes that whole, whatever way a run ends),
// and removed with everything in it when the process exits.
#pragma once
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace fuzzscratch {

inline std::string& made() {
  static std::string dir;
  return dir;
}

inline int removeOne(const char* path, const struct stat*, int, struct FTW*) {
  std::remove(path);
  return 0;
}

inline void removeMade() {
  if (!made().empty()) nftw(made().c_str(), removeOne, 16, FTW_DEPTH | FTW_PHYS);
}

// Makes the directory once ("qm-fuzz-NAME-XXXXXX") and returns its path.
inline const std::string& scratchDirectory(const char* name) {
  if (!made().empty()) return made();
  const char* runner = std::getenv("QM_FUZZ_SCRATCH");
  struct stat st;
  std::string base = runner && *runner ? runner
                     : stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode) ? "/dev/shm" : "/tmp";
  std::string tmpl = base + "/qm-fuzz-" + name + "-XXXXXX";
  std::vector<char> text(tmpl.begin(), tmpl.end());
  text.push_back('\0');
  if (mkdtemp(text.data()) == nullptr) std::abort();
  made() = text.data();
  std::atexit(removeMade);
  return made();
}

}  // namespace fuzzscratch
