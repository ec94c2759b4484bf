// 8.3 names over a long-name file system: which host names show as themselves, the aliases of
// the others, and the per-directory cache that holds them.
//
// A directory is read whole the first time it is touched. Its host names are sorted in natural
// order (runs of digits compare by their value, so name_2 comes before name_10; readdir order
// changes from run to run, the aliases must not), plain 8.3 names are handed out first (the first
// of names that collide once upper-cased keeps the plain name), then every other name gets
// BASE~N.EXT with the lowest N not yet taken in the directory. The cache is dropped when the
// program changes the directory and whenever the directory's modification time moves.
//
// A name once shown keeps naming its file for the whole run: every directory remembers the 8.3
// name each of its host names got. A later read gives a remembered host name the same 8.3 name,
// a new host name one that is free, and the alias of a host name that has gone stays taken, so
// that an alias still on the screen never comes to name another file.
#include <dirent.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <list>
#include <unordered_map>

#include "platform/dos_internal.h"
#include "platform/host_paths.h"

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

namespace {

// A set of short keys (at most 14 bytes) with open addressing: the alias pass looks names up
// hundreds of thousands of times in a large directory, so the table stays flat and small.
struct ShortKeySet {
  struct Slot {
    char bytes[15];
    uint8_t length;  // 0: empty
    uint32_t hash;
    uint64_t value;
  };
  std::vector<Slot> slots;
  size_t used = 0;

  static uint64_t hash(const char* p, size_t n) {
    uint64_t h = 1469598103934665603ULL;
    for (size_t i = 0; i < n; ++i) {
      h ^= static_cast<unsigned char>(p[i]);
      h *= 1099511628211ULL;
    }
    h ^= h >> 33;  // spread the last bytes (the numbers) over the low bits
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    return h;
  }
  void reserve(size_t n) {
    size_t size = 16;
    while (size < n * 2) size *= 2;
    slots.assign(size, Slot{});
    used = 0;
  }
  // The slot of the key: found (length set) or the empty one where it goes.
  Slot& find(const std::string& key) {
    if ((used + 1) * 2 > slots.size()) grow();
    const size_t mask = slots.size() - 1;
    uint64_t h = hash(key.data(), key.size());
    for (size_t i = h & mask;; i = (i + 1) & mask) {
      Slot& s = slots[i];
      if (s.length == 0) {
        s.hash = uint32_t(h >> 32);
        return s;
      }
      if (s.hash == uint32_t(h >> 32) && s.length == key.size() + 1 &&
          std::memcmp(s.bytes, key.data(), key.size()) == 0)
        return s;
    }
  }
  // Inserts the key with `value`; false when it was there already.
  bool insert(const std::string& key, uint64_t value, uint64_t** stored = nullptr) {
    Slot& s = find(key);
    if (stored) *stored = &s.value;
    if (s.length) return false;
    std::memcpy(s.bytes, key.data(), key.size());
    s.length = uint8_t(key.size() + 1);
    s.value = value;
    ++used;
    return true;
  }
  void grow() {
    std::vector<Slot> old;
    old.swap(slots);
    reserve(old.size());
    for (const Slot& s : old) {
      if (!s.length) continue;
      insert(std::string(s.bytes, s.length - 1u), s.value);
    }
  }
};

// The 8.3 names handed out so far: 8-byte slots (hash, index into the names) keep the table
// within the processor's caches for directories of a hundred thousand names.
struct TakenNames {
  std::vector<uint64_t> slots;
  const std::vector<std::string>* names = nullptr;
  const std::vector<std::string>* reserved = nullptr;  // indexes past `names` point here
  const std::string& nameAt(size_t index) const {
    return index < names->size() ? (*names)[index] : (*reserved)[index - names->size()];
  }
  void reserve(size_t n) {
    size_t size = 16;
    while (size < n * 2) size *= 2;
    slots.assign(size, 0);
  }
  // Takes `name` for entry `index` (names[index] is set by the caller on success).
  bool take(const std::string& name, size_t index) {
    const size_t mask = slots.size() - 1;
    uint64_t h = ShortKeySet::hash(name.data(), name.size());
    uint32_t tag = uint32_t(h >> 32);
    for (size_t i = h & mask;; i = (i + 1) & mask) {
      uint64_t slot = slots[i];
      if (slot == 0) {
        slots[i] = (uint64_t(tag) << 32) | (uint64_t(index) + 1);
        return true;
      }
      if (uint32_t(slot >> 32) == tag && nameAt(uint32_t(slot) - 1) == name) return false;
    }
  }
};

}  // namespace

