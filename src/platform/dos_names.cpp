// 8.3 names over a long-name file system: which host names show as themselves, the aliases of
// the others, and the per-directory cache that holds them.
//
// A directory is read whole the first time it is touched. Its host names are sorted bytewise
// (readdir order changes from run to run, the aliases must not), plain 8.3 names are handed out
// first (the first of names that collide once upper-cased keeps the plain name), then every other
// name gets BASE~N.EXT with the lowest N not yet taken in the directory. The cache is dropped
// when the program changes the directory and whenever the directory's modification time moves.
#include <dirent.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <list>
#include <unordered_set>

#include "platform/dos_internal.h"

namespace dosfs {

namespace {

bool validChar(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return true;
  if (c >= '0' && c <= '9') return true;
  return std::strchr("!#$%&'()-@^_`{}~", c) != nullptr && c != 0;
}

char upperAscii(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

// Appends the alias characters of `part` to `out`: blanks and dots dropped, letters upper-cased,
// characters DOS does not allow turned into '_' (one '_' for a whole UTF-8 sequence).
void aliasChars(const std::string& part, std::string* out) {
  size_t i = 0;
  while (i < part.size()) {
    unsigned char c = static_cast<unsigned char>(part[i]);
    if (c == ' ' || c == '.') { ++i; continue; }
    char u = upperAscii(char(c));
    if (validChar(static_cast<unsigned char>(u))) { out->push_back(u); ++i; continue; }
    size_t len = 1;
    if (c >= 0xC2 && c <= 0xF4) {  // a well-formed UTF-8 sequence counts as one character
      size_t want = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
      size_t k = 1;
      while (k < want && i + k < part.size() &&
             (static_cast<unsigned char>(part[i + k]) & 0xC0) == 0x80) ++k;
      if (k == want) len = want;
    }
    out->push_back('_');
    i += len;
  }
}

struct AliasParts {
  std::string base;  // all alias characters of the base (cut when numbered)
  std::string ext;   // at most 3 characters
};

AliasParts aliasParts(const std::string& host) {
  size_t start = host.find_first_not_of('.');
  std::string body = start == std::string::npos ? std::string() : host.substr(start);
  size_t dot = body.rfind('.');
  AliasParts p;
  if (dot == std::string::npos) {
    aliasChars(body, &p.base);
  } else {
    aliasChars(body.substr(0, dot), &p.base);
    aliasChars(body.substr(dot + 1), &p.ext);
    if (p.ext.size() > 3) p.ext.resize(3);
  }
  if (p.base.empty()) p.base = "_";
  return p;
}

}  // namespace

std::string asciiUpper(const std::string& s) {
  std::string u(s);
  for (char& c : u) c = upperAscii(c);
  return u;
}

bool isValid83(const std::string& upper) {
  if (upper.empty() || upper.size() > 12) return false;
  size_t dot = upper.find('.');
  std::string base = dot == std::string::npos ? upper : upper.substr(0, dot);
  std::string ext = dot == std::string::npos ? std::string() : upper.substr(dot + 1);
  if (base.empty() || base.size() > 8) return false;
  if (dot != std::string::npos && (ext.empty() || ext.size() > 3)) return false;
  for (char c : base) if (!validChar(static_cast<unsigned char>(c))) return false;
  for (char c : ext) if (!validChar(static_cast<unsigned char>(c))) return false;
  return true;
}

void makeShortNames(const std::vector<std::string>& sortedHosts, std::vector<std::string>* out) {
  const size_t n = sortedHosts.size();
  out->assign(n, std::string());
  std::unordered_set<std::string> used;
  used.reserve(n * 2 + 1);
  // Plain names first, so that no alias takes a name a later host name shows as itself.
  std::vector<bool> plain(n, false);
  for (size_t i = 0; i < n; ++i) {
    std::string u = asciiUpper(sortedHosts[i]);
    if (isValid83(u) && used.insert(u).second) {
      (*out)[i] = u;
      plain[i] = true;
    }
  }
  // Aliases in bytewise order. For one numbered prefix the lowest free number only grows while
  // names are handed out, so each prefix resumes where it stopped: the whole pass stays linear.
  std::unordered_map<std::string, unsigned long> nextNumber;
  for (size_t i = 0; i < n; ++i) {
    if (plain[i]) continue;
    AliasParts p = aliasParts(sortedHosts[i]);
    unsigned long low = 1, high = 10;
    bool done = false;
    for (int digits = 1; digits <= 7 && !done; ++digits, low = high, high *= 10) {
      size_t keep = std::min<size_t>(p.base.size(), size_t(8 - 1 - digits));
      std::string prefix = p.base.substr(0, keep);
      std::string key = prefix;
      key.push_back('\0');
      key += p.ext;
      key.push_back(char('0' + digits));
      unsigned long& next = nextNumber.try_emplace(key, low).first->second;
      while (next < high) {
        std::string name = prefix + "~" + std::to_string(next);
        if (!p.ext.empty()) name += "." + p.ext;
        ++next;
        if (used.insert(name).second) {
          (*out)[i] = name;
          done = true;
          break;
        }
      }
    }
    if (!done) (*out)[i] = "_";  // ten million names with one prefix: never reached in practice
  }
}

int DirCache::findShort(const char* shortName) const {
  auto it = std::lower_bound(entries.begin(), entries.end(), shortName,
                             [](const DirEntry& e, const char* s) { return std::strcmp(e.shortName, s) < 0; });
  if (it == entries.end() || std::strcmp(it->shortName, shortName) != 0) return -1;
  return int(it - entries.begin());
}

namespace {

constexpr size_t kCachedDirs = 24;

struct CacheStore {
  std::list<std::shared_ptr<DirCache>> lru;  // most recently used first
};

CacheStore& store() {
  static CacheStore s;
  return s;
}

bool sameStamp(const DirCache& c, const struct stat& st) {
  return c.dev == st.st_dev && c.ino == st.st_ino && c.mtime.tv_sec == st.st_mtim.tv_sec &&
         c.mtime.tv_nsec == st.st_mtim.tv_nsec;
}

std::shared_ptr<DirCache> loadDir(const std::string& hostDir, const struct stat& st, int* err) {
  DIR* d = opendir(hostDir.c_str());
  if (!d) {
    if (err) *err = errno;
    return nullptr;
  }
  auto c = std::make_shared<DirCache>();
  c->hostPath = hostDir;
  c->dev = st.st_dev;
  c->ino = st.st_ino;
  c->mtime = st.st_mtim;
  // File system stamps come from a coarse clock (a few milliseconds): a change made just after
  // this read may leave the same stamp, so a directory changed that recently is read again.
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  long long ageNs = (now.tv_sec - st.st_mtim.tv_sec) * 1000000000LL + (now.tv_nsec - st.st_mtim.tv_nsec);
  c->racy = ageNs < 20000000LL;
  struct statvfs vfs;
  c->readOnlyFs = statvfs(hostDir.c_str(), &vfs) == 0 && (vfs.f_flag & ST_RDONLY) != 0;
  std::vector<std::string> hosts;
  errno = 0;
  while (struct dirent* e = readdir(d)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    hosts.emplace_back(e->d_name);
  }
  int readErr = errno;
  closedir(d);
  if (readErr != 0) {
    if (err) *err = readErr;
    return nullptr;
  }
  std::sort(hosts.begin(), hosts.end());
  std::vector<std::string> shorts;
  makeShortNames(hosts, &shorts);
  c->entries.resize(hosts.size());
  std::vector<uint32_t> order(hosts.size());
  for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return shorts[a] < shorts[b]; });
  c->byHost.reserve(hosts.size());
  c->byUpper.reserve(hosts.size());
  for (uint32_t k = 0; k < order.size(); ++k) {
    uint32_t i = order[k];
    DirEntry& de = c->entries[k];
    de.host = std::move(hosts[i]);
    std::memset(de.shortName, 0, sizeof de.shortName);
    std::memcpy(de.shortName, shorts[i].data(), std::min<size_t>(shorts[i].size(), 12));
  }
  for (uint32_t k = 0; k < c->entries.size(); ++k) c->byHost.emplace(c->entries[k].host, k);
  // Case-insensitive lookups find the first host name in bytewise order.
  std::vector<uint32_t> bytewise(c->entries.size());
  for (uint32_t k = 0; k < bytewise.size(); ++k) bytewise[k] = k;
  std::sort(bytewise.begin(), bytewise.end(),
            [&](uint32_t a, uint32_t b) { return c->entries[a].host < c->entries[b].host; });
  for (uint32_t k : bytewise) c->byUpper.emplace(asciiUpper(c->entries[k].host), k);
  return c;
}

}  // namespace

