// Host names and typed paths: every host name in a directory gets a valid 8.3 name of its own
// that leads back to that very file, and no typed path, DOS or host, resolves outside the
// drive's host directory.
//
// The input is split at its NUL bytes: the pieces before the last are host names (a '/' in one
// becomes '-'), the last is a path typed at a prompt.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/dos_files.h"
#include "platform/harness.h"
#include "platform/platform.h"
#include "scratch_dir.h"

namespace {

std::string base;

bool validChar(char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return c != 0 && std::strchr("!#$%&'()-@^_`{}~", c) != nullptr;
}

bool valid83(const std::string& name) {
  const size_t dot = name.find('.');
  const std::string b = name.substr(0, dot);
  const std::string e = dot == std::string::npos ? std::string() : name.substr(dot + 1);
  if (b.empty() || b.size() > 8 || e.size() > 3) return false;
  if (dot != std::string::npos && e.empty()) return false;
  for (char c : b) if (!validChar(c)) return false;
  for (char c : e) if (!validChar(c)) return false;
  return true;
}

bool inside(const std::string& path, const std::string& root) {
  return path == root || path.compare(0, root.size() + 1, root + "/") == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (base.empty()) base = fuzzscratch::scratchDirectory("names");
  std::vector<std::string> pieces(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      if (pieces.size() == 9) break;
      pieces.emplace_back();
    } else {
      pieces.back().push_back(data[i] == '/' ? '-' : static_cast<char>(data[i]));
    }
  }
  const std::string typed = pieces.back();
  pieces.pop_back();

  // A fresh directory holding the named files.
  const std::string root = base + "/drive";
  std::set<std::string> made;
  mkdir(root.c_str(), 0755);
  for (const std::string& name : pieces) {
    if (name.empty() || name == "." || name == "..") continue;
    const int fd = open((root + "/" + name).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    if (fd < 0) continue;
    close(fd);
    made.insert(name);
  }

  harnessReset();
  platformStart(PlatformMode::headless);
  harnessMapDrive('C', root);
  harnessSelectStart('C', "\\");

  FindData dta;
  dosSetDta(&dta);
  std::set<std::string> aliases;
  std::map<std::string, std::string> hostOf;
  for (uint16_t err = dosFindFirst("*.*", 0x17); err == dosOk; err = dosFindNext()) {
    const std::string alias = dta.name;
    if (alias == "." || alias == "..") continue;
    if (!valid83(alias)) abort();                      // not a name DOS could hold
    if (!aliases.insert(alias).second) abort();       // two files under one name
    const std::string host = harnessHostPath(alias.c_str());
    if (host.compare(0, root.size() + 1, root + "/") != 0) abort();
    const std::string hostName = host.substr(root.size() + 1);
    if (made.count(hostName) == 0) abort();           // leads to another file, or none
    hostOf[alias] = hostName;
  }
  std::set<std::string> reached;
  for (const auto& [alias, host] : hostOf) reached.insert(host);
  if (reached != made) abort();                       // a file without a name, or two names

  if (typed.size() < 1024) {
    const std::string resolved = harnessHostPath(typed.c_str());
    if (!resolved.empty() && !inside(resolved, root)) abort();
  }
  platformEnd();

  for (const std::string& name : made) unlink((root + "/" + name).c_str());
  rmdir(root.c_str());
  return 0;
}
