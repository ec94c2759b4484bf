#include "print/page_formatter.h"

#include <cstring>

#include "platform/simd.h"
#if QM_SSE2
#include <emmintrin.h>
#endif

#include "console/run_state.h"
#include "console/screen.h"
#include "print/control_codes.h"
#include "platform/text_charset.h"
#include "platform/unicode_text.h"
#include "print/printer_channel.h"
#include "settings/settings_record.h"

FormatterState printState{};
uint8_t skipsOn = 1;

namespace {

constexpr uint8_t kTab = 0x09;
constexpr uint8_t kLineFeed = 0x0A;
constexpr uint8_t kFormFeed = 0x0C;
constexpr uint8_t kReturn = 0x0D;
constexpr uint16_t kEndlessPage = 0xFFFF;
constexpr uint16_t kHeaderLines = 5;
constexpr uint16_t kHeaderLinesResumed = 6;
constexpr uint16_t kHeaderLineEnds = 6;


inline bool filteredOut(const PrintLayout& l, uint8_t b) {
  return l.filter != 0 && b < 0x20 && b != kTab && b != kLineFeed && b != kReturn;
}

// Five places, leading zeros as blanks; a number that needs more places takes them. Returns how
// many bytes it wrote into `out` (ten at most).
uint8_t lineNumberText(uint32_t value, uint8_t* out) {
  uint32_t place = 10000;
  while (place < 1000000000u && value / place >= 10) place *= 10;
  bool digits = false;
  uint8_t n = 0;
  while (place > 0) {
    const uint8_t d = static_cast<uint8_t>(value / place);
    value %= place;
    if (d != 0) digits = true;
    out[n++] = digits ? static_cast<uint8_t>('0' + d) : ' ';
    place /= 10;
  }
  return n;
}

void sendLineNumber(uint32_t value) {
  uint8_t text[10];
  const uint8_t n = lineNumberText(value, text);
  for (uint8_t i = 0; i < n; ++i) prnPutRaw(text[i]);
}

// While the preview counts on a route that lays out its own sheets, what the formatter would send
// is laid out there instead.
inline void countBytes(FormatterState& s, const uint8_t* data, uint32_t n) {
  if (s.sheets) s.sheets->write(data, n, s.fileCharset == charsetUtf8 && !s.layout.userBox && !s.rawRoute);
}

// The columns a line number takes: five places or more, and a blank.
inline uint8_t numberColumns(uint32_t value) {
  uint8_t places = 5;
  for (uint32_t v = value / 100000; v != 0; v /= 10) ++places;
  return static_cast<uint8_t>(places + 1);
}

// The number of the line that starts, now that its first byte goes out.
void sendPendingNumber(FormatterState& s) {
  s.numberPending = 0;
  if (s.counting) {
    uint8_t text[12];
    text[0] = kReturn;
    const uint8_t n = lineNumberText(s.pendingNumber, text + 1);
    text[n + 1] = ' ';
    countBytes(s, text, n + 2u);
    return;
  }
  prnPutChar(kReturn);
  sendLineNumber(s.pendingNumber);
  prnPutChar(' ');
}

// A byte of the file onto the page; nothing goes out while the preview counts.
inline void put(FormatterState& s, uint8_t b) {
  s.pageUsed = 1;
  if (s.numberPending) sendPendingNumber(s);
  if (!s.counting) prnPutChar(b);
  else countBytes(s, &b, 1);
}

// A run of the file's bytes onto the page, as put would send them one by one (prnPutBlock).
inline uint32_t putRun(FormatterState& s, const uint8_t* run, uint32_t n) {
  s.pageUsed = 1;
  if (s.counting) {
    if (s.numberPending) sendPendingNumber(s);
    countBytes(s, run, n);
    return n;
  }
  if (s.numberPending) {
    // The number and the first byte as put sends them; a failure among them ends the run there.
    put(s, run[0]);
    if (prnError != 0 || n == 1) return 1;
    return 1 + prnPutBlock(run + 1, n - 1);
  }
  return prnPutBlock(run, n);
}

// The page end. `numberFollows`: the line feed that ended the page is numbered right after it,
// so a page that resumes output needs no number of its own. `fileFeed`: the file's own form feed
// ended the page and has moved the paper already.
void endOfPage(FormatterState& s, bool numberFollows, bool fileFeed) {
  if (s.companionPaging) s.lineOnPage = s.layout.headerOn ? kHeaderLinesResumed : 0;
  s.pageUsed = 0;
  if (s.counting) {
    if (s.sheets && s.layout.skipsOn && !fileFeed && modeRules(s.layout.mode).skipsLines) countFormFeedCode(*s.sheets);
    ++s.pageNumber;
    showPageNumber(s);
    return;
  }
  const uint8_t wasSuppressed = suppressOutput;
  if (static_cast<uint32_t>(s.pageNumber) + 1 >= s.startPage) suppressOutput = 0;
  if (s.layout.pageRange && s.lastPage <= s.pageNumber) s.stopAfterPage = 1;
  ++s.pageNumber;
  showPageNumber(s);
  if (wasSuppressed && !suppressOutput) {
    // Output resumes at the start page, on the sheet that holds the header.
    if (s.layout.headerOn) {
      s.lineOnPage = kHeaderLinesResumed;
      s.pageUsed = 1;
    }
    if (s.layout.lineNumbers && !numberFollows) {
      // This line's number was counted while silenced; it goes out with the line's next byte.
      s.pendingNumber = s.lineNumber - 1;
      s.numberPending = 1;
    }
  } else if (s.layout.skipsOn && !suppressOutput && !fileFeed && modeRules(s.layout.mode).skipsLines) {
    sendFormFeedCode();
  }
  prnLastChar = kFormFeed;
  // The bytes from here on are the new page's: a write that fails later names it.
  if (!suppressOutput) prnMarkPage(s.pageNumber);
}

// A line end (a line feed, or a wrap past the print width). The form feed of a full page goes
// out before the next line's number, so that the number stands on the same sheet as its line.
inline bool lineEnd(FormatterState& s, bool numbered) {
  ++s.lineOnPage;
  s.column = 0;
  s.lineStart = 0;
  bool stop = false;
  if (s.lineOnPage >= s.linesPerPage) {
    s.lineOnPage = 0;
    endOfPage(s, numbered, false);
    stop = s.stopAfterPage != 0;
  }
  if (numbered && !stop) numberLine(s);
  return !stop;
}

// A form feed of the file ends the page by itself; on a page that holds nothing yet it is
// dropped, so that no sheet goes out empty. It takes no column: the line goes on on the new page.
bool fileFormFeed(FormatterState& s) {
  if (!s.pageUsed) return true;
  if (!s.counting) {
    prnPutChar(kFormFeed);
  } else {
    const uint8_t feed = kFormFeed;
    countBytes(s, &feed, 1);
  }
  s.lineOnPage = 0;
  s.column = s.lineStart;
  endOfPage(s, false, true);
  return s.stopAfterPage == 0;
}

// Modes 0 and 1.
inline bool outputStageA(FormatterState& s, uint8_t b) {
  if (b == kFormFeed) return fileFormFeed(s);  // mode 1 with the filter off
  if (s.column != s.lineStart || b != kReturn) put(s, b);
  const bool lineFeed = b == kLineFeed;
  if (++s.column > s.layout.printWidth || lineFeed) return lineEnd(s, lineFeed && s.layout.lineNumbers != 0);
  return true;
}

// Modes 2 and 3: runs of empty lines squeezed to `keep` line feeds.
inline bool outputStageB(FormatterState& s, uint8_t b, uint8_t keep) {
  if (b == kLineFeed) {
    s.column = s.lineStart;
    if (s.blankRun < 0xFF) ++s.blankRun;
    if (s.blankRun > keep) return true;
  } else if (b != kReturn && b != ' ') {
    s.blankRun = 0;
    if (b == kFormFeed) return fileFormFeed(s);  // the filter is off
  }
  if (s.column != s.lineStart || b != kReturn) put(s, b);
  if (++s.column > s.layout.printWidth || b == kLineFeed) return lineEnd(s, s.layout.lineNumbers != 0);
  return true;
}

// One character more on the line; past the print width it ends the line, as a line feed would.
inline bool countCharacter(FormatterState& s) {
  if (++s.column <= s.layout.printWidth) return true;
  return lineEnd(s, modeRules(s.layout.mode).numbersWraps && s.layout.lineNumbers != 0);
}

inline bool utf8Text(const FormatterState& s) { return s.fileCharset == charsetUtf8; }

// The formatter turns a UTF-8 file into code page 437 itself on a raw route, so that its block
// path works on one byte a character, as for any code-page-437 file.
inline bool formatterConverts(const FormatterState& s) { return s.rawRoute && utf8Text(s) && !s.layout.userBox; }
inline bool utf8Stream(const FormatterState& s) { return utf8Text(s) && !s.layout.userBox && !s.rawRoute; }

// The bytes from 0x80 up of a UTF-8 file, and whatever follows a sequence that is not complete.
bool formatUtf8Byte(FormatterState& s, uint8_t b);

// A whole character of a UTF-8 file as the formatter turns it into code page 437 for a raw route.
inline void putCharacterCp437(FormatterState& s, char32_t cp) {
  uint8_t out[3];
  const uint8_t n = cp437ForCharacter(cp, out, false);
  for (uint8_t k = 0; k < n; ++k) put(s, out[k]);
}

}  // namespace