std::shared_ptr<DirCache> dirCache(const std::string& hostDir, int* err) {
  struct stat st;
  if (stat(hostDir.c_str(), &st) != 0) {
    if (err) *err = errno;
    return nullptr;
  }
  if (!S_ISDIR(st.st_mode)) {
    if (err) *err = ENOTDIR;
    return nullptr;
  }
  auto& lru = store().lru;
  for (auto it = lru.begin(); it != lru.end(); ++it) {
    if ((*it)->hostPath != hostDir) continue;
    std::shared_ptr<DirCache> c = *it;
    lru.erase(it);
    if (sameStamp(*c, st) && !c->racy) {
      lru.push_front(c);
      return c;
    }
    break;
  }
  std::shared_ptr<DirCache> c = loadDir(hostDir, st, err);
  if (!c) return nullptr;
  lru.push_front(c);
  while (lru.size() > kCachedDirs) lru.pop_back();
  return c;
}

void invalidateDir(const std::string& hostDir) {
  auto& lru = store().lru;
  for (auto it = lru.begin(); it != lru.end(); ++it) {
    if ((*it)->hostPath == hostDir) {
      lru.erase(it);
      return;
    }
  }
}

void clearCaches() { store().lru.clear(); }

bool lookupName(const DirCache& dir, const std::string& typed, std::string* host) {
  auto exact = dir.byHost.find(typed);
  if (exact != dir.byHost.end()) {
    *host = dir.entries[exact->second].host;
    return true;
  }
  std::string upper = asciiUpper(typed);
  auto folded = dir.byUpper.find(upper);
  if (folded != dir.byUpper.end()) {
    *host = dir.entries[folded->second].host;
    return true;
  }
  // DOS ignores a dot that ends a name without an extension ("README." is README).
  if (upper.size() > 1 && upper.back() == '.' && upper.find('.') == upper.size() - 1)
    upper.pop_back();
  if (upper.size() <= 12) {
    int k = dir.findShort(upper.c_str());
    if (k >= 0) {
      *host = dir.entries[size_t(k)].host;
      return true;
    }
  }
  return false;
}

bool shortNameOf(const std::string& hostDir, const std::string& host, char out[13]) {
  std::shared_ptr<DirCache> c = dirCache(hostDir);
  if (!c) return false;
  auto it = c->byHost.find(host);
  if (it == c->byHost.end()) return false;
  std::memcpy(out, c->entries[it->second].shortName, 13);
  return true;
}

}  // namespace dosfs
