// The screen's cells: each holds one character as the terminal shows it, and its attribute.
//
// A cell's character is a grapheme cluster: one code point (most cells), or a base character with
// its combining marks, joiners and selectors, kept once in the cluster pool and named by an id.
// A wide character (CJK, most emoji) takes two cells: the left one holds it and is marked wide,
// the right one is its tail (kCellTail, character 0). Text in code page 437 is stored as the
// Unicode characters of its glyphs (0x00 as U+0000 and 0xFF as U+00A0, so that every byte reads
// back as itself); the output layer shows U+0000 and U+00A0 as blanks.
//
// A wide head whose right neighbour is not its tail, and a tail without its head, show as a
// blank in the head's or tail's attribute (as a terminal blanks the other half of a wide
// character that is overwritten): writers may overwrite half of a pair without caring.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/unicode_text.h"

enum : uint8_t {
  kCellWide = 1,  // the left half of a wide character
  kCellTail = 2,  // the right half: its character is 0
};

// Characters from this value up name a cluster of the pool.
constexpr char32_t kClusterIdBase = 0x110000;

struct Cell {
  char32_t ch;
  uint8_t attr;
  uint8_t flags;
  uint16_t spare;  // always 0: a cell has no padding, so cells compare and copy as bytes
  bool operator==(const Cell&) const = default;
};

// The cell showing a code-page-437 byte.
Cell cp437Cell(uint8_t ch, uint8_t attr);
// The code-page-437 byte a cell reads back as: the byte it was written from, the page's byte for
// another character it has (cp437FromUnicode), a blank for a tail, else 0xFE (the small square).
uint8_t cellByte(const Cell& cell);
// The character of a cluster: a single code point as it is, several through the pool (an id).
// Clusters beyond the pool's room (65,536 different ones in a run) keep their first code point.
char32_t clusterCharacter(const char32_t* cp, size_t count);
inline char32_t clusterCharacter(const Grapheme& g) { return clusterCharacter(g.cp, g.count); }
// The code points of a cell's character: *count of them (0 for a tail).
const char32_t* cellCodePoints(const Cell& cell, size_t* count);
// The UTF-8 bytes of a cell's character, as sent to a UTF-8 terminal (a blank for U+0000,
// U+00A0 and a tail, the replacement character for a control code).
void appendCellUtf8(std::string& out, const Cell& cell);
// The Unicode code point that stands first in a cell (a tail gives 0).
char32_t cellBase(const Cell& cell);