PrintLayout layoutFromSettings() {
  PrintLayout l;
  l.mode = settings.printMode > 3 ? 1 : settings.printMode;
  l.headerOn = settings.headerOff == 0;
  l.lineNumbers = settings.lineNumbers != 0;
  l.filter = settings.filterControls != 0;
  l.userBox = settings.userBoxOn != 0;
  memcpy(l.boxChars, settings.userBoxChars, sizeof l.boxChars);
  l.pageLength = settings.pageLength;
  l.skipLines = settings.skipLines;
  l.skipsOn = skipsOn != 0;
  l.pageRange = pageRangeMode != 0;
  l.printWidth = prnLineColumns(l.lineNumbers != 0, settings.compressOn != 0);
  return l;
}

uint16_t linesPerPageOf(const PrintLayout& l) {
  const uint16_t length = l.pageLength;
  if (!modeRules(l.mode).skipsLines) return length != 0 ? length : kEndlessPage;
  const uint16_t skip = l.skipLines;
  return length > skip ? static_cast<uint16_t>(length - skip) : kEndlessPage;
}

namespace {
bool formatTranslated(FormatterState& s, uint8_t b);
}  // namespace

bool formatByte(FormatterState& s, uint8_t b) {
  if (utf8Text(s) && (b >= 0x80 || s.utf8Pending.need != 0)) return formatUtf8Byte(s, b);
  return formatTranslated(s, s.layout.userBox ? translateBox(b, s.layout.boxChars) : b);
}

