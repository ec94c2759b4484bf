// Code page 437 glyphs on today's terminals.
#pragma once
#include <cstdint>
#include <string>

// The Unicode character of a code-page-437 byte. The PC shows the control codes 0x01-0x1F and 0x7F
// as symbols; 0x00 and 0xFF show as a blank (U+0020).
char32_t cp437ToUnicode(uint8_t ch);
// The UTF-8 bytes of a character (U+0000-U+10FFFF).
void appendUtf8(std::string& out, char32_t cp);
// The code-page-437 byte showing a Unicode character, or -1 when the page has none.
int cp437FromUnicode(char32_t cp);
// The VT100 line-drawing letter (ncurses ACS: 'q' horizontal, 'x' vertical, 'l' top-left ...) that
// stands in for a box, block or arrow glyph when the locale cannot show it, or 0.
char cp437AcsLetter(uint8_t ch);
// A plain ASCII character that stands in for any glyph (box corners '+', lines '-' '|', blocks '#',
// accented letters their base letter).
char cp437Ascii(uint8_t ch);
