/*
 * Turns bytes and grapheme clusters into the 32-bit character a cell stores, and back into bytes,
 * code points or UTF-8. Values below kClusterIdBase are code points themselves; higher ones index
 * a process-wide pool that clusterCharacter fills and cellCodePoints reads. Pool entries are never
 * removed, so an id stays good for the whole run.
 */
#include "platform/cells.h"

#include <string>
#include <unordered_map>
#include <vector>

#include "platform/cp437.h"

namespace {

struct Cp437Cells {
  char32_t ch[256];
  Cp437Cells() {
    for (int i = 0; i < 256; ++i) ch[i] = cp437ToUnicode(static_cast<uint8_t>(i));
    ch[0x00] = 0x0000;
    ch[0xFF] = 0x00A0;
  }
};
const Cp437Cells kCp437Cells;

constexpr size_t kPoolRoom = 65536;

struct ClusterPool {
  std::vector<char32_t> points;
  std::vector<uint32_t> starts;  // cluster i: points[starts[i] .. starts[i + 1])
  std::unordered_map<std::u32string, uint32_t> ids;
  // The leading 0 is the first cluster's start, so starts holds one entry more than there are
  // clusters.
  ClusterPool() { starts.push_back(0); }
};

ClusterPool& pool() {
  static ClusterPool p;
  return p;
}

}  // namespace

Cell cp437Cell(uint8_t ch, uint8_t attr) { return Cell{kCp437Cells.ch[ch], attr, 0}; }

char32_t cellBase(const Cell& cell) {
  if (cell.flags & kCellTail) return 0;
  if (cell.ch < kClusterIdBase) return cell.ch;
  size_t count = 0;
  const char32_t* cp = cellCodePoints(cell, &count);
  return count ? cp[0] : 0;
}

uint8_t cellByte(const Cell& cell) {
  if (cell.flags & kCellTail) return ' ';
  const char32_t ch = cell.ch;
  if (ch >= 0x20 && ch < 0x7F) return static_cast<uint8_t>(ch);
  if (ch == 0) return 0;
  if (ch >= kClusterIdBase) return 0xFE;
  const int b = cp437FromUnicode(ch);
  return b < 0 ? 0xFE : static_cast<uint8_t>(b);
}

char32_t clusterCharacter(const char32_t* cp, size_t count) {
  if (count == 0) return ' ';
  if (count == 1) return cp[0];
  ClusterPool& p = pool();
  std::u32string key(cp, count);
  auto found = p.ids.find(key);
  if (found != p.ids.end()) return kClusterIdBase + found->second;
  if (p.ids.size() >= kPoolRoom) return cp[0];
  // With starts at {0, 2} one cluster exists and the new id is 1; adding three points makes starts
  // {0, 2, 5}.
  const uint32_t id = static_cast<uint32_t>(p.starts.size() - 1);
  p.points.insert(p.points.end(), cp, cp + count);
  p.starts.push_back(static_cast<uint32_t>(p.points.size()));
  p.ids.emplace(std::move(key), id);
  return kClusterIdBase + id;
}

// The pointer leads into the cell itself or into the pool, so it holds only while the cell lives
// and until clusterCharacter next adds a cluster, which may move the points.
const char32_t* cellCodePoints(const Cell& cell, size_t* count) {
  if (cell.flags & kCellTail) {
    *count = 0;
    return nullptr;
  }
  if (cell.ch < kClusterIdBase) {
    *count = 1;
    return &cell.ch;
  }
  const ClusterPool& p = pool();
  const uint32_t id = cell.ch - kClusterIdBase;
  // A cluster ends where the next start stands; an id the pool never gave out yields no code
  // points.
  if (id + 1 >= p.starts.size()) {
    *count = 0;
    return nullptr;
  }
  *count = p.starts[id + 1] - p.starts[id];
  return p.points.data() + p.starts[id];
}

void appendCellUtf8(std::string& out, const Cell& cell) {
  size_t count = 0;
  const char32_t* cp = cellCodePoints(cell, &count);
  if (count == 0) {
    out.push_back(' ');
    return;
  }
  for (size_t i = 0; i < count; ++i) {
    char32_t c = cp[i];
    if (c == 0 || c == 0xA0) c = ' ';
    else if (c < 0x20 || (c >= 0x7F && c < 0xA0)) c = 0xFFFD;
    appendUtf8(out, c);
  }
}