namespace {

bool formatUtf8Byte(FormatterState& s, uint8_t b) {
  char32_t cp = 0;
  const uint8_t step = utf8Step(s.utf8Pending, b, &cp);
  if (s.layout.userBox) {
    // One user box character for each character: its shape's, or the one for all others.
    if (step == utf8More) return true;
    const uint8_t slot = step == utf8Character ? boxSlotOfCharacter(cp) : 11;
    if (!formatTranslated(s, s.layout.boxChars[slot])) return false;
    return step == utf8InvalidThen ? formatByte(s, b) : true;
  }
  const bool converts = formatterConverts(s);
  if (step == utf8InvalidThen) {
    // The bytes sent so far are one broken character; the byte that broke it comes next.
    if (converts) put(s, kCp437Replacement);
    if (!countCharacter(s)) return false;
    return formatByte(s, b);
  }
  if (modeRules(s.layout.mode).squeeze) s.blankRun = 0;
  if (!converts) {
    put(s, b);
  } else if (step == utf8Character) {
    putCharacterCp437(s, cp);
  } else if (step == utf8Invalid) {
    put(s, kCp437Replacement);
  }
  // A stray continuation byte takes no column, as in the block path's runs.
  if (step == utf8More || (step == utf8Invalid && utf8Continuation(b))) return true;
  if (step == utf8Character && !converts && cp >= 0xA0) {
    // As wide as it prints: a combining mark or a zero-width character takes no column, a wide
    // one two.
    const int width = characterWidth(cp);
    if (width == 0) return true;
    if (width == 2 && !countCharacter(s)) return false;
  }
  return countCharacter(s);
}

bool formatTranslated(FormatterState& s, uint8_t b) {
  const PrintModeRules& rules = modeRules(s.layout.mode);
  if (rules.filtered && filteredOut(s.layout, b)) return true;
  if (rules.squeeze) return outputStageB(s, b, rules.squeeze);
  return outputStageA(s, b);
}

}  // namespace

void formatFileBlock(FormatterState& s, uint16_t handle, const uint8_t* data, uint32_t count) {
  if (s.fileCharset == charsetUndecided) s.fileCharset = charsetAfterBlock(s.fileCharset, handle, data, count);
  if (utf8Stream(s) && !s.counting) prnSetStreamCharset(charsetUtf8);
}

namespace {

// What the block loop does with a byte (after the box translation).
enum : uint8_t {
  byteSlow = 0,   // through formatByte: line ends, form feeds
  byteDrop = 1,   // dropped by the filter
  byteBlank = 2,  // sent; in modes 2 and 3 it keeps the blank run (a space)
  byteInk = 3,    // sent; in modes 2 and 3 it ends the blank run
};

struct BlockTables {
  uint8_t kind[256];
  uint8_t out[256];
  // The settings the tables were made for.
  uint8_t mode, filter, boxOn, utf8;
  // The formatter's own code page 437 of a UTF-8 file: kRunEscape stands for a character that
  // takes the byte-by-byte rules.
  uint8_t escapes;
  uint8_t boxChars[12];
  bool made;
  // Without box translation: every byte from 0x20 up is sent as it is.
  bool wordCopy;
  // Modes 2 and 3: the most line feeds a blank run may hold (2 and 1); 0 in modes 0 and 1.
  uint8_t squeeze;
  bool filterOn;
  // Modes 0 and 1: the bytes that are line feeds after translation.
  uint8_t plainLineFeed[256];
};

// Without box translation: how many bytes from `src`, at most `room`, are sent as they are (from 0x20 up, tabs, carriage returns and whatever else the filter lets pass). The
// caller keeps a carriage return at the line's start away from it.
// `kEscapes`: kRunEscape stops the run too.
template <bool kEscapes>
inline uint32_t scanPlainRunOf(const uint8_t* src, uint32_t room, const BlockTables& t) {
  uint32_t j = 0;
#if QM_SSE2
  const __m128i escape = _mm_set1_epi8(static_cast<char>(kRunEscape));
  if (t.filterOn) {
    const __m128i below = _mm_set1_epi8(0x1F);
    const __m128i tab = _mm_set1_epi8(kTab);
    const __m128i ret = _mm_set1_epi8(kReturn);
    for (; j + 16 <= room; j += 16) {
      const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + j));
      const __m128i low = _mm_cmpeq_epi8(_mm_min_epu8(x, below), x);
      const __m128i passes = _mm_or_si128(_mm_cmpeq_epi8(x, tab), _mm_cmpeq_epi8(x, ret));
      __m128i stops = _mm_andnot_si128(passes, low);
      if (kEscapes) stops = _mm_or_si128(stops, _mm_cmpeq_epi8(x, escape));
      const int stop = _mm_movemask_epi8(stops);
      if (stop != 0) return j + static_cast<uint32_t>(__builtin_ctz(static_cast<unsigned>(stop)));
    }
  } else {
    // No filter: only line feeds and form feeds stop the run.
    const __m128i lineFeed = _mm_set1_epi8(kLineFeed);
    const __m128i formFeed = _mm_set1_epi8(kFormFeed);
    for (; j + 16 <= room; j += 16) {
      const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + j));
      __m128i stops = _mm_or_si128(_mm_cmpeq_epi8(x, lineFeed), _mm_cmpeq_epi8(x, formFeed));
      if (kEscapes) stops = _mm_or_si128(stops, _mm_cmpeq_epi8(x, escape));
      const int stop = _mm_movemask_epi8(stops);
      if (stop != 0) return j + static_cast<uint32_t>(__builtin_ctz(static_cast<unsigned>(stop)));
    }
  }
