// The cell page to terminal bytes: a small terminal model reads the bytes back.
#include "platform/screen_output.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>

#include "platform/cp437.h"

namespace {

// Just enough of a terminal to check what the differ sends: CUP, CHA, CUF, SGR, cursor on/off,
// UTF-8 glyphs. Any other control byte fails the test.
struct TermModel {
  char32_t glyph[25][80];   // 0: the right half of a wide glyph
  std::u32string marks[25][80];  // the zero-width characters sent after the glyph
  std::string sgr[25][80];  // the SGR parameters in force when the cell was written
  int (*widthOf)(char32_t) = nullptr;  // columns of a character; none: every character one
  int row = 0, col = 0;
  std::string current = "0";
  bool cursorOn = true;
  int top = 0, bottom = 24;  // the scroll region

  // Rows of the region move up (n > 0) or down; the rows that come in are blank.
  void scrollRegion(int n) {
    auto blankRow = [&](int r) {
      for (int c = 0; c < 80; ++c) {
        glyph[r][c] = U' ';
        marks[r][c].clear();
        sgr[r][c] = current;
      }
    };
    auto copyRow = [&](int to, int from) {
      for (int c = 0; c < 80; ++c) {
        glyph[to][c] = glyph[from][c];
        marks[to][c] = marks[from][c];
        sgr[to][c] = sgr[from][c];
      }
    };
    if (n > 0) {
      for (int r = top; r < bottom; ++r) copyRow(r, r + 1);
      blankRow(bottom);
    } else {
      for (int r = bottom; r > top; --r) copyRow(r, r - 1);
      blankRow(top);
    }
  }

  TermModel() {
    for (auto& r : glyph)
      for (auto& g : r) g = U' ';
  }

  void apply(const std::string& bytes) {
    size_t i = 0;
    while (i < bytes.size()) {
      unsigned char b = static_cast<unsigned char>(bytes[i]);
      if (b == '\n') {  // index
        if (col == 80) col = 79;
        if (row == bottom) scrollRegion(1);
        else if (row < 24) ++row;
        ++i;
        continue;
      }
      if (b == 0x1b && i + 1 < bytes.size() && bytes[i + 1] == 'M') {  // reverse index
        if (row == top) scrollRegion(-1);
        else if (row > 0) --row;
        i += 2;
        continue;
      }
      if (b == 0x1b) {
        ASSERT_LT(i + 1, bytes.size());
        ASSERT_EQ(bytes[i + 1], '[') << "only CSI sequences expected";
        size_t j = i + 2;
        std::string params;
        while (j < bytes.size() && ((bytes[j] >= '0' && bytes[j] <= '9') || bytes[j] == ';' || bytes[j] == '?')) {
          params.push_back(bytes[j]);
          ++j;
        }
        ASSERT_LT(j, bytes.size());
        char f = bytes[j];
        csi(params, f);
        i = j + 1;
        continue;
      }
      ASSERT_GE(b, 0x20) << "control byte sent as data";
      char32_t cp;
      size_t n;
      if (b < 0x80) { cp = b; n = 1; }
      else if (b < 0xE0) { cp = b & 0x1F; n = 2; }
      else if (b < 0xF0) { cp = b & 0x0F; n = 3; }
      else { cp = b & 0x07; n = 4; }
      for (size_t k = 1; k < n; ++k) cp = cp << 6 | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
      i += n;
      const int width = widthOf ? widthOf(cp) : 1;
      if (width == 0) {
        // A mark or joiner goes with the glyph before it.
        ASSERT_GT(col, 0);
        marks[row][col - 1].push_back(cp);
        continue;
      }
      ASSERT_LT(col, 80);
      glyph[row][col] = cp;
      marks[row][col].clear();
      sgr[row][col] = current;
      if (width == 2) {
        ASSERT_LT(col, 79) << "a wide glyph in the last column";
        glyph[row][col + 1] = 0;
        marks[row][col + 1].clear();
        sgr[row][col + 1] = current;
        ++col;
      }
      if (col < 79) ++col;
      else col = 80;  // pending wrap: the next glyph would go to the next row
    }
  }

