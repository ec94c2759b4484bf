#include "platform/text_charset.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>

#include "platform/cp437.h"
#include "platform/dos_files.h"

namespace {

// The bytes after a block's first non-ASCII byte that make a sample large enough; a block that
// ends sooner is followed by a look ahead.
constexpr uint32_t kEnoughBytes = 4096;

// Positions of the user's box characters.
enum : uint8_t {
  boxTopLeft = 0, boxTopRight, boxBottomLeft, boxBottomRight, boxCross, boxVertical,
  boxHorizontal, boxLeftTee, boxRightTee, boxTopTee, boxBottomTee, boxOther,
};

// U+2500-U+257F by shape.
struct BoxTable {
  uint8_t slot[128];
};

constexpr BoxTable makeBoxTable() {
  BoxTable t{};
  for (int i = 0; i < 128; ++i) t.slot[i] = boxOther;
  auto set = [&t](int from, int to, uint8_t slot) {
    for (int i = from; i <= to; ++i) t.slot[i - 0x2500] = slot;
  };
  set(0x2500, 0x2501, boxHorizontal);
  set(0x2502, 0x2503, boxVertical);
  set(0x2504, 0x2505, boxHorizontal);
  set(0x2506, 0x2507, boxVertical);
  set(0x2508, 0x2509, boxHorizontal);
  set(0x250A, 0x250B, boxVertical);
  set(0x250C, 0x250F, boxTopLeft);
  set(0x2510, 0x2513, boxTopRight);
  set(0x2514, 0x2517, boxBottomLeft);
  set(0x2518, 0x251B, boxBottomRight);
  set(0x251C, 0x2523, boxLeftTee);
  set(0x2524, 0x252B, boxRightTee);
  set(0x252C, 0x2533, boxTopTee);
  set(0x2534, 0x253B, boxBottomTee);
  set(0x253C, 0x254B, boxCross);
  set(0x254C, 0x254D, boxHorizontal);
  set(0x254E, 0x254F, boxVertical);
  set(0x2550, 0x2550, boxHorizontal);
  set(0x2551, 0x2551, boxVertical);
  set(0x2552, 0x2554, boxTopLeft);
  set(0x2555, 0x2557, boxTopRight);
  set(0x2558, 0x255A, boxBottomLeft);
  set(0x255B, 0x255D, boxBottomRight);
  set(0x255E, 0x2560, boxLeftTee);
  set(0x2561, 0x2563, boxRightTee);
  set(0x2564, 0x2566, boxTopTee);
  set(0x2567, 0x2569, boxBottomTee);
  set(0x256A, 0x256C, boxCross);
  set(0x256D, 0x256D, boxTopLeft);
  set(0x256E, 0x256E, boxTopRight);
  set(0x256F, 0x256F, boxBottomRight);
  set(0x2570, 0x2570, boxBottomLeft);
  for (int i = 0x2574; i <= 0x257F; ++i) t.slot[i - 0x2500] = (i & 1) ? boxVertical : boxHorizontal;
  return t;
}
constexpr BoxTable kBoxTable = makeBoxTable();
static_assert(kBoxTable.slot[0x50] == boxHorizontal && kBoxTable.slot[0x57] == boxTopRight &&
              kBoxTable.slot[0x6C] == boxCross && kBoxTable.slot[0x75] == boxVertical);

// Scans a sample from its first non-ASCII byte on: counts its non-ASCII bytes and its invalid
// sequences (a broken sequence counts once, with the bytes it took), records whether a sequence
// was seen that code page 437 text would not give, and how many bytes at the end start a sequence
// the sample cuts off.
struct Scan {
  bool strong = false;
  uint32_t likely = 0;  // pairs that a code-page-437 text gives only rarely
  uint32_t cutTail = 0;
  uint32_t nonAscii = 0;
  uint32_t invalid = 0;
};

Scan scanUtf8(const uint8_t* p, uint32_t n) {
  Scan s;
  uint32_t i = 0;
  while (i < n) {
    const uint8_t b = p[i];
    if (b < 0x80) {
      ++i;
      continue;
    }
    const uint8_t len = utf8SequenceLength(b);
    if (len == 0) {
      ++s.invalid;
      ++s.nonAscii;
      ++i;
      continue;
    }
    const uint32_t avail = n - i < len ? n - i : len;
    uint32_t good = 1;
    for (uint32_t k = 1; k < avail; ++k) {
      const uint8_t c = p[i + k];
      bool ok = utf8Continuation(c);
      if (k == 1) {
        if (b == 0xE0) ok = c >= 0xA0 && c <= 0xBF;
        if (b == 0xED) ok = c >= 0x80 && c <= 0x9F;
        if (b == 0xF0) ok = c >= 0x90 && c <= 0xBF;
        if (b == 0xF4) ok = c >= 0x80 && c <= 0x8F;
      }
      if (!ok) break;
      ++good;
    }
    if (good < avail) {
      ++s.invalid;
      s.nonAscii += good;
      i += good;
      continue;
    }
    if (avail < len) {
      s.cutTail = avail;
      return s;
    }
    s.nonAscii += len;
    // Two code-page-437 graphics in a row ("═╗", "─┐") read as a valid pair and prove nothing; a
    // graphic before an accented letter ("═é") is rare there, so it takes two such pairs; a lead
    // byte 0xC2 or 0xC3 (accented Latin letters) and the longer sequences prove UTF-8.
    if (len > 2 || b <= 0xC3) s.strong = true;
    else if (p[i + 1] < 0xB0) ++s.likely;
    i += len;
  }
  return s;
}

// A sample is UTF-8 when it shows UTF-8 that code page 437 would not give and at most one in
// kInvalidShare of its non-ASCII bytes starts an invalid sequence.
constexpr uint32_t kInvalidShare = 50;

bool utf8Sample(bool strong, uint32_t likely, uint32_t nonAscii, uint32_t invalid) {
  if (!strong && likely < 2) return false;
  return invalid * kInvalidShare <= nonAscii;
}

uint32_t firstNonAscii(const uint8_t* p, uint32_t n) {
  uint32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t w;
    std::memcpy(&w, p + i, 8);
    if (w & 0x8080808080808080ull) break;
  }
  while (i < n && p[i] < 0x80) ++i;
  return i;
}