#endif
  while (j < room && t.kind[src[j]] >= byteBlank) ++j;
  return j;
}

inline uint32_t scanPlainRun(const uint8_t* src, uint32_t room, const BlockTables& t) {
  return t.escapes ? scanPlainRunOf<true>(src, room, t) : scanPlainRunOf<false>(src, room, t);
}

#if QM_SSE2
// Bits set in a 16-bit mask.
inline uint32_t bitsIn(uint32_t m) {
  m = m - ((m >> 1) & 0x5555u);
  m = (m & 0x3333u) + ((m >> 2) & 0x3333u);
  m = (m + (m >> 4)) & 0x0F0Fu;
  return (m + (m >> 8)) & 0x1Fu;
}
#endif

// scanPlainRun for UTF-8 text, counting on the way the continuation bytes of the run (they take
// no column).
inline uint32_t scanPlainRunUtf8(const uint8_t* src, uint32_t room, const BlockTables& t, uint32_t* continuations) {
  uint32_t j = 0;
  uint32_t cont = 0;
#if QM_SSE2
  if (t.filterOn) {
    const __m128i below = _mm_set1_epi8(0x1F);
    const __m128i tab = _mm_set1_epi8(kTab);
    const __m128i ret = _mm_set1_epi8(kReturn);
    const __m128i continuation = _mm_set1_epi8(-64);
    const __m128i wideLeads = _mm_set1_epi8(static_cast<char>(0xCC));
    for (; j + 16 <= room; j += 16) {
      const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + j));
      const __m128i low = _mm_cmpeq_epi8(_mm_min_epu8(x, below), x);
      const __m128i passes = _mm_or_si128(_mm_cmpeq_epi8(x, tab), _mm_cmpeq_epi8(x, ret));
      const unsigned stop = static_cast<unsigned>(_mm_movemask_epi8(_mm_andnot_si128(passes, low)));
      const unsigned conts = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmplt_epi8(x, continuation)));
      // Lead bytes from 0xCC up: characters that may take no column or two (the table tells).
      const unsigned leads = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(x, wideLeads), x)));
      if ((stop | leads) != 0) {
        const unsigned k = static_cast<unsigned>(__builtin_ctz(stop | leads));
        cont += bitsIn(conts & ((1u << k) - 1));
        j += k;
        if (stop & (1u << k)) {
          *continuations = cont;
          return j;
        }
        break;  // the table decides from this lead on
      }
      cont += bitsIn(conts);
    }
  }
#endif
  for (; j < room && t.kind[src[j]] >= byteBlank; ++j) cont += utf8Continuation(src[j]);
  *continuations = cont;
  return j;
}

BlockTables blockTables{};

// Whether every character that the lead byte starts takes one column: some of the two-byte
// characters (Latin, Greek, Cyrillic, Armenian, some Arabic), none of the longer ones, which
// hold the wide characters and most zero-width ones.
bool oneColumnLead(uint8_t lead) {
  if (lead < 0xC2 || lead > 0xDF) return false;
  for (char32_t c = 0; c < 64; ++c) {
    const char32_t cp = (static_cast<char32_t>(lead & 0x1F) << 6) | c;
    if (cp >= 0xA0 && characterWidth(cp) != 1) return false;
  }
  return true;
}