  void csi(const std::string& p, char f) {
    auto num = [&](size_t idx, int def) {
      std::vector<int> v;
      int x = 0;
      bool any = false;
      for (char c : p) {
        if (c == ';') { v.push_back(any ? x : def); x = 0; any = false; }
        else if (c >= '0' && c <= '9') { x = x * 10 + (c - '0'); any = true; }
      }
      v.push_back(any ? x : def);
      return idx < v.size() ? v[idx] : def;
    };
    switch (f) {
      case 'H': row = num(0, 1) - 1; col = num(1, 1) - 1; break;
      case 'G': col = num(0, 1) - 1; break;
      case 'C': col += num(0, 1); break;
      case 'm': current = (p.empty() || p.rfind("0", 0) == 0) ? p : current + ";" + p; break;
      case 'h': if (p == "?25") cursorOn = true; break;
      case 'l': if (p == "?25") cursorOn = false; break;
      case 'r':
        top = num(0, 1) - 1;
        bottom = num(1, 25) - 1;
        row = col = 0;
        break;
      default: FAIL() << "unexpected CSI final " << f;
    }
  }
};

struct Page {
  Cell cells[2000];
  Page() {
    for (Cell& c : cells) c = cp437Cell(' ', 0x07);
  }
  void put(int row, int col, uint8_t ch, uint8_t attr) { cells[row * 80 + col] = cp437Cell(ch, attr); }
  uint8_t byte(int row, int col) const { return cellByte(cells[row * 80 + col]); }
  ScreenImage image() const {
    ScreenImage im{};
    im.cells = cells;
    im.screenMask = 0xFFFF;
    im.cursorMask = 0x7700;
    return im;
  }
};

int widthOf(char32_t cp) {
  if (cp == 0xFE0F || cp == 0x200D || cp == 0x0301) return 0;
  if (cp >= 0x1F000 || (cp >= 0x4E00 && cp <= 0x9FFF)) return 2;
  return 1;
}

TermProfile profileOf(ColorDepth depth) {
  TermProfile p;
  p.depth = depth;
  return p;
}

TEST(ScreenOutput, OneCellChangeSendsFewBytesAtEveryColourDepth) {
  for (ColorDepth depth : {ColorDepth::mono, ColorDepth::c8, ColorDepth::c16, ColorDepth::c256, ColorDepth::direct}) {
    Page page;
    ScreenOutput out;
    out.setProfile(profileOf(depth));
    std::string bytes;
    out.render(page.image(), bytes);
    EXPECT_GT(bytes.size(), 2000u);
    bytes.clear();
    out.render(page.image(), bytes);
    EXPECT_EQ(bytes, "") << "nothing changed, nothing sent";
    page.put(12, 40, 0xC9, 0x1F);
    out.render(page.image(), bytes);
    // 24-bit colour needs up to 16 bytes a colour; every other depth stays under 40.
    EXPECT_LT(bytes.size(), depth == ColorDepth::direct ? 48u : 40u) << static_cast<int>(depth) << ": " << bytes.substr(1);
    EXPECT_NE(bytes.find("\xe2\x95\x94"), std::string::npos);  // ╔
  }
}

TEST(ScreenOutput, TerminalModelMatchesThePageAfterRandomChanges) {
  std::mt19937 rng(7);
  Page page;
  ScreenOutput out;
  out.setProfile(profileOf(ColorDepth::c16));
  TermModel term;
  std::string bytes;
  out.render(page.image(), bytes);
  term.apply(bytes);
  for (int round = 0; round < 200; ++round) {
    int changes = static_cast<int>(rng() % 40);
    for (int k = 0; k < changes; ++k) {
      int cell = static_cast<int>(rng() % 2000);
      // Runs along a row and the last column, where the wrap position matters.
      if (k % 5 == 0) cell = (cell / 80) * 80 + 79;
      page.put(cell / 80, cell % 80, static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng()));
    }
    bytes.clear();
    out.render(page.image(), bytes);
    term.apply(bytes);
    if (::testing::Test::HasFatalFailure()) return;
  }
  for (int r = 0; r < 25; ++r) {
    for (int c = 0; c < 80; ++c) {
      ASSERT_EQ(term.glyph[r][c], cp437ToUnicode(page.byte(r, c))) << r << "," << c;
    }
  }
}

