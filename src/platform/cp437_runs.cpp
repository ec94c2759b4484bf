// UTF-8 text to code page 437 for the formatter's block path on raw routes: runs of characters,
// one byte each (the escape byte for those that give no byte, several or a blank look-alike).
// Text with an accented letter or a box line every few words is the common case, so the work per
// character is kept free of branches on the text where the CPU allows it: 64 bytes at a time, the continuation bytes squeezed out by byte shuffles, the lead
// bytes written over with their page byte from one table look-up each.
#include <cstring>

#include "platform/text_charset.h"

#include "platform/simd.h"
#if QM_AVX2
#include <immintrin.h>
#elif QM_SSE2
#include <emmintrin.h>
#endif

namespace {

// The byte in a run of the characters, by a 16-bit key, 0 for every other key: a two-byte
// character (lead 0xC2-0xDF) by its two bytes, lead first; a three-byte character with the lead
// 0xE2 (U+2000-U+2FFF: punctuation, arrows, box drawing, blocks) by the two bytes after the lead.
// The low byte tells the two apart (0xC2-0xDF against 0x80-0xBF). A character that gives one byte
// above the blank stands as that byte; "…" (three), the byte-order mark (none) and the blank
// look-alikes (the blank run of the squeezed modes counts only real blanks) as kRunEscape.
struct RunTable {
  uint8_t byte[65536];
};

// `plainBlanks`: the blank look-alikes as blanks.
uint8_t runByte(char32_t cp, bool plainBlanks) {
  uint8_t out[3];
  if (cp437ForCharacter(cp, out, false) != 1) return kRunEscape;
  return out[0] > 0x20 || (plainBlanks && out[0] == ' ') ? out[0] : kRunEscape;
}



RunTable makeRunTable(bool plainBlanks) {
  RunTable t{};
  for (uint32_t b0 = 0xC2; b0 <= 0xDF; ++b0)
    for (uint32_t b1 = 0x80; b1 <= 0xBF; ++b1)
      t.byte[b0 | b1 << 8] = runByte((b0 & 0x1F) << 6 | (b1 & 0x3F), plainBlanks);
  for (uint32_t b1 = 0x80; b1 <= 0xBF; ++b1)
    for (uint32_t b2 = 0x80; b2 <= 0xBF; ++b2)
      t.byte[b1 | b2 << 8] = runByte(0x2000 | (b1 & 0x3F) << 6 | (b2 & 0x3F), plainBlanks);
  return t;
}

const RunTable& runTable(bool plainBlanks) {
  if (plainBlanks) {
    static const RunTable plain = makeRunTable(true);
    return plain;
  }
  static const RunTable table = makeRunTable(false);
  return table;
}

// One byte a character from in[i] on, while i < limit (a character may end past it, within n).
// Returns false when it stopped before limit at a character that takes no part in a run.
bool runPortable(const RunTable& table, const uint8_t* in, size_t n, size_t limit, uint8_t* out, size_t* at,
                 size_t* taken, RunEscapes& escapes) {
  size_t i = *taken;
  size_t o = *at;
  bool whole = true;
  while (i < limit) {
    // ASCII as it is, sixteen bytes a step (the bytes stored past it are written over).
#if QM_SSE2
    while (i + 16 <= n) {
      const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + o), x);
      const unsigned high = static_cast<unsigned>(_mm_movemask_epi8(x));
      const unsigned ascii = high == 0 ? 16 : static_cast<unsigned>(__builtin_ctz(high));
      i += ascii;
      o += ascii;
      if (high != 0) break;
    }
#endif
    while (i < n && in[i] < 0x80) out[o++] = in[i++];
    if (i >= limit) break;
    const uint8_t b0 = in[i];
    uint8_t byte = 0;
    uint8_t length = 0;
    if (b0 >= 0xC2 && b0 <= 0xDF && i + 1 < n && utf8Continuation(in[i + 1])) {
      byte = table.byte[b0 | in[i + 1] << 8];
      length = 2;
    } else if (b0 == 0xE2 && i + 2 < n && utf8Continuation(in[i + 1]) && utf8Continuation(in[i + 2])) {
      byte = table.byte[in[i + 1] | in[i + 2] << 8];
      length = 3;
    } else {
      // From U+0800 up, outside U+2000-U+2FFF, the page has nothing: the replacement mark, but
      // for the byte-order mark.
      char32_t cp = 0;
      length = utf8CharacterAt(in + i, n - i, &cp);
      if (length != 0) byte = cp == 0xFEFF ? kRunEscape : kCp437Replacement;
    }
    if (byte == 0) {
      whole = false;
      break;
    }
    if (byte == kRunEscape) {
      escapes.from[escapes.count] = static_cast<uint32_t>(i);
      escapes.to[escapes.count++] = static_cast<uint32_t>(o);
    }
    out[o++] = byte;
    i += length;
  }
  *taken = i;
  *at = o;
  return whole;
}

#if QM_AVX2

