// The character-set decision and the UTF-8 mappings on any bytes: no crash; a file taken for
// UTF-8 is valid UTF-8; code-page-437 box art and accented text are never taken for UTF-8; the
// mappings give the same bytes however the input is cut (one byte at a time too), a text queue
// always gets valid UTF-8, and the formatter's runs give one byte a character, as the mapping
// does or the escape byte, as far as the first sequence that is not whole and valid. The cell
// writer: the clusters cover the text byte for byte, a row of cells holds whole clusters only
// (a wide one as its head and tail), and what goes to a terminal for it is valid UTF-8 of
// bounded length.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "console/screen.h"
#include "platform/cells.h"
#include "platform/harness.h"
#include "platform/platform.h"
#include "platform/screen_output.h"
#include "platform/text_charset.h"
#include "platform/unicode_text.h"
#include "platform/video.h"

namespace {

// Whether `s` is valid UTF-8 (a sequence cut by the end counts as valid when `cutOk`).
bool validUtf8(const uint8_t* s, size_t n, bool cutOk) {
  Utf8Decoder d{};
  char32_t cp;
  for (size_t i = 0; i < n; ++i) {
    if (s[i] < 0x80 && d.need == 0) continue;
    const uint8_t r = utf8Step(d, s[i], &cp);
    if (r == utf8Invalid || r == utf8InvalidThen) return false;
  }
  return cutOk || d.need == 0;
}

// Code-page-437 text drawn from the input: frames of single or double lines around ASCII words,
// and words with the code page's accented letters (0x80-0xA5).
std::vector<uint8_t> cp437Text(const uint8_t* data, size_t size) {
  static const uint8_t single[] = {0xDA, 0xC4, 0xBF, 0xB3, 0xC0, 0xD9, 0xC3, 0xB4, 0xC2, 0xC1, 0xC5};
  static const uint8_t dbl[] = {0xC9, 0xCD, 0xBB, 0xBA, 0xC8, 0xBC, 0xCC, 0xB9, 0xCB, 0xCA, 0xCE};
  std::vector<uint8_t> out;
  for (size_t i = 0; i + 1 < size; i += 2) {
    const uint8_t kind = data[i] % 3, width = static_cast<uint8_t>(1 + data[i + 1] % 20);
    if (kind == 2) {  // a word with accents
      for (uint8_t k = 0; k < width; ++k)
        out.push_back((data[i + 1] >> (k % 8)) & 1 ? static_cast<uint8_t>(0x80 + (k * 7 + data[i]) % 0x26)
                                                   : static_cast<uint8_t>('a' + k % 26));
      out.push_back(' ');
      continue;
    }
    const uint8_t* b = kind == 0 ? single : dbl;
    out.push_back(b[0]);
    for (uint8_t k = 0; k < width; ++k) out.push_back(k % 5 == 4 ? b[8] : b[1]);
    out.insert(out.end(), {b[2], '\r', '\n', b[3], ' ', 'x', ' ', b[3], '\r', '\n', b[4]});
    for (uint8_t k = 0; k < width; ++k) out.push_back(b[1]);
    out.insert(out.end(), {b[5], '\r', '\n'});
  }
  return out;
}

using Mapper = size_t (*)(Utf8Decoder&, const uint8_t*, size_t, uint8_t*);

// The mapping of `data` cut into pieces whose lengths come from `cuts` (none: one piece); the
// decoder's state at the end is kept in the result as well.
std::string mapped(Mapper map, const uint8_t* data, size_t size, const uint8_t* cuts, size_t nCuts) {
  Utf8Decoder d{};
  std::string result;
  std::vector<uint8_t> out(3 * size + 3);
  size_t i = 0, k = 0;
  while (i < size) {
    size_t n = nCuts == 0 ? size : 1 + cuts[k++ % nCuts] % 9;
    if (n > size - i) n = size - i;
    const size_t got = map(d, data + i, n, out.data());
    if (got > 3 * n + 3) abort();
    result.append(reinterpret_cast<const char*>(out.data()), got);
    i += n;
  }
  result.push_back(static_cast<char>(d.need));
  return result;
}

// The text through nextGrapheme and into one row of cells, and that row to a UTF-8 terminal.
void checkCells(const uint8_t* text, size_t n) {
  size_t at = 0;
  while (at < n) {
    Grapheme g;
    const size_t took = nextGrapheme(text + at, n - at, &g);
    if (took == 0 || took > n - at || g.count == 0 || g.count > kClusterMax || g.columns > 2) abort();
    if (g.invalid && (g.count != 1 || g.cp[0] != 0xFFFD || g.columns != 1)) abort();
    at += took;
  }
  if (textColumns(text, n) > 2 * n) abort();

  static const bool started = [] {
    harnessReset();
    return platformStart(PlatformMode::headless);
  }();
  if (!started) abort();
  for (Cell& c : screenCells) c = cp437Cell(' ', 0x07);
  // Controls are the viewer's to handle: the writer gets text from the blank up.
  std::vector<uint8_t> shown(text, text + n);
  for (uint8_t& b : shown)
    if (b < 0x20 || b == 0x7F) b = '.';
  const int width = 1 + static_cast<int>(n % 80);
  console.attr = 0x1E;
  moveTo(3, 0);
  const int columns = printUtf8(shown.data(), shown.size(), width);
  if (columns < 0 || columns > width || console.cursorCol != columns) abort();
  for (int col = 0; col < 80; ++col) {
    const Cell& c = screenCell(3, col);
    size_t count = 0;
    cellCodePoints(c, &count);
    if (count > kClusterMax) abort();
    // A wide character is a head and its tail, both in the text's columns.
    if ((c.flags & kCellWide) && (col + 1 >= columns || !(screenCell(3, col + 1).flags & kCellTail))) abort();
    if ((c.flags & kCellTail) && (col == 0 || !(screenCell(3, col - 1).flags & kCellWide))) abort();
    if (col >= columns && !(c == cp437Cell(' ', 0x07))) abort();  // nothing past the limit
  }
  ScreenOutput out;
  out.setProfile(TermProfile{});
  ScreenImage image{screenCells, false, 0, 0, 0xFFFF, 0x7700, false, 0, 0, false};
  std::string bytes;
  out.render(image, bytes);
  // Valid UTF-8, no control byte but the escape of a control sequence, and no more than each
  // cell's cluster and a move.
  const uint8_t* b = reinterpret_cast<const uint8_t*>(bytes.data());
  for (size_t i = 0; i < bytes.size();) {
    if (b[i] == 0x1B) {
      i += 2;
      while (i < bytes.size() && !(b[i] >= 0x40 && b[i] <= 0x7E)) ++i;
      ++i;
      continue;
    }
    char32_t cp = 0;
    size_t broken = 0;
    const uint8_t length = decodeUtf8(b + i, bytes.size() - i, &cp, &broken);
    if (length == 0 || cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) abort();
    i += length;
  }
  if (bytes.size() > 2000 * 4 + 80 * (4 * kClusterMax + 12) + 64) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4 || size > 8192) return 0;
  const uint8_t* cuts = data;
  const uint8_t* text = data + 3;
  const size_t n = size - 3;

