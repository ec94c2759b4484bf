// Character widths and grapheme clusters of Unicode text, from utf8proc's tables: the screen, the
// page header, the text routes and the PDF pages all count columns with these functions.
#pragma once
#include <cstddef>
#include <cstdint>

// The columns a character takes on a fixed-width screen or page, as utf8proc gives them: 0 for
// combining marks, joiners, selectors, other format characters and the control codes, 2 for the
// East Asian wide and full-width characters and most emoji, 1 for the rest.
int characterWidth(char32_t cp);

// The code points kept of one grapheme cluster; marks past them are dropped (text that stacks
// dozens of marks on one letter shows its first ones).
constexpr int kClusterMax = 16;

// One grapheme cluster: a base character with its combining marks, joiners and selectors (an
// emoji sequence is one cluster), as the terminal shows it in one or two cells.
struct Grapheme {
  char32_t cp[kClusterMax];
  uint8_t count;    // code points kept, 1 to kClusterMax
  uint8_t columns;  // 0 (a format character alone, a control code), 1 or 2
  bool invalid;     // an invalid byte or broken sequence: cp[0] is U+FFFD, one column
};

// The grapheme cluster at the start of UTF-8 text p[0..n) (n at least 1); returns the bytes it
// takes (at least 1). A byte that starts no valid character, or a sequence that breaks off, is a
// cluster of its own (one replacement character for the bytes of the broken sequence). A cluster
// that starts with a combining mark (nothing to combine with) gets a blank as its base. An emoji
// with the presentation selector U+FE0F, and a pair of regional indicators (a flag), take two
// columns. C1 control codes show as the replacement character.
size_t nextGrapheme(const uint8_t* p, size_t n, Grapheme* g);

// The columns UTF-8 text takes, cluster by cluster (an invalid byte one column).
size_t textColumns(const uint8_t* p, size_t n);

// The bytes of the valid character at p[0..n): 1-4, or 0 when none starts there (*cp U+FFFD and
// *broken the bytes of the broken sequence, at least 1).
uint8_t decodeUtf8(const uint8_t* p, size_t n, char32_t* cp, size_t* broken);
