#include "platform/screen_output.h"

#include <algorithm>

#include <climits>
#include <cmath>
#include <cwchar>

#include "platform/cp437.h"

namespace {

// The VGA palette in PC order.
constexpr uint32_t kVga[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};
// The same colours in the xterm 256-colour cube (0xAA -> level 175, 0x55 -> 95) and grey ramp.
constexpr int kXterm256[16] = {16, 19, 34, 37, 124, 127, 130, 145, 240, 63, 83, 87, 203, 207, 227, 231};

// BIOS colour order differs from ANSI's by red and blue trading places.
int ansiOf(int pc) { return (pc & 2) | ((pc & 1) << 2) | ((pc & 4) >> 2); }

void appendNumber(std::string& out, int value) {
  char buf[12];
  int n = 0;
  if (value == 0) buf[n++] = '0';
  while (value > 0) {
    buf[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
  while (n > 0) out.push_back(buf[--n]);
}

// xterm's standard 16 colours (ANSI order): what most terminals show for SGR 30-37 and 90-97.
constexpr uint32_t kTermPalette[16] = {
    0x000000, 0xCD0000, 0x00CD00, 0xCDCD00, 0x0000EE, 0xCD00CD, 0x00CDCD, 0xE5E5E5,
    0x7F7F7F, 0xFF0000, 0x00FF00, 0xFFFF00, 0x5C5CFF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
};

double luminance(uint32_t rgb) {
  const double weight[3] = {0.2126, 0.7152, 0.0722};
  double l = 0;
  for (int i = 0; i < 3; ++i) {
    const double c = static_cast<double>((rgb >> (16 - 8 * i)) & 0xFF) / 255.0;
    l += weight[i] * (c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
  }
  return l;
}

double contrast(uint32_t a, uint32_t b) {
  const double la = luminance(a), lb = luminance(b);
  return la > lb ? (la + 0.05) / (lb + 0.05) : (lb + 0.05) / (la + 0.05);
}

uint32_t termColor(int pc) { return kTermPalette[ansiOf(pc & 7) | (pc & 8)]; }

int distance(uint32_t a, uint32_t b) {
  int d = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const int x = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
    d += x * x;
  }
  return d;
}

// The foreground shown for a PC pairing on a terminal's own 16 colours. Where that palette makes
// the text harder to read than the PC's colours did and below 4.5:1 (xterm's yellow is its brown,
// so yellow on brown is yellow on yellow), the nearest colour to the PC's foreground that reads
// as well as the PC's (at most 4.5:1 asked) takes its place; the background stays, so that the
// colour roles keep their look.
struct ReadableForegrounds {
  uint8_t fg[8][16];
  ReadableForegrounds() {
    for (int bg = 0; bg < 8; ++bg) {
      for (int fg = 0; fg < 16; ++fg) {
        const double onPc = contrast(kVga[fg], kVga[bg]);
        const double shown = contrast(termColor(fg), termColor(bg));
        this->fg[bg][fg] = static_cast<uint8_t>(fg);
        if (shown >= 4.5 || shown >= onPc) continue;
        const double want = onPc < 4.5 ? onPc : 4.5;
        int best = -1, fallback = fg;
        double most = shown;
        for (int c = 0; c < 16; ++c) {
          const double k = contrast(termColor(c), termColor(bg));
          if (k > most) {
            most = k;
            fallback = c;
          }
          if (k >= want && (best < 0 || distance(termColor(c), kVga[fg]) < distance(termColor(best), kVga[fg])))
            best = c;
        }
        this->fg[bg][fg] = static_cast<uint8_t>(best >= 0 ? best : fallback);
      }
    }
  }
};

int readableForeground(int fg, int bg) {
  static const ReadableForegrounds table;
  return table.fg[bg & 7][fg & 15];
}

}  // namespace

CellStyle styleOf(uint8_t attr, ColorDepth depth) {
  CellStyle s{};
  s.blink = (attr & 0x80) != 0;
  if (depth == ColorDepth::mono) {
    // A monochrome adapter: 0x00/0x08/0x80/0x88 are not shown, x70 is reverse video, a
    // foreground of 1 underlines, the intensity bit brightens.
    s.fg = s.bg = -1;
    const uint8_t colours = attr & 0x77;
    if (colours == 0x00) {
      s.hidden = true;
      s.blink = false;
      return s;
    }
    s.bold = (attr & 0x08) != 0;
    // A background from red up (red, magenta, brown, light grey) is reverse video, as 0x70 is on
    // the adapter: so the cursor bar (yellow on brown by default) is plainly seen without colour.
    if ((colours & 0x40) != 0) s.reverse = true;
    else if ((attr & 0x07) == 0x01) s.underline = true;
    return s;
  }
  s.fg = attr & 0x0F;
  s.bg = (attr >> 4) & 0x07;
  if (depth == ColorDepth::c8 || depth == ColorDepth::c16) s.fg = readableForeground(s.fg, s.bg);
  if (depth == ColorDepth::c8 && (s.fg & 8)) {
    s.bold = true;
    s.fg &= 7;
  }
  return s;
}

std::string colorParams(int pc, bool background, ColorDepth depth) {
  std::string out;
  switch (depth) {
    case ColorDepth::mono:
      break;
    case ColorDepth::c8:
    case ColorDepth::c16:
      appendNumber(out, (background ? 40 : 30) + ansiOf(pc & 7) + ((pc & 8) ? 60 : 0));
      break;
    case ColorDepth::c256:
      out = background ? "48;5;" : "38;5;";
      appendNumber(out, kXterm256[pc & 15]);
      break;
    case ColorDepth::direct: {
      if ((pc & 15) == 0 || (pc & 15) == 15) {
        // Black and white are exact in the 256-colour cube, and shorter.
        out = background ? "48;5;" : "38;5;";
        appendNumber(out, kXterm256[pc & 15]);
        break;
      }
      out = background ? "48;2;" : "38;2;";
      uint32_t rgb = kVga[pc & 15];
      appendNumber(out, static_cast<int>(rgb >> 16));
      out.push_back(';');
      appendNumber(out, static_cast<int>((rgb >> 8) & 0xFF));
      out.push_back(';');
      appendNumber(out, static_cast<int>(rgb & 0xFF));
      break;
    }
  }
  return out;
}

void ScreenOutput::setProfile(const TermProfile& profile) {
  profile_ = profile;
  invalidate();
}

void ScreenOutput::invalidate() {
  valid_ = false;
  row_ = col_ = -1;
  styleKnown_ = false;
  acsOn_ = false;
  cursorShown_ = -1;
  cursorShape_ = -1;
}

void ScreenOutput::moveTo(int row, int col, std::string& out) {
  if (row == row_ && col == col_) return;
  out += "\x1b[";
  if (row == row_ && col == col_ + 1) {
    out.push_back('C');
  } else if (row == row_) {
    appendNumber(out, col + 1);
    out.push_back('G');
  } else if (row != 0 || col != 0) {
    appendNumber(out, row + 1);
    out.push_back(';');
    appendNumber(out, col + 1);
    out.push_back('H');
  } else {
    out.push_back('H');
  }
  row_ = row;
  col_ = col;
}

void ScreenOutput::setStyle(const CellStyle& want, std::string& out) {
  if (styleKnown_ && want == style_) return;
  const bool colour = profile_.depth != ColorDepth::mono;
  const CellStyle& had = style_;
  const bool reset = !styleKnown_ || (had.bold && !want.bold) || (had.underline && !want.underline) ||
                     (had.reverse && !want.reverse) || (had.blink && !want.blink);
  std::string p;
  auto add = [&p](const std::string& part) {
    if (!p.empty()) p.push_back(';');
    p += part;
  };
  if (reset) p = "0";
  if (want.bold && (reset || !had.bold)) add("1");
  if (want.underline && (reset || !had.underline)) add("4");
  if (want.blink && (reset || !had.blink)) add("5");
  if (want.reverse && (reset || !had.reverse)) add("7");
  if (colour) {
    if (reset || want.fg != had.fg) add(colorParams(want.fg, false, profile_.depth));
    if (reset || want.bg != had.bg) add(colorParams(want.bg, true, profile_.depth));
  }
  if (!p.empty()) {
    out += "\x1b[";
    out += p;
    out.push_back('m');
  }
  style_ = want;
  styleKnown_ = true;
}

void ScreenOutput::setAcs(bool on, std::string& out) {
  if (on == acsOn_) return;
  out += on ? profile_.enterAcs : profile_.exitAcs;
  acsOn_ = on;
}

void ScreenOutput::glyph(uint8_t ch, std::string& out) {
  if (profile_.utf8) {
    appendUtf8(out, cp437ToUnicode(ch));
    return;
  }
  if (ch >= 0x20 && ch < 0x7F) {
    setAcs(false, out);
    out.push_back(static_cast<char>(ch));
    return;
  }
  const char letter = cp437AcsLetter(ch);
  if (letter && profile_.acs[static_cast<unsigned char>(letter)] && !profile_.enterAcs.empty()) {
    setAcs(true, out);
    out.push_back(profile_.acs[static_cast<unsigned char>(letter)]);
    return;
  }
  setAcs(false, out);
  if (profile_.localeGlyphs && ch >= 0x80 && ch != 0xFF) {
    char buf[MB_LEN_MAX];
    std::mbstate_t state{};
    size_t n = std::wcrtomb(buf, static_cast<wchar_t>(cp437ToUnicode(ch)), &state);
    if (n != static_cast<size_t>(-1) && n > 0) {
      out.append(buf, n);
      return;
    }
  }
  out.push_back(cp437Ascii(ch));
}

void ScreenOutput::character(const Cell& cell, bool wide, std::string& out) {
  if (profile_.utf8) {
    setAcs(false, out);
    appendCellUtf8(out, cell);
    return;
  }
  const char32_t base = cellBase(cell);
  const int b = base == 0 ? 0 : cp437FromUnicode(base);
  if (b >= 0 && !wide) {
    glyph(static_cast<uint8_t>(b), out);
    return;
  }
  setAcs(false, out);
  if (profile_.localeGlyphs && !wide) {
    char buf[MB_LEN_MAX];
    std::mbstate_t state{};
    size_t n = std::wcrtomb(buf, static_cast<wchar_t>(base), &state);
    if (n != static_cast<size_t>(-1) && n > 0) {
      out.append(buf, n);
      return;
    }
  }
  // A character this terminal cannot show; a wide one keeps its two columns.
  out += wide ? "? " : "?";
}

namespace {

// The column of a terminal whose cursor went where a wide or combined character left it: the
// next cell is placed with an explicit move, so that a terminal that gives the character another
// width than ours still shows every later cell in its column.
constexpr int kColumnLost = -1000;

Cell underPointer(const Cell& c, const ScreenImage& image) {
  const uint8_t byte = cellByte(c);
  const uint16_t word = static_cast<uint16_t>((static_cast<uint16_t>(byte | c.attr << 8) & image.screenMask) ^ image.cursorMask);
  Cell shown = c;
  shown.attr = static_cast<uint8_t>(word >> 8);
  if ((word & 0xFF) != byte) shown = cp437Cell(static_cast<uint8_t>(word & 0xFF), shown.attr);
  return shown;
}

}  // namespace

void ScreenOutput::scroll(const RowScroll& s, std::string& out) {
  const int n = s.lines < 0 ? -s.lines : s.lines;
  const int height = s.bottom - s.top + 1;
  if (s.top < 0 || s.bottom >= rows_ || n == 0 || n >= height) return;
  // The scroll costs the region, a move and a byte a line; a band that moved by more than a
  // third of its rows is cheaper sent again.
  if (n * 3 > height) return;
  setAcs(false, out);
  const CellStyle fill = styleOf(s.fill, profile_.depth);
  const bool blankFill = profile_.backColorErase && !fill.underline && !fill.reverse;
  if (blankFill) setStyle(fill, out);
  out += "\x1b[" + std::to_string(s.top + 1) + ";" + std::to_string(s.bottom + 1) + "r";
  row_ = col_ = 0;  // setting the region puts the cursor home
  regionSet_ = true;  // the whole screen is the region again at the end of the render
  moveTo(s.lines > 0 ? s.bottom : s.top, 0, out);
  for (int i = 0; i < n; ++i) out += s.lines > 0 ? profile_.index : profile_.reverseIndex;
  // What the terminal shows now: the rows moved, the new ones blank in the fill (or unknown).
  Cell unknown{};
  unknown.flags = 0xFF;  // never a cell of the page
  const Cell blank = blankFill ? cp437Cell(' ', s.fill) : unknown;
  auto rowAt = [&](int r) { return sent_.begin() + static_cast<std::ptrdiff_t>(r * cols_); };
  if (s.lines > 0) {
    std::move(rowAt(s.top + n), rowAt(s.bottom + 1), rowAt(s.top));
    std::fill(rowAt(s.bottom + 1 - n), rowAt(s.bottom + 1), blank);
  } else {
    std::move_backward(rowAt(s.top), rowAt(s.bottom + 1 - n), rowAt(s.bottom + 1));
    std::fill(rowAt(s.top), rowAt(s.top + n), blank);
  }
}

void ScreenOutput::render(const ScreenImage& image, std::string& out) {
  const int rows = image.rows, cols = image.cols;
  if (rows != rows_ || cols != cols_) {
    // A new size: nothing on the terminal is known.
    rows_ = rows;
    cols_ = cols;
    sent_.assign(static_cast<size_t>(rows * cols), Cell{});
    valid_ = false;
    row_ = col_ = -1;
  }
  if (valid_ && profile_.scrollRegion)
    for (int i = 0; i < image.scrollCount; ++i) scroll(image.scrolls[i], out);
  const bool pointer = image.pointerVisible && image.pointerRow >= 0 && image.pointerRow < rows &&
                       image.pointerCol >= 0 && image.pointerCol < cols;
  const int pointerCell = pointer ? image.pointerRow * cols + image.pointerCol : -1;
  for (int cell = 0; cell < rows * cols; ++cell) {
    const int row = cell / cols, col = cell % cols;
    Cell c = image.cells[cell];
    // A wide character and its tail are shown together; a half without the other is a blank.
    const bool pair = (c.flags & kCellWide) && col < cols - 1 && (image.cells[cell + 1].flags & kCellTail);
    if (pair) {
      if (cell == pointerCell || cell + 1 == pointerCell) {
        const Cell shown = underPointer(c, image);
        if (shown.ch != c.ch || shown.flags != c.flags) {
          c = shown;  // the pointer draws a character of its own over the left half
        } else {
          c.attr = shown.attr;
        }
      }
    } else if (c.flags & (kCellWide | kCellTail)) {
      c = cp437Cell(' ', c.attr);
      if (cell == pointerCell) c = underPointer(c, image);
    } else if (cell == pointerCell) {
      c = underPointer(c, image);
    }
    const bool wide = pair && (c.flags & kCellWide);
    const Cell tail{0, c.attr, kCellTail};
    if (valid_ && sent_[cell] == c && (!wide || sent_[cell + 1] == tail)) {
      if (wide) ++cell;
      continue;
    }
    moveTo(row, col, out);
    CellStyle style = styleOf(c.attr, profile_.depth);
    if (style.hidden) {
      // Not shown: a blank in the plain style.
      style = CellStyle{-1, -1, false, false, false, false, false};
      setStyle(style, out);
      setAcs(false, out);
      out.push_back(' ');
      if (wide) out.push_back(' ');
    } else {
      setStyle(style, out);
      if (c.ch < 0x80 && c.ch >= 0x20) {
        setAcs(false, out);
        out.push_back(static_cast<char>(c.ch));
      } else {
        character(c, wide, out);
      }
    }
    sent_[cell] = c;
    if (wide) {
      sent_[++cell] = tail;
      col_ += 2;
    } else {
      ++col_;
    }
    if (col_ >= cols) {
      row_ = col_ = -1;  // the terminal waits to wrap: position unknown
    } else if (wide || c.ch >= kClusterIdBase) {
      col_ = kColumnLost;
    }
  }
  valid_ = true;
  setAcs(false, out);
  if (regionSet_) {
    out += "\x1b[r";
    row_ = col_ = 0;
    regionSet_ = false;
  }

  const bool cursorOn = image.cursorVisible && image.cursorRow >= 0 && image.cursorRow < rows &&
                        image.cursorCol >= 0 && image.cursorCol < cols;
  if (cursorOn) {
    moveTo(image.cursorRow, image.cursorCol, out);
    const int shape = image.cursorUnderline ? 1 : 0;
    if (shape != cursorShape_) {
      out += shape ? profile_.underlineCursor : profile_.blockCursor;
      cursorShape_ = shape;
    }
    if (cursorShown_ != 1) {
      out += profile_.showCursor;
      cursorShown_ = 1;
    }
  } else if (cursorShown_ != 0) {
    out += profile_.hideCursor;
    cursorShown_ = 0;
  }
}