  const uint8_t decided = charsetOfBytes(text, static_cast<uint32_t>(n));
  if (decided == charsetUtf8) {
    // The sample from the first non-ASCII byte on is nearly all valid UTF-8: at most one invalid
    // sequence for every 50 of its non-ASCII bytes (a sequence its end cuts off is no fault).
    size_t first = 0;
    while (first < n && text[first] < 0x80) ++first;
    const size_t sample = n - first < 4096 ? n - first : 4096;
    const uint8_t* p = text + first;
    size_t invalid = 0, nonAscii = 0;
    for (size_t i = 0; i < sample;) {
      if (p[i] < 0x80) {
        ++i;
        continue;
      }
      char32_t cp = 0;
      size_t broken = 0;
      const uint8_t length = decodeUtf8(p + i, sample - i, &cp, &broken);
      const size_t took = length ? length : broken;
      if (length == 0 && i + broken < sample) ++invalid;
      nonAscii += took;
      i += took;
    }
    if (invalid * 50 > nonAscii) abort();
  }

  const std::vector<uint8_t> art = cp437Text(text, n);
  if (!art.empty() && charsetOfBytes(art.data(), static_cast<uint32_t>(art.size())) == charsetUtf8) abort();

  for (Mapper map : {static_cast<Mapper>(utf8ToUtf8Text), static_cast<Mapper>(utf8ToCp437)}) {
    const std::string whole = mapped(map, text, n, nullptr, 0);
    if (mapped(map, text, n, cuts, 3) != whole) abort();
    static const uint8_t oneByte[] = {0};  // every character through the decoder alone
    if (mapped(map, text, n, oneByte, 1) != whole) abort();
    if (map == static_cast<Mapper>(utf8ToUtf8Text) &&
        !validUtf8(reinterpret_cast<const uint8_t*>(whole.data()), whole.size() - 1, false))
      abort();
  }