// Where an 8-byte group goes when the bytes its mask names are left out: the kept bytes' places,
// then 0x80 (a zero byte).
struct Squeeze {
  alignas(16) uint8_t shuffle[256][8];
  uint8_t kept[256];
};

constexpr Squeeze makeSqueeze() {
  Squeeze s{};
  for (int m = 0; m < 256; ++m) {
    int k = 0;
    for (int b = 0; b < 8; ++b)
      if (!((m >> b) & 1)) s.shuffle[m][k++] = static_cast<uint8_t>(b);
    s.kept[m] = static_cast<uint8_t>(k);
    for (; k < 8; ++k) s.shuffle[m][k] = 0x80;
  }
  return s;
}
constexpr Squeeze kSqueeze = makeSqueeze();

bool hasAvx2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
}
const bool kAvx2 = hasAvx2();

inline uint64_t mask64(__m256i lo, __m256i hi) __attribute__((target("avx2")));
inline uint64_t mask64(__m256i lo, __m256i hi) {
  return static_cast<uint32_t>(_mm256_movemask_epi8(lo)) |
         static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(hi))) << 32;
}

// Where the character that starts at byte p of a step goes, the step's output starting at o: its
// place less the continuation bytes before it.
__attribute__((target("bmi2,popcnt"))) inline size_t placeOf(size_t o, unsigned p, uint64_t cont) {
  return o + p - static_cast<unsigned>(__builtin_popcountll(cont & _bzhi_u64(~0ull, p)));
}

// 64 bytes a step while 68 are readable; stops at a step that needs a closer look (a lead other
// than 0xC2-0xDF and 0xE2, a broken sequence, a character outside the table), with *taken on the
// start of a character. `carry`: the continuation bytes at the next step's start that belong to
// the last character of this one.
// `fromBase`, `toBase`: where `in` and `out` stand in the call's text and output, for the escapes.
__attribute__((target("avx2,bmi,bmi2,popcnt"))) void runAvx2(const RunTable& table, const uint8_t* in, size_t n,
                                                            uint8_t* out, size_t* at, size_t* taken,
                                                            RunEscapes& escapes, size_t fromBase, size_t toBase) {
  const __m256i belowLead = _mm256_set1_epi8(-64);   // 0x80-0xBF: below -64 as signed bytes
  const __m256i fromThree = _mm256_set1_epi8(-33);   // 0xE0 and up: above -33
  const __m256i lead0xE2 = _mm256_set1_epi8(static_cast<char>(0xE2));
  const __m256i overlong = _mm256_set1_epi8(static_cast<char>(0xC0));
  const __m256i lowBitOff = _mm256_set1_epi8(static_cast<char>(0xFE));
  size_t i = *taken;
  size_t o = *at;
  uint64_t carry = 0;
  size_t lastLead = 0;  // where the last step's last character starts
  while (i + 68 <= n) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i + 32));
    const uint64_t high = mask64(a, b);
    if ((high | carry) == 0) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + o), a);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + o + 32), b);
      i += 64;
      o += 64;
      continue;
    }
    const uint64_t cont = mask64(_mm256_cmpgt_epi8(belowLead, a), _mm256_cmpgt_epi8(belowLead, b));
    const uint64_t three = high & mask64(_mm256_cmpgt_epi8(a, fromThree), _mm256_cmpgt_epi8(b, fromThree));
    const uint64_t e2 = mask64(_mm256_cmpeq_epi8(a, lead0xE2), _mm256_cmpeq_epi8(b, lead0xE2));
    const uint64_t c0c1 = mask64(_mm256_cmpeq_epi8(_mm256_and_si256(a, lowBitOff), overlong),
                                 _mm256_cmpeq_epi8(_mm256_and_si256(b, lowBitOff), overlong));
    const uint64_t lead = high & ~cont;
    // Every lead followed by as many continuation bytes as it asks for, and no others.
    if (((lead << 1) | (three << 2) | carry) != cont || c0c1 != 0) break;
    // Three-byte characters of other leads (CJK and the rest from U+0800 up) give the replacement
    // mark; 0xE0 and 0xED (overlong, surrogates), the leads of four bytes and more, and the
    // byte-order mark need a closer look.
    const uint64_t other = three & ~e2;
    if (other != 0) {
      const __m256i four = _mm256_set1_epi8(-17);  // 0xF0 and up: above -17
      const __m256i e0 = _mm256_set1_epi8(static_cast<char>(0xE0));
      const __m256i ed = _mm256_set1_epi8(static_cast<char>(0xED));
      const __m256i sa = _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(a, e0), _mm256_cmpeq_epi8(a, ed)),
                                         _mm256_cmpgt_epi8(a, four));
      const __m256i sb = _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(b, e0), _mm256_cmpeq_epi8(b, ed)),
                                         _mm256_cmpgt_epi8(b, four));
      if ((high & mask64(sa, sb)) != 0) break;
    }
    size_t squeezed = o;