TEST(ScreenOutput, EveryGlyphIsShownAsItsPcSymbolAndNeverAsAControlByte) {
  Page page;
  for (int i = 0; i < 256; ++i) page.put(i / 80, i % 80, static_cast<uint8_t>(i), 0x07);
  ScreenOutput out;
  out.setProfile(profileOf(ColorDepth::c16));
  TermModel term;
  std::string bytes;
  out.render(page.image(), bytes);
  term.apply(bytes);
  EXPECT_EQ(term.glyph[0][0], U' ');
  EXPECT_EQ(term.glyph[0][1], U'☺');
  EXPECT_EQ(term.glyph[0][0x0D], U'♪');
  EXPECT_EQ(term.glyph[0][0x1B], U'←');
  EXPECT_EQ(term.glyph[1][0x7F - 80], U'⌂');
  EXPECT_EQ(term.glyph[3][0xFF - 240], U' ');
  for (int i = 0; i < 256; ++i) {
    EXPECT_GE(cp437ToUnicode(static_cast<uint8_t>(i)), U' ');
    if (i != 0 && i != 0xFF && i != 0x20) {
      EXPECT_EQ(cp437FromUnicode(cp437ToUnicode(static_cast<uint8_t>(i))), i);
    }
  }
}

TEST(ScreenOutput, PcColoursKeepTheirMeaning) {
  // Blue background, bright white: ANSI swaps red and blue.
  EXPECT_EQ(colorParams(1, true, ColorDepth::c16), "44");
  EXPECT_EQ(colorParams(4, false, ColorDepth::c16), "31");
  EXPECT_EQ(colorParams(15, false, ColorDepth::c16), "97");
  EXPECT_EQ(colorParams(6, false, ColorDepth::c16), "33");
  // Brown is brown where the palette can say so.
  EXPECT_EQ(colorParams(6, false, ColorDepth::direct), "38;2;170;85;0");
  EXPECT_EQ(colorParams(6, false, ColorDepth::c256), "38;5;130");
  EXPECT_EQ(colorParams(1, true, ColorDepth::c256), "48;5;19");
  // Eight colours: a bright foreground is bold.
  CellStyle s = styleOf(0x1E, ColorDepth::c8);
  EXPECT_TRUE(s.bold);
  EXPECT_EQ(s.fg, 6);
  EXPECT_EQ(s.bg, 1);
  EXPECT_TRUE(styleOf(0x87, ColorDepth::c16).blink);
  EXPECT_EQ(styleOf(0xF0, ColorDepth::c16).bg, 7);
}