// `utf8Columns`: the bytes are UTF-8 text, a column to each character; `escapes`: they are the
// formatter's own code page 437 of a UTF-8 file, kRunEscape among them.
const BlockTables& tablesFor(const PrintLayout& l, bool utf8Columns, bool escapes) {
  BlockTables& t = blockTables;
  const uint8_t mode = l.mode;
  const uint8_t filter = l.filter != 0;
  const uint8_t boxOn = l.userBox != 0;
  const uint8_t utf8 = utf8Columns;
  if (t.made && t.mode == mode && t.filter == filter && t.boxOn == boxOn && t.utf8 == utf8 && t.escapes == escapes &&
      memcmp(t.boxChars, l.boxChars, sizeof t.boxChars) == 0)
    return t;
  t.utf8 = utf8;
  t.escapes = escapes;
  t.mode = mode;
  t.filter = filter;
  t.boxOn = boxOn;
  memcpy(t.boxChars, l.boxChars, sizeof t.boxChars);
  t.made = true;
  const PrintModeRules& rules = modeRules(mode);
  const bool squeeze = rules.squeeze != 0;
  t.wordCopy = !boxOn;
  t.squeeze = rules.squeeze;
  t.filterOn = rules.filtered && filter;
  for (int i = 0; i < 256; ++i) {
    const uint8_t b = boxOn ? translateBox(static_cast<uint8_t>(i), l.boxChars) : static_cast<uint8_t>(i);
    t.out[i] = b;
    uint8_t k = squeeze && b != ' ' ? byteInk : byteBlank;
    if (b == kReturn) k = byteBlank;  // at the line's start it takes the byte-by-byte path
    if (b == kLineFeed || b == kFormFeed) k = byteSlow;
    if (rules.filtered && filteredOut(l, b)) k = byteDrop;
    if (utf8 && boxOn && i >= 0x80) k = byteSlow;  // translated character by character
    // UTF-8 text: a character that takes no column or two is counted by the byte-by-byte path.
    if (utf8 && !boxOn && i >= 0xC0 && !oneColumnLead(static_cast<uint8_t>(i))) k = byteSlow;
    if (escapes && i == kRunEscape) k = byteSlow;
    t.kind[i] = k;
    t.plainLineFeed[i] = !squeeze && b == kLineFeed && !(utf8 && boxOn && i >= 0x80);
  }
  return t;
}

inline uint32_t wholeCharacters(const uint8_t* p, uint32_t n) { return utf8WholeLength(p, n); }

// UTF-8 text: the columns the bytes take (every byte but the continuation bytes).
inline uint32_t columnsOf(const uint8_t* p, uint32_t n) {
  uint32_t c = n;
  uint32_t i = 0;
#if QM_SSE2
  const __m128i below = _mm_set1_epi8(-64);  // 0x80-0xBF, as signed bytes
  __m128i count = _mm_setzero_si128();
  for (; i + 16 <= n && i < 16 * 255; i += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    count = _mm_sub_epi8(count, _mm_cmplt_epi8(x, below));  // +1 in each lane for a continuation
  }
  const __m128i sums = _mm_sad_epu8(count, _mm_setzero_si128());
  c -= static_cast<uint32_t>(_mm_cvtsi128_si32(sums) + _mm_extract_epi16(sums, 4));
#endif
  for (; i < n; ++i) c -= utf8Continuation(p[i]);
  return c;
}

// UTF-8 text cut by a failed write: the columns that the bytes p[0..n) take as formatByte counts
// them one by one (a character once it is whole, a broken sequence as one, a stray continuation
// byte none; a line feed starts the line again), with the decoder left as formatByte leaves it.
inline uint32_t columnsOneByOne(const uint8_t* p, uint32_t n, uint8_t col, uint16_t* line, Utf8Decoder* d) {
  for (uint32_t k = 0; k < n; ++k) {
    const uint8_t b = p[k];
    char32_t cp;
    if (d->need != 0) {
      const uint8_t step = utf8Step(*d, b, &cp);
      if (step == utf8More) continue;
      ++col;  // a whole character, or the broken sequence before this byte
      if (step == utf8Character) continue;
    }
    if (b == kLineFeed) {
      col = 0;
      ++*line;
    } else if (b < 0x80) {
      ++col;
    } else if (utf8Step(*d, b, &cp) == utf8Invalid && !utf8Continuation(b)) {
      ++col;
    }
  }
  return col;
}