#pragma GCC unroll 8
    for (unsigned g = 0; g < 8; ++g) {
      const unsigned m = static_cast<unsigned>(cont >> (8 * g)) & 0xFF;
      const __m128i x = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + i + 8 * g));
      const __m128i s = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kSqueeze.shuffle[m]));
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out + squeezed), _mm_shuffle_epi8(x, s));
      squeezed += kSqueeze.kept[m];
    }
    unsigned lowest = 0xFF;
    uint32_t* const from = escapes.from;
    uint32_t* const to = escapes.to;
    uint32_t count = escapes.count;
    for (uint64_t l = lead & ~other; l != 0; l &= l - 1) {
      const unsigned p = static_cast<unsigned>(__builtin_ctzll(l));
      uint32_t w;
      std::memcpy(&w, in + i + p, 4);
      const uint8_t byte = table.byte[(w >> ((w & 0x20) >> 2)) & 0xFFFF];
      lowest = byte < lowest ? byte : lowest;
      const size_t at = placeOf(o, p, cont);
      out[at] = byte;
      if (byte == kRunEscape) {  // rare: a branch costs less than two stores for every character
        from[count] = static_cast<uint32_t>(fromBase + i + p);
        to[count++] = static_cast<uint32_t>(toBase + at);
      }
    }
    bool byteOrderMark = false;
    for (uint64_t l = other; l != 0; l &= l - 1) {
      const unsigned p = static_cast<unsigned>(__builtin_ctzll(l));
      uint32_t w;
      std::memcpy(&w, in + i + p, 4);
      byteOrderMark |= (w & 0xFFFFFF) == 0xBFBBEF;
      out[placeOf(o, p, cont)] = kCp437Replacement;
    }
    if (lowest == 0 || byteOrderMark) break;
    escapes.count = count;
    carry = (lead >> 63) | (three >> 62);
    lastLead = i + 63 - static_cast<unsigned>(__builtin_clzll(lead | 1));
    i += 64;
    o = squeezed;
  }
  if (carry != 0) {
    // The last step's last character runs into this one, whose bytes may not continue it: it is
    // taken again from its lead.
    i = lastLead;
    --o;
    if (escapes.count != 0 && escapes.from[escapes.count - 1] == fromBase + lastLead) --escapes.count;
  }
  *taken = i;
  *at = o;
}

// The last bytes of a call, fewer than a step needs, by the same steps on a copy padded with zero
// bytes (ASCII, one byte out each, taken off again): the print job hands the formatter slices of
// a few hundred bytes, so the end of each would otherwise go character by character.
__attribute__((target("avx2,bmi,bmi2,popcnt"))) void tailAvx2(const RunTable& table, const uint8_t* in, size_t n,
                                                             uint8_t* out, size_t* at, size_t* taken,
                                                             RunEscapes& escapes) {
  alignas(32) uint8_t padded[64 + 68] = {};
  uint8_t converted[sizeof padded + 16];
  // Without a character that the end cuts off (it stops the run where it starts).
  const size_t rest = utf8WholeLength(in + *taken, static_cast<uint32_t>(n - *taken));
  std::memcpy(padded, in + *taken, rest);
  size_t i = 0;
  size_t o = 0;
  runAvx2(table, padded, rest <= 64 ? 68 : sizeof padded, converted, &o, &i, escapes, *taken, *at);
  if (i > rest) {
    o -= i - rest;
    i = rest;
  }
  std::memcpy(out + *at, converted, o);
  *at += o;
  *taken += i;
}

#endif

}  // namespace

namespace {

size_t runOf(const uint8_t* in, size_t n, uint8_t* out, size_t* taken, RunEscapes& escapes, bool plainBlanks,
             bool steps) {
  const RunTable& table = runTable(plainBlanks);
  escapes.count = 0;
  size_t i = 0;
  size_t o = 0;
#if QM_AVX2
  if (steps && kAvx2) {
    while (i + 68 <= n) {
      runAvx2(table, in, n, out, &o, &i, escapes, 0, 0);
      if (i + 68 > n) break;
      // The step that needs a closer look, character by character.
      if (!runPortable(table, in, n, i + 64, out, &o, &i, escapes)) {
        *taken = i;
        return o;
      }
    }
    if (i < n) tailAvx2(table, in, n, out, &o, &i, escapes);
  }
#else
  (void)steps;
#endif
  runPortable(table, in, n, n, out, &o, &i, escapes);
  *taken = i;
  return o;
}

}  // namespace

size_t utf8RunToCp437(const uint8_t* in, size_t n, uint8_t* out, size_t* taken, RunEscapes* escapes,
                      bool plainBlanks) {
  return runOf(in, n, out, taken, *escapes, plainBlanks, true);
}

size_t utf8RunToCp437Portable(const uint8_t* in, size_t n, uint8_t* out, size_t* taken, RunEscapes* escapes,
                              bool plainBlanks) {
  return runOf(in, n, out, taken, *escapes, plainBlanks, false);
}