void makeShortNames(const std::vector<std::string>& sortedHosts, std::vector<std::string>* out,
                    const std::vector<std::string>* remembered,
                    const std::vector<std::string>* reserved) {
  const size_t n = sortedHosts.size();
  out->assign(n, std::string());
  static const std::vector<std::string> kNone;
  TakenNames used;
  used.names = out;
  used.reserved = reserved ? reserved : &kNone;
  used.reserve(n + 1 + used.reserved->size());
  std::vector<bool> done(n, false);
  // Names handed out by an earlier read stay with their host names; the aliases of host names
  // that have gone stay taken.
  if (remembered) {
    for (size_t i = 0; i < n; ++i) {
      if ((*remembered)[i].empty()) continue;
      (*out)[i] = (*remembered)[i];
      done[i] = used.take((*out)[i], i);
      if (!done[i]) (*out)[i].clear();
    }
  }
  for (size_t k = 0; k < used.reserved->size(); ++k) used.take((*used.reserved)[k], n + k);
  // Plain names first, so that no alias takes a name a later host name shows as itself.
  for (size_t i = 0; i < n; ++i) {
    if (done[i] || sortedHosts[i].size() > 12) continue;
    std::string u = asciiUpper(sortedHosts[i]);
    if (isValid83(u) && used.take(u, i)) {
      (*out)[i] = u;
      done[i] = true;
    }
  }
  // Aliases in natural order. For one numbered prefix the lowest free number only grows while
  // names are handed out, so each prefix resumes where it stopped: the whole pass stays linear.
  ShortKeySet nextNumber;
  nextNumber.reserve(64);
  std::string name, key;
  for (size_t i = 0; i < n; ++i) {
    if (done[i]) continue;
    AliasParts p = aliasParts(sortedHosts[i]);
    unsigned long low = 1, high = 10;
    bool given = false;
    for (int digits = 1; digits <= 7 && !given; ++digits, low = high, high *= 10) {
      size_t keep = std::min<size_t>(p.base.size(), size_t(8 - 1 - digits));
      key.assign(p.base, 0, keep);
      key.push_back('|');
      key += p.ext;
      key.push_back(char('0' + digits));
      uint64_t* next = nullptr;
      nextNumber.insert(key, low, &next);
      while (*next < high) {
        char number[12];
        int len = 0;
        for (uint64_t v = *next; v; v /= 10) number[11 - len++] = char('0' + v % 10);
        number[11 - len++] = '~';
        name.assign(p.base, 0, keep);
        name.append(number + 12 - len, size_t(len));
        if (!p.ext.empty()) {
          name.push_back('.');
          name += p.ext;
        }
        ++*next;
        if (used.take(name, i)) {
          (*out)[i] = name;
          given = true;
          break;
        }
      }
    }
    if (!given) (*out)[i] = "_";  // ten million names with one prefix: never reached in practice
  }
}

int DirCache::findShort(const char* shortName) const {
  auto it = std::lower_bound(entries.begin(), entries.end(), shortName,
                             [](const DirEntry& e, const char* s) { return std::strcmp(e.shortName, s) < 0; });
  if (it == entries.end() || std::strcmp(it->shortName, shortName) != 0) return -1;
  return int(it - entries.begin());
}

namespace {

// FNV-1a over the bytes, ASCII letters folded to upper case when asked.
uint32_t hashName(const std::string& s, bool fold) {
  uint64_t h = 1469598103934665603ULL;
  for (char c : s) {
    h ^= static_cast<unsigned char>(fold ? upperAscii(c) : c);
    h *= 1099511628211ULL;
  }
  return uint32_t(h ^ (h >> 32));
}

bool sameName(const std::string& a, const std::string& b, bool fold) {
  if (a.size() != b.size()) return false;
  if (!fold) return a == b;
  for (size_t i = 0; i < a.size(); ++i)
    if (upperAscii(a[i]) != upperAscii(b[i])) return false;
  return true;
}

// Indexes the entries in the order `bytewise` gives (bytewise[k] = entry of the k-th host name
// in bytewise order); a key already present keeps its first entry.
void buildIndex(const std::vector<DirEntry>& entries, const std::vector<uint32_t>& bytewise,
                bool fold, std::vector<uint64_t>* index) {
  size_t size = 16;
  while (size < entries.size() * 2) size *= 2;
  index->assign(size, 0);
  const size_t mask = size - 1;
  for (uint32_t k : bytewise) {
    uint32_t h = hashName(entries[k].host, fold);
    for (size_t i = h & mask;; i = (i + 1) & mask) {
      uint64_t slot = (*index)[i];
      if (slot == 0) {
        (*index)[i] = (uint64_t(h) << 32) | (uint64_t(k) + 1);
        break;
      }
      if (uint32_t(slot >> 32) == h && sameName(entries[uint32_t(slot) - 1].host, entries[k].host, fold))
        break;
    }
  }
}

int findIndexed(const std::vector<DirEntry>& entries, const std::vector<uint64_t>& index,
                const std::string& name, bool fold) {
  if (index.empty()) return -1;
  const size_t mask = index.size() - 1;
  uint32_t h = hashName(name, fold);
  for (size_t i = h & mask;; i = (i + 1) & mask) {
    uint64_t slot = index[i];
    if (slot == 0) return -1;
    if (uint32_t(slot >> 32) == h && sameName(entries[uint32_t(slot) - 1].host, name, fold))
      return int(uint32_t(slot) - 1);
  }
}

}  // namespace