// Without box translation: whole lines, while they fit the print width and the page, go to the
// printer channel in one run, with the counters kept in registers; in modes 2 and 3 a line feed
// that the blank run drops ends a run as a carriage return at the line's start does. Returns how many
// bytes were taken; the byte after them needs formatByte. When some were taken, prnError set
// means stop: a write failed, or an error left before a byte that is not sent. UTF-8 text is
// counted a character a column and runs end on whole characters.
uint32_t sendPlainLines(FormatterState& s, const uint8_t* src, uint32_t count, const BlockTables& t) {
  uint8_t col = s.column;
  const uint8_t start = s.lineStart;  // where the line's text starts (after its number)
  uint16_t line = s.lineOnPage;
  uint8_t blanks = s.blankRun;
  const uint8_t squeeze = t.squeeze;
  const uint32_t pageLines = s.linesPerPage;
  const bool lineFeeds = s.layout.lineNumbers == 0;
  uint32_t i = 0;
  uint32_t runStart = 0;
  uint8_t runCol = col;
  uint16_t runLine = line;
  uint8_t runBlanks = blanks;
  for (;;) {
    bool returnInColumnZero = false;
    bool droppedLineFeed = false;
    while (i < count) {
      uint32_t room = count - i;
      if (room > static_cast<uint32_t>(s.layout.printWidth - col)) room = s.layout.printWidth - col;
      if (room == 0) break;  // a wrap
      if (col == start && src[i] == kReturn) {
        returnInColumnZero = true;
        break;
      }
      if (t.utf8 && col == start && utf8Continuation(src[i])) break;  // a stray byte of no column
      uint32_t continuations = 0;  // UTF-8 text: bytes of the run that take no column
      const uint32_t j = t.utf8 ? scanPlainRunUtf8(src + i, room, t, &continuations) : scanPlainRun(src + i, room, t);
      // UTF-8 text: whole characters only, each one column.
      const uint32_t taken = t.utf8 && j == room ? wholeCharacters(src + i, j) : j;
      if (squeeze && blanks != 0) {
        for (uint32_t k = i; k < i + taken; ++k) {
          if (src[k] != ' ' && src[k] != kReturn) {  // ink ends the blank run
            blanks = 0;
            break;
          }
        }
      }
      col = static_cast<uint8_t>(col + (!t.utf8 ? taken : taken == j ? j - continuations : columnsOf(src + i, taken)));
      i += taken;
      if (taken != j) {
        if (taken == 0) break;  // the next character takes formatByte
        continue;
      }
      if (j == room) continue;
      // A line feed inside a page without line numbers; anything else takes formatByte.
      if (src[i] != kLineFeed || !lineFeeds) break;
      if (squeeze && blanks >= squeeze) {
        droppedLineFeed = true;
        break;
      }
      if (static_cast<uint32_t>(line) + 1 >= pageLines) break;
      if (squeeze) ++blanks;
      col = 0;
      ++line;
      ++i;
    }
    if (i != runStart) {
      const uint32_t n = i - runStart;
      const uint32_t took = putRun(s, src + runStart, n);
      if (took != n || prnError != 0) {  // a write failed: the counters as far as that byte
        col = runCol;
        line = runLine;
        blanks = runBlanks;
        for (uint32_t k = runStart; k < runStart + took; ++k) {
          if (!squeeze) break;
          if (src[k] == kLineFeed) {
            if (blanks < 0xFF) ++blanks;
          } else if (src[k] != ' ' && src[k] != kReturn) {
            blanks = 0;
          }
        }
        if (t.utf8) {
          col = static_cast<uint8_t>(columnsOneByOne(src + runStart, took, col, &line, &s.utf8Pending));
        } else {
          for (uint32_t k = runStart; k < runStart + took; ++k) {
            if (src[k] == kLineFeed) {
              col = 0;
              ++line;
            } else {
              ++col;
            }
          }
        }
        i = runStart + took;
        break;  // a carriage return at the line's start after the failed byte waits for the resume
      }
      if (prnError != 0) break;  // the run's last byte failed: a byte not sent after it waits
    }
    if (returnInColumnZero) {
      col = static_cast<uint8_t>(start + 1);  // not sent, but counted
    } else if (droppedLineFeed) {
      col = start;
      if (blanks < 0xFF) ++blanks;
    } else {
      break;
    }
    ++i;
    if (prnError != 0) break;
    runStart = i;
    runCol = col;
    runLine = line;
    runBlanks = blanks;
  }
  s.column = col;
  s.lineOnPage = line;
  s.blankRun = blanks;
  return i;
}

// The characters that kRunEscape stands for in the piece formatConverted hands the block path:
// where each starts in the piece's text, in order.
const uint8_t* escapedText = nullptr;
uint32_t escapedFrom[4096 / 2 + 1];
uint32_t escapedTo[4096 / 2 + 1];
uint32_t escapedNext = 0;

// The next escaped character, as the byte-by-byte path takes a whole character: its code page 437
// (nothing, "...", a blank) and one column.
bool formatEscaped(FormatterState& s) {
  char32_t cp = 0;
  utf8CharacterAt(escapedText + escapedFrom[escapedNext++], 4, &cp);
  if (modeRules(s.layout.mode).squeeze) s.blankRun = 0;
  putCharacterCp437(s, cp);
  return countCharacter(s);
}

// A byte the block path leaves to the byte-by-byte path: a code-page-437 byte when the formatter
// has turned the text into code page 437.
inline bool formatLeftByte(FormatterState& s, uint8_t b, bool converted) {
  if (!converted) return formatByte(s, b);
  return b == kRunEscape ? formatEscaped(s) : formatTranslated(s, b);
}

