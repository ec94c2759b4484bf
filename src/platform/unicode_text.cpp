/*
 * Decodes UTF-8 strictly, groups the characters into clusters and counts their screen columns from
 * utf8proc's tables. nextGrapheme gets its characters from decodeUtf8, goes on until a break, and
 * derives the width mainly from the first one. textColumns adds up those clusters and skips the
 * call for plain ASCII. No state outlives a call.
 */
#include "platform/unicode_text.h"

#include <utf8proc.h>

int characterWidth(char32_t cp) {
  if (cp >= 0x20 && cp < 0x7F) return 1;
  if (cp > 0x10FFFF) return 0;
  return utf8proc_charwidth(static_cast<utf8proc_int32_t>(cp));
}

uint8_t decodeUtf8(const uint8_t* p, size_t n, char32_t* cp, size_t* broken) {
  const uint8_t b = p[0];
  if (b < 0x80) {
    *cp = b;
    return 1;
  }
  uint8_t length = 0;
  char32_t value = 0;
  if (b >= 0xC2 && b <= 0xDF) {
    length = 2;
    value = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    length = 3;
    value = b & 0x0F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    length = 4;
    value = b & 0x07;
  }
  *cp = 0xFFFD;
  *broken = 1;
  if (length == 0) return 0;
  for (uint8_t k = 1; k < length; ++k) {
    if (k >= n) return 0;
    const uint8_t c = p[k];
    uint8_t low = 0x80, high = 0xBF;
    // The second byte's narrower range keeps out overlong forms (after 0xE0 and 0xF0), surrogates
    // (0xED) and values past 0x10FFFF (0xF4).
    if (k == 1) {
      if (b == 0xE0) low = 0xA0;
      if (b == 0xED) high = 0x9F;
      if (b == 0xF0) low = 0x90;
      if (b == 0xF4) high = 0x8F;
    }
    // For E2 82 41 the 82 is accepted, *broken becomes 2 and the 41 fails here, so nextGrapheme
    // skips two bytes and the 41 is decoded afresh.
    if (c < low || c > high) return 0;
    value = (value << 6) | (c & 0x3F);
    *broken = k + 1u;
  }
  *cp = value;
  return length;
}

namespace {

int boundClass(char32_t cp) {
  return utf8proc_get_property(static_cast<utf8proc_int32_t>(cp))->boundclass;
}

bool isMark(char32_t cp) {
  const int c = utf8proc_category(static_cast<utf8proc_int32_t>(cp));
  return c == UTF8PROC_CATEGORY_MN || c == UTF8PROC_CATEGORY_MC || c == UTF8PROC_CATEGORY_ME;
}

}  // namespace

size_t nextGrapheme(const uint8_t* p, size_t n, Grapheme* g) {
  g->count = 0;
  g->invalid = false;
  char32_t first = 0;
  size_t broken = 0;
  uint8_t length = decodeUtf8(p, n, &first, &broken);
  if (length == 0 || (first >= 0x80 && first < 0xA0)) {
    g->cp[0] = 0xFFFD;
    g->count = 1;
    g->columns = 1;
    g->invalid = length == 0;
    return length == 0 ? broken : length;
  }
  size_t at = length;
  g->cp[g->count++] = first;
  // ASCII followed by ASCII (the common case) ends the cluster without a table look-up, but for
  // a carriage return before a line feed, which the segmentation joins and the callers keep apart.
  if (first < 0x80) {
    g->columns = first >= 0x20 && first < 0x7F ? 1 : 0;
    if (at >= n || p[at] < 0x80) return at;
  }
  // The break state must last over the whole cluster, since emoji joins and flag pairs depend on
  // more than two neighbours.
  utf8proc_int32_t state = 0;
  char32_t previous = first;
  bool presentation = false;
  while (at < n) {
    char32_t cp = 0;
    const uint8_t step = decodeUtf8(p + at, n - at, &cp, &broken);
    if (step == 0 || cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) break;
    if (utf8proc_grapheme_break_stateful(static_cast<utf8proc_int32_t>(previous),
                                         static_cast<utf8proc_int32_t>(cp), &state))
      break;
    if (cp == 0xFE0F) presentation = true;
    // Code points past the limit are still consumed and still steer the break test; only their
    // storage is skipped.
    if (g->count < kClusterMax) g->cp[g->count++] = cp;
    previous = cp;
    at += step;
  }
  int width = characterWidth(first);
  if (width == 0 && isMark(first)) {
    // A mark with nothing before it to sit on: a blank carries it.
    if (g->count == kClusterMax) --g->count;
    for (int i = g->count; i > 0; --i) g->cp[i] = g->cp[i - 1];
    g->cp[0] = ' ';
    ++g->count;
    width = 1;
  } else if (width == 1 && g->count > 1) {
    const int cls = boundClass(first);
    // U+2764 followed by U+FE0F widens to 2 here, while a digit with the selector keeps 1 because
    // its class is not listed.
    if (presentation && (cls == UTF8PROC_BOUNDCLASS_EXTENDED_PICTOGRAPHIC || cls == UTF8PROC_BOUNDCLASS_E_BASE ||
                         cls == UTF8PROC_BOUNDCLASS_E_BASE_GAZ || cls == UTF8PROC_BOUNDCLASS_E_ZWG ||
                         cls == UTF8PROC_BOUNDCLASS_GLUE_AFTER_ZWJ))
      width = 2;
    else if (cls == UTF8PROC_BOUNDCLASS_REGIONAL_INDICATOR && boundClass(g->cp[1]) == UTF8PROC_BOUNDCLASS_REGIONAL_INDICATOR)
      width = 2;
  }
  g->columns = static_cast<uint8_t>(width);
  return at;
}

size_t textColumns(const uint8_t* p, size_t n) {
  size_t columns = 0;
  size_t at = 0;
  while (at < n) {
    // The next byte is checked too, since one from 0x80 up may start a mark that joins this
    // character.
    if (p[at] < 0x80 && (at + 1 == n || p[at + 1] < 0x80)) {
      columns += p[at] >= 0x20 && p[at] < 0x7F ? 1 : 0;
      ++at;
      continue;
    }
    Grapheme g;
    at += nextGrapheme(p + at, n - at, &g);
    columns += g.columns;
  }
  return columns;
}
