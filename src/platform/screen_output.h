// The cell page to terminal bytes: only the cells that differ from what was last sent.
//
// Cursor moves are CUP (or CHA/CUF within a row), attributes SGR sent only when they change;
// these ECMA-48 forms are understood by xterm, tmux/screen and the Linux console alike.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/cells.h"

enum class ColorDepth : uint8_t {
  mono,     // shown as a monochrome adapter would: normal, bright, underline, reverse, blink
  c8,       // eight colours; a bright foreground becomes bold
  c16,      // sixteen colours (SGR 90-97 for the bright ones)
  c256,     // the xterm 256-colour cube holding the VGA palette
  direct,   // 24-bit colour: the VGA palette exactly
};

struct TermProfile {
  ColorDepth depth = ColorDepth::c16;
  bool utf8 = true;
  // Without UTF-8: try the locale's own character set (wcrtomb) for glyphs the line-drawing set
  // does not have, before the ASCII stand-ins.
  bool localeGlyphs = false;
  // Line-drawing set (terminfo acsc): VT100 letter -> the terminal's byte in that set, 0 = none.
  char acs[128] = {};
  std::string enterAcs, exitAcs;
  std::string hideCursor = "\x1b[?25l";
  std::string showCursor = "\x1b[?25h";
  std::string underlineCursor;  // cursor shape strings (DECSCUSR); empty when the terminal has none
  std::string blockCursor;
  // Scrolling a band of whole rows: the scroll region (terminfo csr, sent in its ECMA-48 form
  // CSI top;bottom r) with index and reverse index; empty when the terminal has them not.
  // With backColorErase the rows a scroll brings in take the current background colour.
  std::string index, reverseIndex;
  bool scrollRegion = false;
  bool backColorErase = false;
};

// Rows top-bottom (whole rows) moved up (lines > 0) or down (lines < 0), the rows that come in
// blank in the attribute fill.
struct RowScroll {
  int top, bottom, lines;
  uint8_t fill;
};

// What the program wants on the terminal.
struct ScreenImage {
  const Cell* cells;  // rows x cols cells, row by row (the size below)
  bool pointerVisible;
  int pointerRow, pointerCol;
  uint16_t screenMask, cursorMask;  // the shown cell word (cellByte | attribute << 8) is
                                    // (word AND screenMask) XOR cursorMask under the pointer
                                    // (a character the masks keep stays as it is)
  bool cursorVisible;
  int cursorRow, cursorCol;
  bool cursorUnderline;  // else a block
  int rows = 25, cols = 80;
  // The scrolls made on the page since the last render, in their order: the terminal is scrolled
  // the same way first, so that only what differs after them is sent.
  const RowScroll* scrolls = nullptr;
  int scrollCount = 0;
};

// One cell's look on the terminal.
struct CellStyle {
  int fg, bg;       // PC colour numbers (0-15, 0-7); -1 the terminal's default (monochrome)
  bool bold, underline, reverse, blink, hidden;
  bool operator==(const CellStyle&) const = default;
};
CellStyle styleOf(uint8_t attr, ColorDepth depth);

// The SGR parameters of a PC colour on a terminal of the given depth ("34", "38;5;19" ...).
std::string colorParams(int pcColor, bool background, ColorDepth depth);

class ScreenOutput {
 public:
  void setProfile(const TermProfile& profile);
  const TermProfile& profile() const { return profile_; }
  // The terminal's contents, attributes and cursor are unknown: the next render sends everything.
  void invalidate();
  // Appends to `out` the bytes that bring the terminal to `image`.
  void render(const ScreenImage& image, std::string& out);
  // The cell word (cellByte | attribute << 8) shown at a cell by the last render.
  uint16_t shownWord(int row, int col) const {
    const Cell& c = sent_[static_cast<size_t>(row * cols_ + col)];
    return static_cast<uint16_t>(cellByte(c) | c.attr << 8);
  }
  // The cell shown by the last render (a broken wide pair is shown as blanks).
  const Cell& shownCell(int row, int col) const { return sent_[static_cast<size_t>(row * cols_ + col)]; }

 private:
  void moveTo(int row, int col, std::string& out);
  void setStyle(const CellStyle& style, std::string& out);
  void glyph(uint8_t ch, std::string& out);
  void character(const Cell& cell, bool wide, std::string& out);
  void setAcs(bool on, std::string& out);
  void scroll(const RowScroll& s, std::string& out);

  TermProfile profile_;
  std::vector<Cell> sent_ = std::vector<Cell>(2000);
  int rows_ = 25, cols_ = 80;  // the size of the last render
  bool valid_ = false;
  int row_ = -1, col_ = -1;  // the terminal's cursor; -1 unknown
  CellStyle style_{};
  bool styleKnown_ = false;
  bool acsOn_ = false;
  bool regionSet_ = false;   // a scroll region stands until the render ends
  int cursorShown_ = -1;     // -1 unknown, 0 hidden, 1 shown
  int cursorShape_ = -1;     // -1 unknown, 0 block, 1 underline
};