// The block path over `data` as the tables take it; `converted`: the bytes are the formatter's own
// code page 437 of a UTF-8 file.
uint32_t formatBlock(FormatterState& s, const uint8_t* data, uint32_t count, const BlockTables& t, bool converted) {
  uint32_t i = 0;
  while (i < count) {
    if (s.utf8Pending.need != 0) {  // the rest of a character that came in byte by byte
      if (!formatByte(s, data[i++]) || prnError != 0) return i;
      continue;
    }
    if (t.wordCopy) {
      const uint32_t took = sendPlainLines(s, data + i, count - i, t);
      i += took;
      if (took != 0 && prnError != 0) return i;
      if (i == count) break;
      const uint8_t b = data[i++];
      if (t.kind[b] == byteDrop) {
        if (prnError != 0) return i;  // an error left by what went before
        continue;
      }
      const bool go = formatLeftByte(s, b, converted);
      if (!go || prnError != 0) return i;
      continue;
    }
    // A run of plain bytes within the print width goes to the printer channel in one piece.
    const uint8_t col = s.column;
    uint32_t room = count - i;
    if (room > static_cast<uint32_t>(s.layout.printWidth - col)) room = s.layout.printWidth - col;
    const uint8_t* src = data + i;
    uint8_t run[0xFF];
    uint32_t j = 0;
    uint8_t kinds = 0;
    // A carriage return at the line's start (column 0, or after its number) is not sent; nor is what a stray UTF-8 byte there leaves in it.
    if (col != s.lineStart || (t.out[src[0]] != kReturn && !(t.utf8 && utf8Continuation(src[0])))) {
      for (; j < room; ++j) {
        const uint8_t k = t.kind[src[j]];
        if (k < byteBlank) break;
        kinds |= k;
        run[j] = t.out[src[j]];
      }
      if (t.utf8 && j == room) j = wholeCharacters(src, j);
    }
    if (j != 0) {
      const uint32_t took = putRun(s, run, j);
      if (took != j) {  // a write failed: the blank run as far as the byte that failed
        kinds = 0;
        for (uint32_t k = 0; k < took; ++k) kinds |= t.kind[src[k]];
      }
      if (!t.utf8) {
        s.column = static_cast<uint8_t>(col + took);
      } else if (took == j && prnError == 0) {
        s.column = static_cast<uint8_t>(col + columnsOf(src, took));
      } else {  // a failed write cut the run: the columns as byte by byte counts them
        uint16_t line = s.lineOnPage;
        s.column = static_cast<uint8_t>(columnsOneByOne(src, took, col, &line, &s.utf8Pending));
      }
      if (kinds & 1) s.blankRun = 0;  // an inked byte in modes 2 and 3
      i += took;
      if (prnError != 0) return i;
      if (i == count) break;
    }
    // A line feed inside a page, without line numbers, in modes 0 and 1.
    if (t.plainLineFeed[data[i]] && s.layout.lineNumbers == 0 &&
        static_cast<uint32_t>(s.lineOnPage) + 1 < s.linesPerPage) {
      put(s, kLineFeed);
      s.column = 0;
      ++s.lineOnPage;
      ++i;
      if (prnError != 0) return i;
      continue;
    }
    if (j != 0) continue;
    const uint8_t b = data[i++];
    if (t.kind[b] == byteDrop) {
      if (prnError != 0) return i;
      continue;
    }
    const bool go = formatLeftByte(s, b, converted);
    if (!go || prnError != 0) return i;
  }
  return count;
}

// Whether a byte of ink (one the blank run of modes 2 and 3 ends at) stands before c[to] on its
// line, among the bytes of the piece; false when that cannot be told from them.
bool inkBefore(const uint8_t* c, uint32_t to) {
  for (uint32_t k = to; k-- > 0;) {
    const uint8_t b = c[k];
    if (b > ' ' && b != kRunEscape) return true;
    if (b == kLineFeed || b == kFormFeed || b == kRunEscape) return false;
  }
  return false;
}

// How many bytes of UTF-8 text the first `characters` bytes of its run (utf8RunToCp437) stand for.
uint32_t runBytes(const uint8_t* p, uint32_t characters) {
  uint32_t i = 0;
  for (uint32_t k = 0; k < characters; ++k) i += p[i] < 0x80 ? 1 : utf8SequenceLength(p[i]);
  return i;
}