int DirCache::findHost(const std::string& host) const { return findIndexed(entries, byHost, host, false); }
int DirCache::findFolded(const std::string& name) const { return findIndexed(entries, byUpper, name, true); }

namespace {

constexpr size_t kCachedDirs = 24;

// The 8.3 names a directory's host names were given, kept for the whole run.
struct NameMemory {
  struct Given {
    std::string shortName;
    uint32_t seen;  // the read that last found the host name
  };
  std::unordered_map<std::string, Given> byHost;
  uint32_t reads = 0;
};

struct CacheStore {
  std::list<std::shared_ptr<DirCache>> lru;  // most recently used first
  std::unordered_map<std::string, NameMemory> memory;  // by host directory
};

CacheStore& store() {
  static CacheStore s;
  return s;
}

bool sameStamp(const DirCache& c, const struct stat& st) {
  return c.dev == st.st_dev && c.ino == st.st_ino && c.mtime.tv_sec == st.st_mtim.tv_sec &&
         c.mtime.tv_nsec == st.st_mtim.tv_nsec;
}

// Sorts host names bytewise, eight bytes at a time: each pass compares packed integers held
// side by side and reads every name once, instead of chasing each name's bytes at every
// comparison, which keeps a sort of a hundred thousand names near linear in practice.
struct ChunkKey {
  uint64_t chunk;
  uint32_t index;
};

uint64_t chunkAt(const std::string& s, size_t offset) {
  uint64_t v = 0;
  for (size_t i = 0; i < 8; ++i) {
    v <<= 8;
    if (offset + i < s.size()) v |= static_cast<unsigned char>(s[offset + i]);
  }
  return v;
}

void sortChunks(const std::vector<std::string>& names, ChunkKey* first, ChunkKey* last, size_t offset) {
  for (ChunkKey* k = first; k != last; ++k) k->chunk = chunkAt(names[k->index], offset);
  std::sort(first, last, [](const ChunkKey& a, const ChunkKey& b) { return a.chunk < b.chunk; });
  for (ChunkKey* run = first; run != last;) {
    ChunkKey* end = run + 1;
    while (end != last && end->chunk == run->chunk) ++end;
    // Names equal so far and longer than this chunk are told apart by the next one; names that
    // end within it are equal (a directory holds each name once) or shorter, already first.
    if (end - run > 1) {
      ChunkKey* longer = std::stable_partition(run, end, [&](const ChunkKey& k) {
        return names[k.index].size() <= offset + 8;
      });
      std::sort(run, longer, [&](const ChunkKey& a, const ChunkKey& b) {
        return names[a.index].size() < names[b.index].size();
      });
      if (end - longer > 1) sortChunks(names, longer, end, offset + 8);
    }
    run = end;
  }
}

// The key whose bytewise order is the natural order of host names: a run of digits becomes '0',
// its length without leading zeros (plus one, so no key holds a NUL), then those digits; the host
// name itself follows a NUL, so that equal keys (a01 and a1) still keep one order.
void naturalKey(const std::string& host, std::string* key) {
  key->clear();
  size_t i = 0;
  while (i < host.size()) {
    if (host[i] < '0' || host[i] > '9') {
      key->push_back(host[i++]);
      continue;
    }
    size_t start = i;
    while (i < host.size() && host[i] >= '0' && host[i] <= '9') ++i;
    size_t first = start;
    while (first < i && host[first] == '0') ++first;
    // Runs of more than 200 significant digits are taken in parts of 200.
    do {
      size_t length = std::min<size_t>(i - first, 200);
      key->push_back('0');
      key->push_back(char(length + 1));
      key->append(host, first, length);
      first += length;
    } while (first < i);
  }
  key->push_back('\0');
  *key += host;
}

void sortNatural(std::vector<std::string>* names) {
  std::vector<std::string> keys(names->size());
  for (size_t i = 0; i < keys.size(); ++i) naturalKey((*names)[i], &keys[i]);
  std::vector<ChunkKey> order(names->size());
  for (uint32_t i = 0; i < order.size(); ++i) order[i].index = i;
  if (!order.empty()) sortChunks(keys, order.data(), order.data() + order.size(), 0);
  std::vector<std::string> sorted(names->size());
  for (size_t i = 0; i < order.size(); ++i) sorted[i] = std::move((*names)[order[i].index]);
  names->swap(sorted);
}

// The 8.3 names of a directory's host names (sorted naturally), keeping those given before.
void giveShortNames(const std::string& hostDir, const std::vector<std::string>& hosts,
                    std::vector<std::string>* shorts) {
  NameMemory& memory = store().memory[hostDir];
  const uint32_t read = ++memory.reads;
  std::vector<std::string> remembered;
  std::vector<std::string> reserved;
  if (!memory.byHost.empty()) {
    remembered.resize(hosts.size());
    for (size_t i = 0; i < hosts.size(); ++i) {
      auto it = memory.byHost.find(hosts[i]);
      if (it == memory.byHost.end()) continue;
      remembered[i] = it->second.shortName;
      it->second.seen = read;
    }
    // A host name that has gone: its alias stays taken; a plain name is free again (a new file
    // of that name shows as itself, as on DOS).
    for (auto it = memory.byHost.begin(); it != memory.byHost.end();) {
      if (it->second.seen == read) {
        ++it;
        continue;
      }
      if (it->second.shortName == asciiUpper(it->first)) {
        it = memory.byHost.erase(it);
        continue;
      }
      reserved.push_back(it->second.shortName);
      ++it;
    }
  }
  makeShortNames(hosts, shorts, remembered.empty() ? nullptr : &remembered, &reserved);
  memory.byHost.reserve(hosts.size() + reserved.size());
  for (size_t i = 0; i < hosts.size(); ++i) {
    if (!remembered.empty() && !remembered[i].empty()) continue;
    memory.byHost.emplace(hosts[i], NameMemory::Given{(*shorts)[i], read});
  }
}

std::shared_ptr<DirCache> loadDir(const std::string& hostDir, const struct stat& st, int* err) {
  DIR* d = hostfs::opendir(hostDir);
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
  c->readOnlyFs = hostfs::statvfs(hostDir, &vfs) == 0 && (vfs.f_flag & ST_RDONLY) != 0;
  std::vector<std::string> hosts;
  std::vector<uint8_t> types;  // beside hosts, until the names are sorted
  errno = 0;
  while (struct dirent* e = readdir(d)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    hosts.emplace_back(e->d_name);
    types.push_back(e->d_type);
  }
  std::vector<std::string> readOrder(hosts);
  int readErr = errno;
  closedir(d);
  if (readErr != 0) {
    if (err) *err = readErr;
    return nullptr;
  }
  sortNatural(&hosts);
  std::vector<std::string> shorts;
  giveShortNames(hostDir, hosts, &shorts);
  c->entries.resize(hosts.size());
  std::vector<uint32_t> order(hosts.size());
  for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return shorts[a] < shorts[b]; });
  for (uint32_t k = 0; k < order.size(); ++k) {
    uint32_t i = order[k];
    DirEntry& de = c->entries[k];
    de.host = std::move(hosts[i]);
    std::memset(de.shortName, 0, sizeof de.shortName);
    std::memcpy(de.shortName, shorts[i].data(), std::min<size_t>(shorts[i].size(), 12));
  }
  // Case-insensitive lookups find the first host name in natural order: index them in that
  // order (order[] maps natural position to 8.3 position, inverted here).
  std::vector<uint32_t> position(order.size());
  for (uint32_t k = 0; k < order.size(); ++k) position[order[k]] = k;
  buildIndex(c->entries, position, false, &c->byHost);
  buildIndex(c->entries, position, true, &c->byUpper);
  for (size_t i = 0; i < readOrder.size(); ++i) {
    int k = c->findHost(readOrder[i]);
    if (k >= 0) c->entries[size_t(k)].type = types[i];
  }
  return c;
}

}  // namespace

std::shared_ptr<DirCache> dirCache(const std::string& hostDir, int* err) {
  struct stat st;
  if (hostfs::stat(hostDir, &st) != 0) {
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

void clearCaches() {
  store().lru.clear();
  store().memory.clear();
}

bool lookupName(const DirCache& dir, const std::string& typed, std::string* host) {
  // An 8.3 name as the program shows it (upper case) is the entry shown under it, even where
  // another host name is spelt the same: that one shows under an alias of its own.
  if (typed.size() <= 12) {
    int shown = dir.findShort(typed.c_str());
    if (shown >= 0) {
      *host = dir.entries[size_t(shown)].host;
      return true;
    }
  }
  int exact = dir.findHost(typed);
  if (exact >= 0) {
    *host = dir.entries[size_t(exact)].host;
    return true;
  }
  int folded = dir.findFolded(typed);
  if (folded >= 0) {
    *host = dir.entries[size_t(folded)].host;
    return true;
  }
  std::string upper = asciiUpper(typed);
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
  int k = c->findHost(host);
  if (k < 0) return false;
  std::memcpy(out, c->entries[size_t(k)].shortName, 13);
  return true;
}

}  // namespace dosfs