  {
    // The runs: one byte a character (the escape byte, with where it starts, for a character of
    // no byte, several or a blank look-alike), as far as the first invalid or cut sequence; the
    // same without the AVX2 steps.
    std::vector<uint8_t> run(n + 16), portable(n + 16);
    std::vector<uint32_t> from(n / 2 + 1), to(n / 2 + 1), portableFrom(n / 2 + 1), portableTo(n / 2 + 1);
    RunEscapes escapes{from.data(), to.data(), 0}, portableEscapes{portableFrom.data(), portableTo.data(), 0};
    size_t taken = 0, portableTaken = 0;
    const bool plainBlanks = cuts[0] & 1;
    const size_t got = utf8RunToCp437(text, n, run.data(), &taken, &escapes, plainBlanks);
    const uint32_t count = escapes.count;
    if (taken > n || got > taken || count > n / 2 + 1) abort();
    if (utf8RunToCp437Portable(text, n, portable.data(), &portableTaken, &portableEscapes, plainBlanks) != got ||
        portableTaken != taken || portableEscapes.count != count ||
        !std::equal(run.begin(), run.begin() + static_cast<std::ptrdiff_t>(got), portable.begin()) ||
        !std::equal(from.begin(), from.begin() + count, portableFrom.begin()) ||
        !std::equal(to.begin(), to.begin() + count, portableTo.begin()))
      abort();
    size_t i = 0, k = 0, e = 0;
    while (i < taken) {
      char32_t cp = 0;
      uint8_t one[3] = {text[i]};
      const uint8_t length = text[i] < 0x80 ? 1 : utf8CharacterAt(text + i, n - i, &cp);
      if (length == 0) abort();
      const bool escaped = text[i] >= 0x80 && (cp437ForCharacter(cp, one, false) != 1 ||
                                                (one[0] <= 0x20 && !(plainBlanks && one[0] == ' ')));
      if (escaped) {
        if (e >= count || from[e] != i || to[e] != k) abort();
        ++e;
        one[0] = kRunEscape;
      }
      if (k >= got || run[k++] != one[0]) abort();
      i += length;
    }
    if (i != taken || k != got || e != count) abort();
    // It stops only before a sequence that is not whole and valid.
    char32_t cp = 0;
    if (taken < n && (text[taken] < 0x80 || utf8CharacterAt(text + taken, n - taken, &cp) != 0)) abort();
  }

  checkCells(text, n);

  std::vector<uint8_t> cpOut(3 * n);
  if (cp437ToUtf8Text(text, n, cpOut.data()) > 3 * n) abort();
  uint8_t three[3];
  char32_t cp = static_cast<char32_t>(data[0] | data[1] << 8 | (data[2] & 0x1F) << 16);
  if (cp437ForCharacter(cp, three, data[0] & 1) > 3) abort();
  if (boxSlotOfCharacter(cp) > 11) abort();
  return 0;
}