// A UTF-8 file on a raw route: its runs in code page 437, one byte a character (kRunEscape for one
// of no byte, several or a blank look-alike), through the block path; a broken sequence, and a
// character that the slice cuts, byte by byte.
uint32_t formatConverted(FormatterState& s, const uint8_t* data, uint32_t count) {
  static uint8_t converted[4096 + 16];
  // An error left by what went before stops the formatter after the first byte, as byte by byte.
  if (prnError != 0 && count != 0) {
    formatByte(s, data[0]);
    return 1;
  }
  const BlockTables& t = tablesFor(s.layout, false, true);
  uint32_t i = 0;
  while (i < count) {
    if (s.utf8Pending.need == 0) {
      const uint32_t piece = count - i < 4096 ? count - i : 4096;
      size_t taken = 0;
      RunEscapes escapes{escapedFrom, escapedTo, 0};
      // A blank look-alike goes as a blank where that cannot change a blank run: in modes 0 and 1
      // always, in 2 and 3 after a byte of ink on its line.
      const bool squeezed = modeRules(s.layout.mode).squeeze != 0;
      const uint32_t n =
          static_cast<uint32_t>(utf8RunToCp437(data + i, piece, converted, &taken, &escapes, !squeezed));
      if (squeezed && escapes.count != 0) {
        uint32_t kept = 0;
        for (uint32_t k = 0; k < escapes.count; ++k) {
          const uint32_t to = escapedTo[k];
          if (utf8BlankLookAlike(data + i + escapedFrom[k]) && inkBefore(converted, to))
            converted[to] = ' ';
          else
            escapedFrom[kept++] = escapedFrom[k];
        }
      }
      escapedText = data + i;
      escapedNext = 0;
      if (n != 0) {
        const uint32_t took = formatBlock(s, converted, n, t, true);
        if (took != n || prnError != 0 || s.stopAfterPage) return i + runBytes(data + i, took);
      }
      i += static_cast<uint32_t>(taken);
      if (taken == piece) continue;  // the piece ended, not the run
    }
    if (!formatByte(s, data[i++]) || prnError != 0) return i;
  }
  return count;
}

}  // namespace

uint32_t formatBytes(FormatterState& s, const uint8_t* data, uint32_t count) {
  if (!s.counting && (suppressOutput || prnStatusTested)) {
    for (uint32_t i = 0; i < count; ++i)
      if (!formatByte(s, data[i]) || prnError != 0) return i + 1;
    return count;
  }
  if (formatterConverts(s)) return formatConverted(s, data, count);
  return formatBlock(s, data, count, tablesFor(s.layout, utf8Text(s), false), false);
}

void showPageNumber(const FormatterState& s) {
  if (s.showRow == 0) return;
  const uint8_t row = console.cursorRow, col = console.cursorCol, attr = console.attr;
  console.attr = s.showAttr;
  moveTo(s.showRow, s.showCol);
  writeNumber(s.pageNumber, 5, s.showZeros);
  console.attr = attr;
  moveTo(row, col);
}

void numberLine(FormatterState& s) {
  if (s.counting ? s.sheets != nullptr : !suppressOutput) {
    s.pendingNumber = s.lineNumber;
    s.numberPending = 1;
  }
  // The number's columns are the line's, printed or not, so that the pages fall alike.
  s.column = s.lineStart = numberColumns(s.lineNumber);
  ++s.lineNumber;
}

void pageBreak(FormatterState& s) { endOfPage(s, false, false); }

void startFile(FormatterState& s, const PrintLayout& layout) {
  s.layout = layout;
  s.fileCharset = charsetSetting();
  s.utf8Pending = Utf8Decoder{};
  s.rawRoute = !prnTakesUnicode();
  s.column = 0;
  s.lineStart = 0;
  s.numberPending = 0;
  s.lineNumber = 1;
  s.pageNumber = 1;
  s.lineOnPage = s.layout.headerOn ? kHeaderLines : 0;
  s.pageUsed = s.layout.headerOn;
  s.linesPerPage = linesPerPageOf(s.layout);
  if (s.counting && s.sheets && s.layout.headerOn) {
    // The header's line ends, its five rows and the blank line under them (printHeader), each row
    // narrower than the page.
    for (uint16_t i = 0; i < kHeaderLineEnds; ++i) {
      const uint8_t end[2] = {kReturn, kLineFeed};
      countBytes(s, end, 2);
    }
  }
  if (!s.counting) {
    prnSetStreamCharset(utf8Stream(s) ? charsetUtf8 : charsetCp437);
    settings.linesPerPage = s.linesPerPage;
    prnResetPageMarks();
  }
  if (s.layout.lineNumbers) numberLine(s);
}

void showFailedPage(FormatterState& s) {
  s.pageNumber = prnFailedPage();
  showPageNumber(s);
}

void endFileText(FormatterState& s) {
  if (s.utf8Pending.need == 0 || !formatterConverts(s)) return;
  put(s, kCp437Replacement);
  s.utf8Pending = Utf8Decoder{};
}

void endFile(FormatterState& s) {
  endFileText(s);
  // The last page goes out with the form-feed code when something stands on it: a page that
  // has just ended (or a file with nothing to print) gets no second one.
  const bool closingFeed = s.pageUsed && (!modeRules(s.layout.mode).endNeedsLines || s.lineOnPage > 1);
  if (s.counting) {
    if (closingFeed && s.sheets) countFormFeedCode(*s.sheets);
    return;
  }
  if (closingFeed) sendFormFeedCode();
  settings.linesPerPage = s.linesPerPage;
  prnFlushChannel();
}

void resetPrintEngine() {
  printState = FormatterState{};
  skipsOn = 1;
  prnResetChannel();
}