// With 8 or 16 colours the terminal's own palette shows the PC colours (xterm's standard
// palette here, a bold colour shown bright). Every pairing of foreground and background that is
// readable in the PC's colours (contrast at least 4.5:1) must stay readable there; pairings that
// already are keep their colours; with 256 and direct colour every pairing is shown as it is.
TEST(ScreenOutput, PairingsReadableOnThePcStayReadableOnTheTerminalsPalette) {
  // xterm's standard palette in ANSI order.
  constexpr uint32_t kXterm[16] = {0x000000, 0xCD0000, 0x00CD00, 0xCDCD00, 0x0000EE, 0xCD00CD,
                                   0x00CDCD, 0xE5E5E5, 0x7F7F7F, 0xFF0000, 0x00FF00, 0xFFFF00,
                                   0x5C5CFF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
  constexpr uint32_t kPc[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
  auto luminance = [](uint32_t rgb) {
    double l = 0;
    const double weight[3] = {0.2126, 0.7152, 0.0722};
    for (int i = 0; i < 3; ++i) {
      const double c = ((rgb >> (16 - 8 * i)) & 0xFF) / 255.0;
      l += weight[i] * (c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
    }
    return l;
  };
  auto contrast = [&](uint32_t a, uint32_t b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
  };
  auto ansi = [](int pc) { return (pc & 8) | (pc & 2) | ((pc & 1) << 2) | ((pc & 4) >> 2); };
  for (ColorDepth depth : {ColorDepth::c8, ColorDepth::c16}) {
    for (int attr = 0; attr < 0x80; ++attr) {
      const int fg = attr & 15, bg = attr >> 4;
      const CellStyle s = styleOf(static_cast<uint8_t>(attr), depth);
      const int shownFg = s.fg | (s.bold ? 8 : 0);
      const double onPc = contrast(kPc[fg], kPc[bg]);
      const double asItIs = contrast(kXterm[ansi(fg)], kXterm[ansi(bg)]);
      const double shown = contrast(kXterm[ansi(shownFg)], kXterm[ansi(s.bg)]);
      EXPECT_EQ(s.bg, bg) << std::hex << attr;
      if (onPc >= 4.5) {
        EXPECT_GE(shown, 4.5) << "depth " << int(depth) << " attr " << std::hex << attr;
      }
      if (asItIs >= 4.5) {
        EXPECT_EQ(shownFg, fg) << "depth " << int(depth) << " attr " << std::hex << attr;
      }
    }
    // The default cursor bar, yellow on brown: the palette's brown is its yellow.
    const CellStyle bar = styleOf(0x6E, depth);
    EXPECT_EQ(bar.fg | (bar.bold ? 8 : 0), 0) << int(depth);
    EXPECT_EQ(bar.bg, 6) << int(depth);
  }
  for (ColorDepth depth : {ColorDepth::c256, ColorDepth::direct}) {
    for (int attr = 0; attr < 0x100; ++attr) {
      const CellStyle s = styleOf(static_cast<uint8_t>(attr), depth);
      EXPECT_EQ(s.fg, attr & 15) << std::hex << attr;
      EXPECT_EQ(s.bg, (attr >> 4) & 7) << std::hex << attr;
      EXPECT_FALSE(s.bold) << std::hex << attr;
    }
  }
}

TEST(ScreenOutput, MonochromeShowsWhatAnMdaShows) {
  struct { uint8_t attr; bool bold, underline, reverse, blink, hidden; } cases[] = {
      {0x07, false, false, false, false, false}, {0x0F, true, false, false, false, false},
      {0x01, false, true, false, false, false},  {0x09, true, true, false, false, false},
      {0x70, false, false, true, false, false},  {0xF0, false, false, true, true, false},
      {0x87, false, false, false, true, false},  {0x00, false, false, false, false, true},
      {0x88, false, false, false, false, true},  {0x1F, true, false, false, false, false},
      // A background from red up shows as reverse video: the default cursor bar (0x6E) stands
      // out against today's files (0x09), marked ones (0x1F) and the rest.
      {0x6E, true, false, true, false, false},   {0x4E, true, false, true, false, false},
      {0xEE, true, false, true, true, false},    {0x31, false, true, false, false, false},
  };
  for (const auto& c : cases) {
    CellStyle s = styleOf(c.attr, ColorDepth::mono);
    EXPECT_EQ(s.bold, c.bold) << std::hex << int(c.attr);
    EXPECT_EQ(s.underline, c.underline) << std::hex << int(c.attr);
    EXPECT_EQ(s.reverse, c.reverse) << std::hex << int(c.attr);
    EXPECT_EQ(s.blink, c.blink) << std::hex << int(c.attr);
    EXPECT_EQ(s.hidden, c.hidden) << std::hex << int(c.attr);
  }
  // Monochrome output carries no colour parameters at all.
  Page page;
  page.put(0, 0, 'A', 0x1F);
  page.put(0, 1, 'B', 0x70);
  ScreenOutput out;
  out.setProfile(profileOf(ColorDepth::mono));
  std::string bytes;
  out.render(page.image(), bytes);
  EXPECT_EQ(bytes.find(";3"), std::string::npos);
  EXPECT_EQ(bytes.find(";4"), std::string::npos);
  EXPECT_NE(bytes.find("\x1b[0;7mB"), std::string::npos);
}

TEST(ScreenOutput, PointerIsDrawnOverItsCellAndLeavesThePageAlone) {
  Page page;
  page.put(5, 10, 'X', 0x1E);
  Cell before[2000];
  std::memcpy(before, page.cells, sizeof before);
  ScreenOutput out;
  out.setProfile(profileOf(ColorDepth::c16));
  std::string bytes;
  ScreenImage im = page.image();
  im.pointerVisible = true;
  im.pointerRow = 5;
  im.pointerCol = 10;
  out.render(im, bytes);
  EXPECT_EQ(out.shownWord(5, 10), ('X' | (0x1E ^ 0x77) << 8));
  EXPECT_EQ(std::memcmp(before, page.cells, sizeof before), 0);
  // The pointer moves on: its old cell is sent again as the page holds it.
  im.pointerCol = 11;
  bytes.clear();
  out.render(im, bytes);
  EXPECT_EQ(out.shownWord(5, 10), ('X' | 0x1E << 8));
  EXPECT_EQ(out.shownWord(5, 11), (' ' | (0x07 ^ 0x77) << 8));
  EXPECT_LT(bytes.size(), 60u);
  // Hidden: nothing of it is left.
  im.pointerVisible = false;
  bytes.clear();
  out.render(im, bytes);
  EXPECT_EQ(out.shownWord(5, 11), (' ' | 0x07 << 8));
}

TEST(ScreenOutput, CursorFollowsAndHides) {
  Page page;
  ScreenOutput out;
  TermProfile p = profileOf(ColorDepth::c16);
  p.underlineCursor = "\x1b[3 q";
  out.setProfile(p);
  std::string bytes;
  ScreenImage im = page.image();
  out.render(im, bytes);
  bytes.clear();
  im.cursorVisible = true;
  im.cursorRow = 3;
  im.cursorCol = 7;
  im.cursorUnderline = true;
  out.render(im, bytes);
  EXPECT_EQ(bytes, "\x1b[4;8H\x1b[3 q\x1b[?25h");
  bytes.clear();
  im.cursorVisible = false;
  out.render(im, bytes);
  EXPECT_EQ(bytes, "\x1b[?25l");
}

TEST(ScreenOutput, WithoutUtf8BoxesUseLineDrawingThenAscii) {
  Page page;
  page.put(0, 0, 0xC9, 0x07);  // ╔
  page.put(0, 1, 0xCD, 0x07);  // ═
  page.put(0, 2, 0x82, 0x07);  // é
  page.put(0, 3, 0x01, 0x07);  // ☺
  TermProfile p = profileOf(ColorDepth::c16);
  p.utf8 = false;
  ScreenOutput plain;
  plain.setProfile(p);
  std::string bytes;
  plain.render(page.image(), bytes);
  EXPECT_NE(bytes.find("+=e@"), std::string::npos) << bytes.substr(0, 40);
  p.acs[static_cast<unsigned char>('l')] = 'l';
  p.acs[static_cast<unsigned char>('q')] = 'q';
  p.enterAcs = "\x1b(0";
  p.exitAcs = "\x1b(B";
  ScreenOutput acs;
  acs.setProfile(p);
  bytes.clear();
  acs.render(page.image(), bytes);
  EXPECT_NE(bytes.find("\x1b(0lq\x1b(Be@"), std::string::npos);
  for (unsigned char c : bytes) {
    if (c != 0x1b) {
      EXPECT_GE(c, 0x20);
    }
  }
}

// Wide characters and clusters: the left cell holds the character, the right one its tail.
TEST(ScreenOutput, WideCharactersAndClustersGoOutOnceAndLaterCellsKeepTheirColumns) {
  Page page;
  ScreenOutput out;
  out.setProfile(profileOf(ColorDepth::c16));
  TermModel term;
  term.widthOf = widthOf;
  std::string bytes;
  out.render(page.image(), bytes);
  term.apply(bytes);
  const char32_t family[] = {0x1F468, 0x200D, 0x1F469};
  const char32_t accent[] = {U'e', 0x0301};
  page.cells[0] = Cell{0x65E5, 0x07, kCellWide};  // 日
  page.cells[1] = Cell{0, 0x07, kCellTail};
  page.cells[2] = Cell{clusterCharacter(accent, 2), 0x07, 0};
  page.cells[3] = Cell{clusterCharacter(family, 3), 0x07, kCellWide};
  page.cells[4] = Cell{0, 0x07, kCellTail};
  page.put(0, 5, 'x', 0x07);
  bytes.clear();
  out.render(page.image(), bytes);
  EXPECT_EQ(bytes, "\x1b[H\xE6\x97\xA5\x1b[3Ge\xCC\x81\x1b[4G\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\x1b[6Gx");
  term.apply(bytes);
  EXPECT_EQ(term.glyph[0][0], 0x65E5);
  EXPECT_EQ(term.glyph[0][2], U'e');
  EXPECT_EQ(term.marks[0][2], std::u32string(1, 0x0301));
  EXPECT_EQ(term.glyph[0][5], U'x');
  // Nothing changed: nothing sent.
  bytes.clear();
  out.render(page.image(), bytes);
  EXPECT_EQ(bytes, "");
  // A narrow character over the right half: the left half is a blank on the terminal too.
  page.put(0, 1, 'y', 0x07);
  bytes.clear();
  out.render(page.image(), bytes);
  term.apply(bytes);
  EXPECT_EQ(term.glyph[0][0], U' ');
  EXPECT_EQ(term.glyph[0][1], U'y');
  EXPECT_EQ(out.shownWord(0, 0), ' ' | 0x07 << 8);
  // The pair whole again, in the last two columns, and a wide head in the last column alone.
  page.cells[78] = Cell{0x1F680, 0x1E, kCellWide};
  page.cells[79] = Cell{0, 0x1E, kCellTail};
  page.cells[80 + 79] = Cell{0x1F680, 0x1E, kCellWide};
  bytes.clear();
  out.render(page.image(), bytes);
  term.apply(bytes);
  EXPECT_EQ(term.glyph[0][78], 0x1F680);
  EXPECT_EQ(term.glyph[1][79], U' ');
}

TEST(ScreenOutput, WithoutUtf8ACharacterBeyondThePageShowsAsAQuestionMark) {
  Page page;
  page.cells[0] = Cell{0x03B1, 0x07, 0};  // α: the page has it (0xE0)
  page.cells[1] = Cell{0x05D0, 0x07, 0};  // א: it has not
  page.cells[2] = Cell{0x65E5, 0x07, kCellWide};
  page.cells[3] = Cell{0, 0x07, kCellTail};
  page.put(0, 4, 'z', 0x07);
  TermProfile p = profileOf(ColorDepth::c16);
  p.utf8 = false;
  ScreenOutput plain;
  plain.setProfile(p);
  std::string bytes;
  plain.render(page.image(), bytes);
  EXPECT_NE(bytes.find("a?? \x1b[5Gz"), std::string::npos) << bytes.substr(0, 40);
}

}  // namespace

namespace {

// The page moved by whole rows, as the viewer scrolls it: the terminal is scrolled the same way
// (scroll region, index, reverse index) and only the new row is sent, and what the terminal
// shows is the page, also after scrolls of several rows both ways and other changes between.
TEST(ScreenOutput, RowsThatMoveAreScrolledOnTheTerminal) {
  for (bool bce : {false, true}) {
    std::mt19937 rng(11);
    TermProfile profile = profileOf(ColorDepth::c16);
    profile.scrollRegion = true;
    profile.index = "\n";
    profile.reverseIndex = "\x1bM";
    profile.backColorErase = bce;
    Page page;
    for (int r = 0; r < 24; ++r)
      for (int c = 0; c < 80; ++c) page.put(r, c, static_cast<uint8_t>('a' + (r + c) % 26), 0x1F);
    ScreenOutput out;
    out.setProfile(profile);
    TermModel term;
    std::string bytes;
    out.render(page.image(), bytes);
    term.apply(bytes);
    size_t oneLine = 0;
    for (int round = 0; round < 60; ++round) {
      const int lines = round == 0 ? 1 : static_cast<int>(rng() % 5) - 2;
      if (lines == 0) continue;
      const int top = round == 0 ? 0 : static_cast<int>(rng() % 6), bottom = round == 0 ? 23 : 18 + static_cast<int>(rng() % 7);
      const int n = lines < 0 ? -lines : lines;
      // The page's own move, then the rows that come in written with new text.
      Cell moved[2000];
      std::copy(std::begin(page.cells), std::end(page.cells), moved);
      for (int r = top; r <= bottom; ++r) {
        const int from = r + lines;
        for (int c = 0; c < 80; ++c)
          page.cells[r * 80 + c] = from >= top && from <= bottom ? moved[from * 80 + c] : cp437Cell(' ', 0x1F);
      }
      const int first = lines > 0 ? bottom - n + 1 : top;
      for (int r = first; r < first + n; ++r)
        for (int c = 0; c < 30; ++c) page.put(r, c, static_cast<uint8_t>('A' + static_cast<int>(rng() % 26)), 0x1F);
      if (round % 7 == 3) page.put(static_cast<int>(rng() % 25), static_cast<int>(rng() % 80), '#', 0x4E);
      const RowScroll scroll{top, bottom, lines, 0x1F};
      ScreenImage image = page.image();
      image.scrolls = &scroll;
      image.scrollCount = 1;
      bytes.clear();
      out.render(image, bytes);
      if (round == 0) oneLine = bytes.size();
      term.apply(bytes);
      if (::testing::Test::HasFatalFailure()) return;
      for (int r = 0; r < 25; ++r)
        for (int c = 0; c < 80; ++c)
          ASSERT_EQ(term.glyph[r][c], cp437ToUnicode(page.byte(r, c))) << round << ": " << r << "," << c;
    }
    // One row of 30 characters came in; the 23 that moved are not sent again.
    EXPECT_LT(oneLine, bce ? 70u : 130u) << bce;
  }
}

}  // namespace