uint8_t decide(const uint8_t* data, uint32_t count, uint16_t handle, bool mayReadAhead) {
  const uint32_t first = firstNonAscii(data, count);
  if (first == count) return charsetUndecided;
  // The sample: the bytes from the first non-ASCII one on, as far as kEnoughBytes, whether the
  // block holds them or the look ahead reads them, so that where a block ends never matters.
  const uint32_t inBlock = count - first < kEnoughBytes ? count - first : kEnoughBytes;
  const Scan s = scanUtf8(data + first, inBlock);
  if (mayReadAhead && inBlock < kEnoughBytes) {
    // The block's cut tail and what follows the block, up to the sample's length.
    static uint8_t more[kEnoughBytes + 4];
    const uint32_t keep = s.cutTail;
    std::memcpy(more, data + count - keep, keep);
    const uint16_t got = dosReadAhead(handle, more + keep, static_cast<uint16_t>(kEnoughBytes - inBlock));
    const Scan t = scanUtf8(more, keep + got);
    return utf8Sample(s.strong || t.strong, s.likely + t.likely, s.nonAscii + t.nonAscii, s.invalid + t.invalid)
               ? charsetUtf8
               : charsetCp437;
  }
  return utf8Sample(s.strong, s.likely, s.nonAscii, s.invalid) ? charsetUtf8 : charsetCp437;
}

}  // namespace

const char* charsetSettingUnknown() {
  const char* v = std::getenv("QUILCHARSET");
  if (!v || *v == 0 || strcasecmp(v, "auto") == 0) return nullptr;
  if (strcasecmp(v, "cp437") == 0 || strcasecmp(v, "437") == 0) return nullptr;
  if (strcasecmp(v, "utf-8") == 0 || strcasecmp(v, "utf8") == 0) return nullptr;
  return v;
}

uint8_t charsetSetting() {
  const char* v = std::getenv("QUILCHARSET");
  if (!v) return charsetUndecided;
  if (strcasecmp(v, "cp437") == 0 || strcasecmp(v, "437") == 0) return charsetCp437;
  if (strcasecmp(v, "utf-8") == 0 || strcasecmp(v, "utf8") == 0) return charsetUtf8;
  return charsetUndecided;
}

uint8_t charsetAfterBlock(uint8_t current, uint16_t handle, const uint8_t* data, uint32_t count) {
  if (current != charsetUndecided) return current;
  return decide(data, count, handle, true);
}

uint8_t charsetOfBytes(const uint8_t* data, uint32_t count) { return decide(data, count, 0, false); }

uint8_t utf8Step(Utf8Decoder& d, uint8_t b, char32_t* cp) {
  if (d.need == 0) {
    const uint8_t len = utf8SequenceLength(b);
    if (len == 0) return utf8Invalid;  // a stray continuation or a byte no sequence starts with
    d.length = len;
    d.need = static_cast<uint8_t>(len - 1);
    d.have = 1;
    d.cp = b & (len == 2 ? 0x1F : len == 3 ? 0x0F : 0x07);
    return utf8More;
  }
  bool ok = utf8Continuation(b);
  if (ok && d.have == 1) {
    const uint8_t lead = static_cast<uint8_t>(d.length == 3 ? 0xE0 | d.cp : d.length == 4 ? 0xF0 | d.cp : 0);
    if (lead == 0xE0) ok = b >= 0xA0;
    if (lead == 0xED) ok = b <= 0x9F;
    if (lead == 0xF0) ok = b >= 0x90;
    if (lead == 0xF4) ok = b <= 0x8F;
  }
  if (!ok) {
    d.need = 0;
    return utf8InvalidThen;
  }
  d.cp = (d.cp << 6) | (b & 0x3F);
  ++d.have;
  if (--d.need != 0) return utf8More;
  *cp = d.cp;
  return utf8Character;
}

uint8_t cp437ForCharacter(char32_t cp, uint8_t out[3], bool screen) {
  switch (cp) {
    case 0x2010: case 0x2011: case 0x2012: case 0x2013: case 0x2014: case 0x2015: case 0x2212:
      out[0] = '-';
      return 1;
    case 0x2018: case 0x2019: case 0x201A: case 0x201B: case 0x2032:
      out[0] = '\'';
      return 1;
    case 0x201C: case 0x201D: case 0x201E: case 0x201F: case 0x2033:
      out[0] = '"';
      return 1;
    case 0x2039: out[0] = '<'; return 1;
    case 0x203A: out[0] = '>'; return 1;
    case 0x2026:
      out[0] = out[1] = out[2] = '.';
      return 3;
    case 0x00A0: case 0x2002: case 0x2003: case 0x2007: case 0x2009: case 0x202F:
      out[0] = ' ';
      return 1;
    case 0x2022: out[0] = 0xF9; return 1;  // the bullet's slot 0x07 is the bell on a printer
    case 0xFEFF: return 0;
    default: break;
  }
  const int ch = cp437FromUnicode(cp);
  if (ch < 0) {
    out[0] = kCp437Replacement;
  } else if (ch >= 0x80 || screen) {
    out[0] = static_cast<uint8_t>(ch);
  } else {
    out[0] = static_cast<uint8_t>(cp437Ascii(static_cast<uint8_t>(ch)));
  }
  return 1;
}

uint8_t boxSlotOfCharacter(char32_t cp) {
  if (cp >= 0x2500 && cp <= 0x257F) return kBoxTable.slot[cp - 0x2500];
  return boxOther;
}

size_t cp437ToUtf8Text(const uint8_t* in, size_t count, uint8_t* out) {
  size_t at = 0;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t b = in[i];
    if (b < 0x80) {
      out[at++] = b;  // ASCII and the control bytes that lay out the text (CR, LF, FF, TAB)
      continue;
    }
    const char32_t cp = b == 0xFF ? char32_t{0xA0} : cp437ToUnicode(b);
    if (cp < 0x800) {
      out[at++] = static_cast<uint8_t>(0xC0 | (cp >> 6));
      out[at++] = static_cast<uint8_t>(0x80 | (cp & 0x3F));
    } else {
      out[at++] = static_cast<uint8_t>(0xE0 | (cp >> 12));
      out[at++] = static_cast<uint8_t>(0x80 | ((cp >> 6) & 0x3F));
      out[at++] = static_cast<uint8_t>(0x80 | (cp & 0x3F));
    }
  }
  return at;
}

namespace {
constexpr uint8_t kReplacementUtf8[3] = {0xEF, 0xBF, 0xBD};

inline void appendUtf8Bytes(char32_t cp, uint8_t* out, size_t* at) {
  size_t n = *at;
  if (cp < 0x800) {
    out[n++] = static_cast<uint8_t>(0xC0 | (cp >> 6));
  } else if (cp < 0x10000) {
    out[n++] = static_cast<uint8_t>(0xE0 | (cp >> 12));
    out[n++] = static_cast<uint8_t>(0x80 | ((cp >> 6) & 0x3F));
  } else {
    out[n++] = static_cast<uint8_t>(0xF0 | (cp >> 18));
    out[n++] = static_cast<uint8_t>(0x80 | ((cp >> 12) & 0x3F));
    out[n++] = static_cast<uint8_t>(0x80 | ((cp >> 6) & 0x3F));
  }
  out[n++] = static_cast<uint8_t>(0x80 | (cp & 0x3F));
  *at = n;
}

inline size_t putReplacementText(uint8_t* out, size_t at) {
  std::memcpy(out + at, kReplacementUtf8, 3);
  return at + 3;
}
}  // namespace

namespace {

// cp437ForCharacter for a printer, by table: U+0000-U+07FF, then U+2000-U+26FF, then one entry
// for the byte-order mark, then one for everything else (the replacement mark; from U+0800 up the
// page has nothing else). 0 where cp437ForCharacter gives no byte or three (the byte-order mark,
// "…").
constexpr uint32_t kPrinterHigh = 0x800;
constexpr uint32_t kPrinterByteOrderMark = kPrinterHigh + 0x700;
constexpr uint32_t kPrinterOther = kPrinterByteOrderMark + 1;
struct PrinterTable {
  uint8_t byte[kPrinterOther + 1];
};

PrinterTable makePrinterTable() {
  PrinterTable t{};
  uint8_t out[3];
  for (char32_t cp = 0; cp < 0x80; ++cp) t.byte[cp] = static_cast<uint8_t>(cp);
  for (char32_t cp = 0x80; cp < 0x800; ++cp) t.byte[cp] = cp437ForCharacter(cp, out, false) == 1 ? out[0] : 0;
  for (char32_t cp = 0x2000; cp < 0x2700; ++cp)
    t.byte[kPrinterHigh + cp - 0x2000] = cp437ForCharacter(cp, out, false) == 1 ? out[0] : 0;
  t.byte[kPrinterOther] = kCp437Replacement;
  return t;
}

inline uint32_t printerIndex(char32_t cp) {
  const uint32_t other = cp == 0xFEFF ? kPrinterByteOrderMark : kPrinterOther;
  const uint32_t high = cp - 0x2000 < 0x700 ? kPrinterHigh + (cp - 0x2000) : other;
  return cp < 0x800 ? cp : high;
}

const PrinterTable& printerTable() {
  static const PrinterTable table = makePrinterTable();
  return table;
}

}  // namespace

namespace {

// The sequence of two to four bytes at p[i] (of `n`) when it is whole and valid: its length and
// character; 0 otherwise.
inline uint8_t sequenceAt(const uint8_t* p, size_t i, size_t n, char32_t* cp) {
  const uint8_t b = p[i];
  const uint8_t length = utf8SequenceLength(b);
  if (length == 0 || n - i < length) return 0;
  const uint8_t c1 = p[i + 1];
  if (!utf8Continuation(c1) || (b == 0xE0 && c1 < 0xA0) || (b == 0xED && c1 > 0x9F) ||
      (b == 0xF0 && c1 < 0x90) || (b == 0xF4 && c1 > 0x8F))
    return 0;
  if (length == 2) {
    *cp = (char32_t{b} & 0x1F) << 6 | (c1 & 0x3Fu);
    return 2;
  }
  const uint8_t c2 = p[i + 2];
  if (!utf8Continuation(c2)) return 0;
  if (length == 3) {
    *cp = (char32_t{b} & 0x0F) << 12 | char32_t{c1 & 0x3Fu} << 6 | (c2 & 0x3Fu);
    return 3;
  }
  const uint8_t c3 = p[i + 3];
  if (!utf8Continuation(c3)) return 0;
  *cp = (char32_t{b} & 0x07) << 18 | char32_t{c1 & 0x3Fu} << 12 | char32_t{c2 & 0x3Fu} << 6 | (c3 & 0x3Fu);
  return 4;
}

// From p[i] on: past the ASCII bytes, eight at a time.
inline size_t skipAscii(const uint8_t* p, size_t i, size_t n) {
  while (i + 8 <= n) {
    uint64_t w;
    std::memcpy(&w, p + i, 8);
    if (w & 0x8080808080808080ull) break;
    i += 8;
  }
  while (i < n && p[i] < 0x80) ++i;
  return i;
}

}  // namespace

uint8_t utf8CharacterAt(const uint8_t* p, size_t n, char32_t* cp) { return n == 0 ? 0 : sequenceAt(p, 0, n, cp); }

size_t utf8ValidLength(const uint8_t* p, size_t n) {
  size_t i = 0;
  for (;;) {
    i = skipAscii(p, i, n);
    if (i == n) return n;
    char32_t cp = 0;
    const uint8_t length = sequenceAt(p, i, n, &cp);
    if (length == 0) return i;
    i += length;
  }
}

namespace {

// UTF-8 to code page 437 for a printer while the characters are whole and valid; returns how
// many bytes were taken and adds what went out to *at. (The formatter converts a file's text for
// raw routes itself; this serves a UTF-8 stream that a raw route is handed as such.)
size_t validUtf8ToCp437(const uint8_t* in, size_t n, uint8_t* out, size_t* at) {
  const PrinterTable& table = printerTable();
  size_t i = 0;
  size_t o = *at;
  while (i < n) {
    const size_t ascii = skipAscii(in, i, n);
    std::memcpy(out + o, in + i, ascii - i);
    o += ascii - i;
    i = ascii;
    if (i == n) break;
    char32_t cp = 0;
    const uint8_t length = sequenceAt(in, i, n, &cp);
    if (length == 0) break;
    const uint8_t byte = table.byte[printerIndex(cp)];
    if (byte != 0) {
      out[o++] = byte;
    } else {
      o += cp437ForCharacter(cp, out + o, false);
    }
    i += length;
  }
  *at = o;
  return i;
}

}  // namespace

size_t utf8ToUtf8Text(Utf8Decoder& d, const uint8_t* in, size_t count, uint8_t* out) {
  size_t at = 0;
  size_t i = 0;
  while (i < count) {
    if (d.need == 0) {
      // Valid characters as they are.
      const size_t valid = utf8ValidLength(in + i, count - i);
      std::memcpy(out + at, in + i, valid);
      at += valid;
      i += valid;
      if (i == count) break;
    }
    char32_t cp = 0;
    const uint8_t step = utf8Step(d, in[i], &cp);
    if (step == utf8More) {
      ++i;
    } else if (step == utf8Character) {
      appendUtf8Bytes(cp, out, &at);
      ++i;
    } else if (step == utf8Invalid) {
      at = putReplacementText(out, at);
      ++i;
    } else {
      at = putReplacementText(out, at);  // the byte is taken again
    }
  }
  return at;
}

size_t utf8ToCp437(Utf8Decoder& d, const uint8_t* in, size_t count, uint8_t* out) {
  size_t at = 0;
  size_t i = 0;
  while (i < count) {
    if (d.need == 0) {
      i += validUtf8ToCp437(in + i, count - i, out, &at);
      if (i == count) break;
    }
    char32_t cp = 0;
    const uint8_t step = utf8Step(d, in[i], &cp);
    if (step == utf8More) {
      ++i;
    } else if (step == utf8Character) {
      at += cp437ForCharacter(cp, out + at, false);
      ++i;
    } else {
      out[at++] = kCp437Replacement;
      if (step == utf8Invalid) ++i;
    }
  }
  return at;
}
